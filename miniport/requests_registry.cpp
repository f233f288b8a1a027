// Hardware information, registry values and gamma support.
#include <cstring>

#include "clocks.h"
#include "miniport.h"
#include "mode_set.h"

namespace z9::miniport {
namespace {
// Longest key or value name read from a caller's pointer, in code units.
constexpr size_t kMaxNameUnits = 512;
const std::u16string kGamma16 = u"GammaFor16BppModes";
const std::u16string kGamma32 = u"GammaFor32BppModes";
constexpr uint32_t kProcessorMHz = 733;
constexpr uint32_t kGammaEntries = 256;

uint32_t MemoryTypeCode(Chip chip) {
  switch (chip) {
    case Chip::A: return 0;  // SDRAM
    case Chip::B: return 1;  // SGRAM
    case Chip::C: return 2;  // DDR
  }
  return 0;
}
}  // namespace

// Hardware information, by dword:
//   0 chip code; 1 video-memory bytes; 2 bits 0-1 memory type (0 SDRAM,
//   1 SGRAM, 2 DDR), bits 2-3 the reserved-area mode; 3 memory clock MHz;
//   4 bit 0 monitor, bit 1 flat panel, bit 2 TV output active; 5 TV standard
//   (0 none, 1 NTSC, 2 PAL); 6, 7 TV picture width and height; 8 chip
//   revision; 10, 11 panel width and height; 12 panel mode (2 expanded,
//   1 centred, 3 native); 13, 14 horizontal and vertical expansion codes;
//   15-270 and 271-526 gamma ramps for 16 and 32 bpp (0x00RRGGBB, identity
//   unless "GammaFor16BppModes" / "GammaFor32BppModes" are saved).
std::array<uint32_t, Z9_HARDWARE_INFO_DWORDS> Miniport::HardwareInfo() const {
  std::array<uint32_t, Z9_HARDWARE_INFO_DWORDS> info{};
  info[0] = ChipCode(config_.chip);
  info[1] = config_.memoryBytes;
  info[2] = MemoryTypeCode(config_.chip) | (config_.reservedAreaMode & 3) << 2;
  info[3] = ClockMHz(MemoryClockTenthsFor(config_.chip));
  info[4] = display_.active & 7;
  if (TvActive()) {
    info[5] = display_.tvStandard;
    info[6] = display_.tvWidth;
    info[7] = display_.tvHeight;
  }
  info[8] = config_.revision;
  if (display_.attached & kOutputPanel) {
    info[10] = config_.panel.width;
    info[11] = config_.panel.height;
    info[12] = display_.panelMode;
    info[13] = config_.panel.horizontalCode;
    info[14] = config_.panel.verticalCode;
  }
  const Registry::Data* saved16 = registry_.Find(kDeviceKey, kGamma16);
  const Registry::Data* saved32 = registry_.Find(kDeviceKey, kGamma32);
  for (uint32_t i = 0; i < kGammaEntries; ++i) {
    uint32_t identity = i << 16 | i << 8 | i;
    info[15 + i] = saved16 && saved16->size() == kGammaEntries ? (*saved16)[i] : identity;
    info[271 + i] = saved32 && saved32->size() == kGammaEntries ? (*saved32)[i] : identity;
  }
  return info;
}

ULONG Miniport::QueryHardwareInfo(void*, ULONG, void* out, ULONG outSize, ULONG* returned) {
  if (outSize < Z9_HARDWARE_INFO_BYTES) return ERROR_INSUFFICIENT_BUFFER;
  auto info = HardwareInfo();
  std::memcpy(out, info.data(), Z9_HARDWARE_INFO_BYTES);
  *returned = Z9_HARDWARE_INFO_BYTES;
  return NO_ERROR;
}

ULONG Miniport::QueryRegistryDword(void* in, ULONG inSize, void* out, ULONG outSize,
                                   ULONG* returned) {
  if (inSize < sizeof(Z9_REGISTRY_QUERY)) return ERROR_INVALID_PARAMETER;
  Z9_REGISTRY_QUERY q;
  std::memcpy(&q, in, sizeof q);
  if (!q.Status) return ERROR_INVALID_PARAMETER;
  // The status dword is always written: 0 when the value exists, 1 when it
  // does not or the request cannot be answered.
  *q.Status = 1;
  if (outSize < sizeof(Z9_REGISTRY_QUERY)) return ERROR_INSUFFICIENT_BUFFER;
  std::memcpy(out, &q, sizeof q);
  *returned = sizeof q;
  auto key = ReadCallerString(q.KeyPath, kMaxNameUnits);
  auto name = ReadCallerString(q.ValueName, kMaxNameUnits);
  if (!key || !name || q.Type != 4) return NO_ERROR;
  std::optional<uint32_t> value;
  if (*key == kSecondProcessorKey && *name == kProcessorSpeedValue) {
    if (config_.secondProcessor) value = kProcessorMHz;
  } else if (const Registry::Data* data = registry_.Find(*key, *name); data && data->size() == 1) {
    value = (*data)[0];
  }
  if (!value) return NO_ERROR;
  // Only a 4-byte destination is filled; a smaller stated length gets nothing.
  if (q.Destination && q.DefaultLength >= 4) std::memcpy(q.Destination, &*value, 4);
  *q.Status = 0;
  return NO_ERROR;
}

ULONG Miniport::ReadRegistryDword(void* in, ULONG inSize, void* out, ULONG outSize,
                                  ULONG* returned) {
  auto name = ReadCallerString(static_cast<const WCHAR*>(in), inSize / 2);
  if (!name || name->empty()) return ERROR_INVALID_PARAMETER;
  if (outSize < 4) return ERROR_INSUFFICIENT_BUFFER;
  const Registry::Data* data = registry_.Find(kDeviceKey, *name);
  if (!data || data->size() != 1) return ERROR_INVALID_PARAMETER;  // no such DWORD value
  std::memcpy(out, data->data(), 4);
  *returned = 4;
  return NO_ERROR;
}

ULONG Miniport::WriteRegistryValue(void* in, ULONG inSize, void*, ULONG, ULONG*) {
  constexpr ULONG kDwordForm = 8, kRampForm = 4 + 4 * kGammaEntries;
  if (inSize != kDwordForm && inSize != kRampForm) return ERROR_INVALID_PARAMETER;
  const WCHAR* namePointer;
  std::memcpy(&namePointer, in, sizeof namePointer);
  auto name = ReadCallerString(namePointer, kMaxNameUnits);
  if (!name || name->empty()) return ERROR_INVALID_PARAMETER;
  Registry::Data data((inSize - 4) / 4);
  std::memcpy(data.data(), static_cast<const uint8_t*>(in) + 4, inSize - 4);
  if (!registry_.Write(kDeviceKey, *name, std::move(data))) return ERROR_GEN_FAILURE;
  return NO_ERROR;
}

ULONG Miniport::EnableGammaSupport(void*, ULONG, void*, ULONG, ULONG*) {
  gammaSupport_ = true;
  return NO_ERROR;
}

}  // namespace z9::miniport
