/*
 * Stands in for the board and its miniport with host memory. The constructor registers the object
 * as an I/O device and maps two apertures, for the registers and for the command window; IoControl
 * then hands out the addresses of those mappings, the shadow page, the command buffer and video
 * memory. Most of these point into the object or its vectors, so it must outlive the driver that
 * uses them. A kick written to the window updates the shadow page, where the driver can see its
 * batch complete.
 */
#include "support/fake_miniport.h"

#include <cstring>

namespace z9test {

uint32_t FakeRegisters::Read(uint32_t offset, unsigned size) {
  switch (offset) {
    case 0x83C5:
      return sr[srIndex_];
    case 0x83D5:
      return cr[crIndex_];
    case 0x83C4:
      return srIndex_;
    case 0x83D4:
      return crIndex_;
    case 0x83DA:
      return inputStatus;
    case 0x48C60:
      return status;
    default:
      break;
  }
  // The lookup is by exact offset, and a register never written reads 0.
  auto it = values.find(offset);
  uint32_t v = it == values.end() ? 0 : it->second;
  // Size 4 is taken apart because shifting a 32-bit value by 32 is undefined; size 1 masks with
  // 0xFF, size 2 with 0xFFFF.
  return size == 4 ? v : v & ((1u << (8 * size)) - 1);
}

void FakeRegisters::Write(uint32_t offset, unsigned size, uint32_t value) {
  writes.push_back({offset, size, value});
  switch (offset) {
    case 0x83C4:
      srIndex_ = uint8_t(value);
      if (size == 2) sr[srIndex_] = uint8_t(value >> 8);
      return;
    case 0x83C5:
      sr[srIndex_] = uint8_t(value);
      return;
    case 0x83D4:
      crIndex_ = uint8_t(value);
      // A 16-bit write carries the index low and the data high: 0x1133 selects CR33 and stores
      // 0x11 in it.
      if (size == 2) cr[crIndex_] = uint8_t(value >> 8);
      return;
    case 0x83D5:
      cr[crIndex_] = uint8_t(value);
      return;
    default:
      // Writes to 0x83DA and 0x48C60 land here too but don't change what those offsets read, which
      // comes from inputStatus and status.
      values[offset] = value;
  }
}

std::vector<std::pair<int, int>> FakeRegisters::IndexedWrites(uint32_t port) const {
  std::vector<std::pair<int, int>> out;
  // Only 16-bit writes hold both halves of a pair; an index and data written as separate bytes are
  // left out.
  for (const auto& w : writes)
    if (w.offset == port && w.size == 2) out.push_back({int(w.value & 0xFF), int(w.value >> 8)});
  return out;
}

void FakeCommandWindow::Write(uint32_t offset, unsigned, uint32_t value) {
  writes.push_back({offset, value});
  // The batch "completes" at its length write: the status page shows the
  // slot it came from, the slot index of the preceding control word.
  if (offset == 0x30 && shadow && writes.size() >= 4) {
    // The length write is the last of four, so the control word is the fourth entry from the end.
    // A slot of 0x123 puts 0x01230000 into shadow[1], whose other bits are kept.
    uint32_t slot = writes[writes.size() - 4].second & 0xFFF;
    shadow[1] = (shadow[1] & ~0x0FFF0000u) | slot << 16;
  }
}

std::u16string RegistryName(const WCHAR* key, const WCHAR* value) {
  return std::u16string(key) + u"\\" + std::u16string(value);
}

FakeMiniport::FakeMiniport() : videoMemory(4 << 20) {
  handle_ = z9::eng::RegisterIoDevice(this);
  hardwareInfo[0] = ChipVariantA;
  hardwareInfo[1] = 4 << 20;
  mmio = static_cast<uint8_t*>(z9::bus::MapDevice(&registers, 0x50000));
  commandWindow = static_cast<uint8_t*>(z9::bus::MapDevice(&window, 0x1000));
  window.shadow = shadowPage;
  modes.push_back(Mode(0, 640, 480, 8, 60));
}

FakeMiniport::~FakeMiniport() {
  // This runs before the members are destroyed, so the mappings are gone while registers and
  // window still exist.
  z9::bus::UnmapDevice(mmio);
  z9::bus::UnmapDevice(commandWindow);
  z9::eng::UnregisterIoDevice(handle_);
}

VIDEO_MODE_INFORMATION FakeMiniport::Mode(ULONG index, ULONG width, ULONG height, ULONG bpp,
                                          ULONG hz, ULONG attributes) {
  VIDEO_MODE_INFORMATION m = {};
  m.Length = sizeof(m);
  m.ModeIndex = index;
  m.VisScreenWidth = width;
  m.VisScreenHeight = height;
  // 15 bpp needs its own case because 15 / 8 is 1, while such a pixel takes two bytes.
  m.ScreenStride = width * (bpp == 15 ? 2 : bpp / 8);
  m.NumberOfPlanes = 1;
  m.BitsPerPlane = bpp;
  m.Frequency = hz;
  m.XMillimeter = 320;
  m.YMillimeter = 240;
  m.NumberRedBits = m.NumberGreenBits = m.NumberBlueBits = 8;
  if (bpp == 16) {
    m.RedMask = 0xF800, m.GreenMask = 0x7E0, m.BlueMask = 0x1F;
  } else if (bpp == 32) {
    m.RedMask = 0xFF0000, m.GreenMask = 0xFF00, m.BlueMask = 0xFF;
  }
  m.AttributeFlags = VIDEO_MODE_COLOR | VIDEO_MODE_GRAPHICS;
  m.DriverSpecificAttributeFlags = attributes;
  return m;
}

int FakeMiniport::Count(ULONG code) const {
  int n = 0;
  for (ULONG c : requests) n += c == code;
  return n;
}

bool FakeMiniport::FailsNow(ULONG code) {
  auto failure = failures.find(code);
  if (failure != failures.end() && failure->second != 0) {
    // Only positive counts run down; -1 stays as it is and fails forever, and 0 is the same as no
    // entry.
    if (failure->second > 0) --failure->second;
    return true;
  }
  if (auto after = failAfter.find(code); after != failAfter.end()) {
    // With a count of 2, two calls return false, the third returns true and removes the entry, and
    // later ones return false again. The count stands still while an entry in failures is firing.
    if (after->second == 0) {
      failAfter.erase(after);
      return true;
    }
    --after->second;
  }
  return false;
}

ULONG FakeMiniport::IoControl(ULONG code, void* in, ULONG inSize, void* out, ULONG outSize,
                              ULONG* returned) {
  requests.push_back(code);
  *returned = 0;
  if (FailsNow(code)) return ERROR_GEN_FAILURE;
  auto answer = [&](const void* data, ULONG size) -> ULONG {
    // All or nothing: a buffer that is too small gets no data and a returned count of 0.
    if (outSize < size) return ERROR_INSUFFICIENT_BUFFER;
    std::memcpy(out, data, size);
    *returned = size;
    return NO_ERROR;
  };
  switch (code) {
    case IOCTL_VIDEO_QUERY_NUM_AVAIL_MODES: {
      VIDEO_NUM_MODES n = {ULONG(modes.size()), modeEntryLength};
      return answer(&n, sizeof(n));
    }
    case IOCTL_VIDEO_QUERY_AVAIL_MODES: {
      // Entries are modeEntryLength apart, which a test may set to differ from the structure:
      // longer entries end in zeros, shorter ones are cut. A driver must step by the reported
      // length.
      std::vector<uint8_t> all(modes.size() * modeEntryLength);
      for (size_t i = 0; i < modes.size(); ++i)
        std::memcpy(&all[i * modeEntryLength], &modes[i],
                    std::min<size_t>(modeEntryLength, sizeof(VIDEO_MODE_INFORMATION)));
      return answer(all.data(), ULONG(all.size()));
    }
    case IOCTL_VIDEO_SET_CURRENT_MODE:
      if (inSize < 4) return ERROR_INSUFFICIENT_BUFFER;
      // The index isn't checked against modes; an unknown one is accepted here and makes the
      // current-mode query fail, as it does before any mode is set.
      currentMode = *static_cast<ULONG*>(in);
      return NO_ERROR;
    case IOCTL_VIDEO_QUERY_CURRENT_MODE:
      for (const auto& m : modes)
        if (m.ModeIndex == currentMode) return answer(&m, sizeof(m));
      return ERROR_INVALID_PARAMETER;
    case Z9_IOCTL_QUERY_HARDWARE_INFO:
      return answer(hardwareInfo, sizeof(hardwareInfo));
    case Z9_IOCTL_QUERY_SHADOW_STATUS: {
      ULONG info[3] = {ULONG(reinterpret_cast<uintptr_t>(shadowPage)), 0x00F00000, 0};
      return answer(info, sizeof(info));
    }
    case Z9_IOCTL_QUERY_COMMAND_BUFFER: {
      if (inSize < 24 || outSize < 24) return ERROR_INSUFFICIENT_BUFFER;
      lastCommandBufferMp = static_cast<ULONG*>(in)[5];
      // Each query zeroes the buffer, and a larger commandBufferBytes may move it, so addresses
      // from an earlier query may no longer hold.
      commandBuffer.assign(commandBufferBytes / 4, 0);
      ULONG info[6] = {ULONG(reinterpret_cast<uintptr_t>(commandBuffer.data())), 0x01000000,
                       commandBufferBytes, 0, ULONG(reinterpret_cast<uintptr_t>(&control)), 0};
      return answer(info, sizeof(info));
    }
    case Z9_IOCTL_QUERY_REGISTRY_DWORD: {
      if (inSize < 32) return ERROR_INSUFFICIENT_BUFFER;
      auto* q = static_cast<Z9_REGISTRY_QUERY*>(in);
      auto it = registry.find(RegistryName(q->KeyPath, q->ValueName));
      // A missing value leaves the destination untouched and is reported through Status alone; the
      // request itself still succeeds.
      if (it != registry.end()) *static_cast<ULONG*>(q->Destination) = it->second;
      if (!registryLeavesStatus) *q->Status = it != registry.end() ? 0 : 0xC0000034;
      return NO_ERROR;
    }
    case IOCTL_VIDEO_QUERY_PUBLIC_ACCESS_RANGES: {
      VIDEO_PUBLIC_ACCESS_RANGES r[2] = {{0, 0, mmio}, {0, 0, commandWindow}};
      return answer(r, sizeof(r));
    }
    case IOCTL_VIDEO_SHARE_VIDEO_MEMORY: {
      if (inSize < 16) return ERROR_INSUFFICIENT_BUFFER;
      auto* s = static_cast<VIDEO_SHARE_MEMORY*>(in);
      // Offsets past the 4 MB of video memory get the tiled buffer. It is static, so its contents
      // carry over between FakeMiniport objects, and each such view starts at its first byte
      // whatever the offset.
      if (s->ViewOffset >= videoMemory.size()) {
        // The tiled view: plain host memory stands in for the windows.
        static std::vector<uint8_t> tiled(0x6000000 - 0x2000000);
        VIDEO_SHARE_MEMORY_INFORMATION a = {s->ViewOffset, s->ViewSize, tiled.data()};
        return answer(&a, sizeof(a));
      }
      VIDEO_SHARE_MEMORY_INFORMATION a = {s->ViewOffset, s->ViewSize,
                                          videoMemory.data() + s->ViewOffset};
      return answer(&a, sizeof(a));
    }
    // Accepted without effect, so that a driver's setup and teardown can run; tests see them in
    // requests.
    case IOCTL_VIDEO_UNSHARE_VIDEO_MEMORY:
    case IOCTL_VIDEO_FREE_PUBLIC_ACCESS_RANGES:
    case IOCTL_VIDEO_SET_COLOR_REGISTERS:
    case IOCTL_VIDEO_RESET_DEVICE:
    case Z9_IOCTL_ENGINE_READY:
    case Z9_IOCTL_ENGINE_RELEASE:
      return NO_ERROR;
    default:
      return ERROR_INVALID_FUNCTION;
  }
}

}  // namespace z9test
