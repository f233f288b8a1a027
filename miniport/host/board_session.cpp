/*
 * Opens a miniport on an emulated board, sets a mode and feeds the 2D engine through a ring of
 * command slots. Start makes its queries in an order where later steps use earlier answers, then
 * programs the registers. From then on Emit copies words into the current slot, and Kick passes
 * that slot to the engine through the command window and moves to the next. Both work on the
 * control block, status page and window that Start found, so nothing may be emitted before it has
 * succeeded.
 */
#include "miniport/host/board_session.h"

#include <cstring>
#include <vector>

#include "ddi/bus.h"
#include "engine/bus_device.h"
#include "engine2d/commands.h"
#include "miniport/memory_layout.h"
#include "miniport/mode_table.h"
#include "miniport/ports.h"

namespace z9::miniport {
namespace {

constexpr uint32_t kEngineStatus = 0x48C60;
constexpr uint32_t kIdleMask = 0x05FFFFFF;
constexpr uint32_t kIdleValue = 0x05E00000;
constexpr uint32_t kSlotBytes = 8192;
constexpr uint32_t kSlotHeaderBytes = 32;
constexpr uint32_t kSlotWords = (kSlotBytes - kSlotHeaderBytes) / 4;  // 2040

template <typename T>
T* Pointer(uint32_t address) {
  // The miniport reports addresses as 32-bit values; going through uintptr_t widens them to
  // pointer size before the cast.
  return reinterpret_cast<T*>(static_cast<uintptr_t>(address));
}

}  // namespace

// When Start fails, the half-built session is destroyed here and the caller gets null, with the
// reason in error if one was passed.
std::unique_ptr<BoardSession> BoardSession::Open(const board::BoardConfig& config,
                                                 const ModeRequest& request, std::string* error) {
  std::unique_ptr<BoardSession> s(new BoardSession());
  if (!s->Start(config, request, error)) return nullptr;
  return s;
}

// Reverse order of creation: the miniport was built on the adapter, and the adapter holds a
// reference to the board.
BoardSession::~BoardSession() {
  miniport_.reset();
  link_.reset();
  board_.reset();
}

// Returns the miniport's status, where zero means success, so callers treat a nonzero result as
// failure. The local count lets them pass null for returned.
ULONG BoardSession::Request(ULONG code, void* in, ULONG inSize, void* out, ULONG outSize,
                            ULONG* returned) {
  ULONG count = 0;
  ULONG status = miniport_->IoControl(code, in, inSize, out, outSize, &count);
  if (returned) *returned = count;
  return status;
}

bool BoardSession::Start(const board::BoardConfig& config, const ModeRequest& want,
                         std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    return false;
  };
  board_ = std::make_unique<board::Board>(config, eng::SystemHost());
  link_ = std::make_unique<BoardAdapter>(*board_);
  miniport_ = std::make_unique<Miniport>(*link_, ConfigForBoard(config));
  if (!miniport_->Start(error)) return false;

  VIDEO_NUM_MODES count{};
  if (Request(IOCTL_VIDEO_QUERY_NUM_AVAIL_MODES, nullptr, 0, &count, sizeof count)) {
    return fail("the miniport did not report its modes");
  }
  std::vector<VIDEO_MODE_INFORMATION> modes(count.NumModes);
  if (Request(IOCTL_VIDEO_QUERY_AVAIL_MODES, nullptr, 0, modes.data(),
              static_cast<ULONG>(modes.size() * sizeof(VIDEO_MODE_INFORMATION)))) {
    return fail("the miniport did not report its modes");
  }
  const VIDEO_MODE_INFORMATION* chosen = nullptr;
  // All four values must match exactly, refresh rate included; the first matching desktop mode
  // wins.
  for (const auto& m : modes) {
    if (IsDesktopMode(m) && m.VisScreenWidth == want.width && m.VisScreenHeight == want.height &&
        m.BitsPerPlane == want.bitsPerPixel && m.Frequency == want.refreshHz) {
      chosen = &m;
      break;
    }
  }
  if (!chosen) {
    return fail("mode " + std::to_string(want.width) + "x" + std::to_string(want.height) + "x" +
                std::to_string(want.bitsPerPixel) + "@" + std::to_string(want.refreshHz) +
                " is not listed for this board");
  }
  VIDEO_MODE set{chosen->ModeIndex};
  // The mode is read back only after the set succeeded, so screen_.mode holds what the miniport
  // reports as current, not the list entry.
  if (Request(IOCTL_VIDEO_SET_CURRENT_MODE, &set, sizeof set, nullptr, 0) ||
      Request(IOCTL_VIDEO_QUERY_CURRENT_MODE, nullptr, 0, &screen_.mode, sizeof screen_.mode)) {
    return fail("the mode set failed");
  }

  VIDEO_PUBLIC_ACCESS_RANGES ranges[2];
  if (Request(IOCTL_VIDEO_QUERY_PUBLIC_ACCESS_RANGES, nullptr, 0, ranges, sizeof ranges)) {
    return fail("no access ranges");
  }
  mmio_ = static_cast<uint8_t*>(ranges[0].VirtualAddress);
  window_ = static_cast<uint8_t*>(ranges[1].VirtualAddress);

  std::vector<uint32_t> info(Z9_HARDWARE_INFO_DWORDS);
  if (Request(Z9_IOCTL_QUERY_HARDWARE_INFO, nullptr, 0, info.data(), Z9_HARDWARE_INFO_BYTES)) {
    return fail("no hardware information");
  }
  // Any nonzero value in bits 2-3 of dword 2 means an area is kept for the chip, which the layout
  // has to allow for.
  MemoryLayout layout = LayoutFor(info[1], (info[2] & 0xC) != 0);
  topReserveOffset_ = layout.topReserveOffset;

  uint32_t status[3];
  if (Request(Z9_IOCTL_QUERY_SHADOW_STATUS, nullptr, 0, status, sizeof status)) {
    return fail("no status page");
  }
  shadow_ = Pointer<uint32_t>(status[0]);
  shadowBus_ = status[1];

  Z9_COMMAND_BUFFER_QUERY query{};
  if (Request(Z9_IOCTL_QUERY_COMMAND_BUFFER, &query, sizeof query, &query, sizeof query)) {
    return fail("no command buffer");
  }
  uint32_t base = query.Words[0], size = query.Words[2];
  bufferBus_ = query.Words[1];
  control_ = Pointer<Z9_COMMAND_BUFFER_CONTROL>(query.Words[4]);
  control_->ControlWord = 0x98400000;
  control_->Lock = 0;
  control_->Hold = 0;
  control_->QueuedDwords = 0;
  control_->Base = base;
  // Address of the last dword: a 64 KB buffer gives base + 65532, and below it a SlotCount of 8.
  control_->Limit = base + (size & ~3u) - 4;
  control_->BatchStart = control_->WritePointer = base + kSlotHeaderBytes;
  control_->SlotCount = size >> 13;
  // Kick reads these headers back: word 0 goes into the control word, words 1 to 3 to the window,
  // and word 4 tells it which slot follows. Word 2 is the bus address of the slot's commands with
  // bit 0 set; those of slot 2 start 16416 bytes into the buffer.
  for (uint32_t i = 0; i < control_->SlotCount; ++i) {
    uint32_t* slot = Pointer<uint32_t>(base + kSlotBytes * i);
    slot[0] = i;
    slot[1] = 0x96010051;
    slot[2] = (bufferBus_ + kSlotHeaderBytes + kSlotBytes * i) | 1;
    slot[3] = 0xA8000000;
    slot[4] = i;
  }

  const VIDEO_MODE_INFORMATION& m = screen_.mode;
  screen_.bytesPerPixel = m.BitsPerPlane / 8;
  screen_.tiled = IsTiledMode(m);
  // The driver's stride alignment: whole tiles, else 64 or 32 bytes.
  uint32_t align = 32;
  if (screen_.tiled) {
    align = 128;
  } else if (m.DriverSpecificAttributeFlags & ModeWideAlignment) {
    align = 64;
  }
  // Rounds up to a power of two: a tiled stride of 1600 bytes becomes 1664, and 600 tiled rows
  // become 608. The pattern area then starts at the next 4 KB boundary after the screen.
  screen_.stride = (m.ScreenStride + align - 1) & ~(align - 1);
  uint32_t rows = screen_.tiled ? (m.VisScreenHeight + 15) & ~15u : m.VisScreenHeight;
  screen_.scratchOffset = (screen_.stride * rows + 4095) & ~4095u;
  screen_.scratchBytes = 64 * 1024;
  // The pattern area may end exactly where the pointer image begins, but not beyond it.
  if (screen_.scratchOffset + screen_.scratchBytes > layout.pointerImageOffset) {
    return fail("no offscreen memory left for the pattern area");
  }

  // The driver waits for idle and resets the command window before it sets
  // the engine up.
  WaitIdle();
  WRITE_REGISTER_ULONG(reinterpret_cast<volatile ULONG*>(window_), 0x98400000);
  ProgramEngine();
  return true;
}

// Needs the mode, stride, status page address and reserve offset that Start has already stored,
// and leaves the finished descriptor in screen_.primaryDescriptor.
void BoardSession::ProgramEngine() {
  Ports p(mmio_);
  const VIDEO_MODE_INFORMATION& m = screen_.mode;
  bool wide = (m.DriverSpecificAttributeFlags & ModeWideAlignment) != 0;
  bool chipC = Port().Config().chip == Chip::C;
  uint32_t bpp = m.BitsPerPlane;
  p.WriteSr(0x01, 0x21);
  uint32_t r = p.Read32(0x48C18);
  // Bit 3 stays clear while the status page and reserve addresses are first written; the
  // read-modify-write after them sets it again.
  p.Write32(0x48C18, r & 0xFFF7);
  p.Write32(0x48C10, 0x78207220);
  p.Write32(0x48C0C, (shadowBus_ & ~0x1Eu) | 1);
  p.Write32(0x48C18, ((r & ~0x8u) | 0x2u));
  p.Write32(0x48C14, (topReserveOffset_ >> 11) | 0x40000000);
  p.Write32(0x48C18, p.Read32(0x48C18) | 0xC);
  p.Write32(kPrimaryAddress0, 0);
  p.Write32(kPrimaryAddress1, 0);
  // The stride goes in twice, in the low 13 bits and again from bit 17: 1600 gives 0x0C800640. The
  // top two bits differ between linear, 16-bit tiled and other tiled modes.
  uint32_t t = screen_.stride;
  if (!screen_.tiled) {
    p.Write32(kPrimaryStride, (t & 0x1FFF) | ((t << 17) & 0x3FFFE000));
  } else if (bpp == 16) {
    p.Write32(kPrimaryStride, (t & 0x1FFF) | ((t << 17) & 0x3FFFE000) | 0x80000000);
  } else {
    p.Write32(kPrimaryStride, (t & 0x1FFF) | ((t << 17) & 0xFFFFE000) | 0xC0000000);
  }
  p.WriteCr(0x69, p.ReadCr(0x69) | 0x80);
  p.Write32(0x48C10, 0x78207220);
  p.Write32(0x48C14, (topReserveOffset_ >> 11) | 0x40000000);
  p.Write32(0x8128, 0xFFFFFFFF);
  p.Write32(0x812C, 0xFFFFFFFF);
  p.Write32(kGlobalDescriptor, 9);
  uint32_t pitch = screen_.stride / screen_.bytesPerPixel;
  if (screen_.tiled) p.WriteCr(0x50, p.ReadCr(0x50) | 0xC1);
  uint8_t c = p.ReadCr(0x88);
  uint32_t code = 0;
  // Keeps bit 4 of CR88 and bit 4 of the descriptor code equal: both clear with wide alignment,
  // both set without. The register itself is written once, after the branches.
  auto flag = [&]() {
    if (wide) {
      c &= ~0x10;
      return 0x00u;
    }
    c |= 0x10;
    return 0x10u;
  };
  if (!screen_.tiled) {
    code = flag();
  } else if (bpp == 16) {
    // Counts tiles of 64 pixels, rounded up: 800 + 63 = 863 gives 13. The count goes to bit 20 on
    // chip C and to bit 24 on the others. The other tiled depth counts 32 pixels per tile.
    uint32_t w = m.VisScreenWidth + 63;
    uint32_t tile = chipC ? ((w << 14) & 0x3FF00000) : ((w << 18) & 0xFF000000);
    p.Write32(kTileDescriptor0, tile | 0x80000000);
    code = 0x02 | flag();
  } else {
    uint32_t w = m.VisScreenWidth + 31;
    uint32_t tile = chipC ? ((w << 15) & 0x7FF00000) : ((w << 19) & 0xFF000000);
    p.Write32(kTileDescriptor0, tile | 0xC0000000);
    code = 0x03 | flag();
  }
  p.WriteCr(0x88, c);
  // Pitch in pixels, then depth from bit 16 and code from bit 24: 832 pixels at 16 bits with code
  // 0x12 give 0x12100340.
  screen_.primaryDescriptor = pitch | bpp << 16 | code << 24;
  p.WriteCr(0x31, p.ReadCr(0x31) & 0xFE);
  p.WriteSr(0x01, 0x01);
  p.Write32(kGlobalBase, 0);
  p.Write32(kGlobalDescriptor, screen_.primaryDescriptor | 9);
}

void BoardSession::WaitIdle() {
  auto status = reinterpret_cast<volatile ULONG*>(mmio_ + kEngineStatus);
  while ((READ_REGISTER_ULONG(status) & kIdleMask) != kIdleValue) {
  }
}

// The words must fit one slot: an empty span or more than 2040 words is refused with nothing
// written.
bool BoardSession::Emit(std::span<const uint32_t> words) {
  if (words.empty() || words.size() > kSlotWords) return false;
  Z9_COMMAND_BUFFER_CONTROL& cb = *control_;
  while (cb.Hold) {
  }
  cb.Lock |= 1;
  if (cb.QueuedDwords + words.size() > kSlotWords) {
    Kick();
    // Kick clears the lock, so it is taken again before the copy.
    cb.Lock |= 1;
  }
  cb.QueuedDwords += static_cast<ULONG>(words.size());
  std::memcpy(Pointer<uint32_t>(cb.WritePointer), words.data(), words.size() * 4);
  cb.WritePointer += static_cast<ULONG>(words.size() * 4);
  Kick();
  return true;
}

void BoardSession::Kick() {
  Z9_COMMAND_BUFFER_CONTROL& cb = *control_;
  auto windowWord = [&](uint32_t offset, uint32_t value) {
    WRITE_REGISTER_ULONG(reinterpret_cast<volatile ULONG*>(window_ + offset), value);
  };
  // An empty batch only releases the lock; its length field, (0 >> 3) - 1, would wrap around.
  if (cb.WritePointer == cb.BatchStart) {
    cb.Lock = 0;
    return;
  }
  uint32_t* h = Pointer<uint32_t>(cb.BatchStart - kSlotHeaderBytes);
  cb.ControlWord = (cb.ControlWord & 0xFFFFF000) | h[0];
  windowWord(0x00, cb.ControlWord);
  windowWord(0x10, h[1]);
  windowWord(0x20, h[2]);
  uint32_t length = cb.WritePointer - cb.BatchStart;
  // Batches are filled with no-ops to a multiple of 32 bytes: 5 words, 20 bytes, become 32. A full
  // slot is 8160 bytes, already a multiple, so padding cannot run into the next header.
  uint32_t padded = (length + 31) & ~31u;
  for (uint32_t pad = length; pad < padded; pad += 4) {
    *Pointer<uint32_t>(cb.WritePointer) = board::GE_NOP;
    cb.WritePointer += 4;
  }
  h[5] = padded;
  // The length is sent in units of 8 bytes, less one: 32 bytes give 3.
  windowWord(0x30, h[3] | ((padded >> 3) - 1));
  uint32_t next = (h[4] + 1) & 0xFFF;
  volatile uint32_t* s = shadow_;
  // The next slot may be refilled only once the status page no longer names it in bits 16-27.
  // After the last slot that is slot 0, so the wait there is for a nonzero number.
  if (next == cb.SlotCount) {
    while ((s[1] & 0x0FFF0000) == 0) {
    }
    cb.BatchStart = cb.Base + kSlotHeaderBytes;
  } else {
    while (((s[1] >> 16) & 0xFFF) == next) {
    }
    cb.BatchStart += kSlotBytes;
  }
  // The engine is idle before the new slot is opened, so Emit returns only after its commands have
  // been carried out.
  WaitIdle();
  cb.WritePointer = cb.BatchStart;
  cb.QueuedDwords = 0;
  cb.Lock = 0;
}

bool BoardSession::LoadPalette(std::span<const uint32_t> entries) {
  if (entries.size() > 256) return false;
  // Four header bytes, then red, green, blue and an unused byte per entry. The count is stored low
  // byte first, so 256 becomes 0, 1; the first index stays 0.
  std::vector<uint8_t> clut(4 + 4 * entries.size());
  clut[0] = static_cast<uint8_t>(entries.size() & 0xFF);
  clut[1] = static_cast<uint8_t>(entries.size() >> 8);
  // Entries hold 8 bits per colour with red in bits 16-23. With a 6-bit palette the shift is 2, so
  // 255 becomes 63; the red width serves for all three colours.
  uint32_t shift = 8 - screen_.mode.NumberRedBits;
  for (size_t i = 0; i < entries.size(); ++i) {
    clut[4 + 4 * i] = static_cast<uint8_t>(((entries[i] >> 16) & 0xFF) >> shift);
    clut[5 + 4 * i] = static_cast<uint8_t>(((entries[i] >> 8) & 0xFF) >> shift);
    clut[6 + 4 * i] = static_cast<uint8_t>((entries[i] & 0xFF) >> shift);
  }
  return Request(IOCTL_VIDEO_SET_COLOR_REGISTERS, clut.data(), static_cast<ULONG>(clut.size()),
                 nullptr, 0) == 0;
}

}  // namespace z9::miniport
