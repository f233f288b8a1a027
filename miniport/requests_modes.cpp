// Mode list, mode set, reset, colour registers and power management.
#include <cstring>

#include "miniport.h"
#include "mode_table.h"

namespace z9::miniport {

ULONG Miniport::QueryNumAvailModes(void*, ULONG, void* out, ULONG outSize, ULONG* returned) {
  if (outSize < sizeof(VIDEO_NUM_MODES)) return ERROR_INSUFFICIENT_BUFFER;
  VIDEO_NUM_MODES n{static_cast<ULONG>(Modes().size()), sizeof(VIDEO_MODE_INFORMATION)};
  std::memcpy(out, &n, sizeof n);
  *returned = sizeof n;
  return NO_ERROR;
}

ULONG Miniport::QueryAvailModes(void*, ULONG, void* out, ULONG outSize, ULONG* returned) {
  std::vector<VIDEO_MODE_INFORMATION> list = Modes();
  ULONG bytes = static_cast<ULONG>(list.size() * sizeof(VIDEO_MODE_INFORMATION));
  if (outSize < bytes) return ERROR_INSUFFICIENT_BUFFER;
  if (bytes) std::memcpy(out, list.data(), bytes);
  *returned = bytes;
  return NO_ERROR;
}

ULONG Miniport::QueryCurrentMode(void*, ULONG, void* out, ULONG outSize, ULONG* returned) {
  if (outSize < sizeof(VIDEO_MODE_INFORMATION)) return ERROR_INSUFFICIENT_BUFFER;
  auto mode = CurrentMode();
  if (!mode) return ERROR_GEN_FAILURE;  // no mode set since start or reset
  std::memcpy(out, &*mode, sizeof *mode);
  *returned = sizeof *mode;
  return NO_ERROR;
}

ULONG Miniport::SetCurrentMode(void* in, ULONG inSize, void*, ULONG, ULONG*) {
  if (inSize < sizeof(VIDEO_MODE)) return ERROR_INVALID_PARAMETER;
  VIDEO_MODE request;
  std::memcpy(&request, in, sizeof request);
  // Bit 31 asks not to clear video memory; the board's memory is left as
  // it is either way.
  uint32_t index = request.RequestedMode & 0x7FFFFFFF;
  if (index >= allModes_.size()) return ERROR_INVALID_PARAMETER;
  const VIDEO_MODE_INFORMATION& mode = allModes_[index];
  // A mode the panel hides is not listed, so it cannot be set.
  if (PanelActive() && !ShownOnPanel(mode, config_.panel.width, config_.panel.height)) {
    return ERROR_INVALID_PARAMETER;
  }
  if (!(mode.AttributeFlags & VIDEO_MODE_GRAPHICS)) {
    ProgramTextState();
    current_ = mode;
    return NO_ERROR;
  }
  // 15-bit and planar entries are listed for completeness; the board's
  // scan-out shows only 8, 16 and 32 bits per pixel.
  if (!IsDesktopMode(mode)) return ERROR_INVALID_PARAMETER;
  ProgramMode(mode);
  current_ = mode;
  return NO_ERROR;
}

ULONG Miniport::ResetDevice(void*, ULONG, void*, ULONG, ULONG*) {
  ProgramTextState();
  current_.reset();
  return NO_ERROR;
}

ULONG Miniport::SetColorRegisters(void* in, ULONG inSize, void*, ULONG, ULONG*) {
  if (inSize < 4) return ERROR_INVALID_PARAMETER;
  const uint8_t* bytes = static_cast<const uint8_t*>(in);
  uint32_t count = bytes[0] | bytes[1] << 8;
  uint32_t first = bytes[2] | bytes[3] << 8;
  if (first + count > 256) return ERROR_INVALID_PARAMETER;
  if (inSize < 4 + 4 * count) return ERROR_INSUFFICIENT_BUFFER;
  ports_.Write8(kDacWriteIndex, static_cast<uint8_t>(first));
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* e = bytes + 4 + 4 * i;  // red, green, blue, unused
    ports_.Write8(kDacData, e[0]);
    ports_.Write8(kDacData, e[1]);
    ports_.Write8(kDacData, e[2]);
  }
  return NO_ERROR;
}

ULONG Miniport::SetPowerManagement(void* in, ULONG inSize, void*, ULONG, ULONG*) {
  if (inSize < sizeof(VIDEO_POWER_MANAGEMENT)) return ERROR_INVALID_PARAMETER;
  VIDEO_POWER_MANAGEMENT pm;
  std::memcpy(&pm, in, sizeof pm);
  if (pm.PowerState < VideoPowerOn || pm.PowerState >= VideoPowerMaximum) {
    return ERROR_INVALID_PARAMETER;
  }
  // The board blanks its output in every state but On; its display timing
  // keeps running (the driver's retrace waits depend on it).
  powerState_ = pm.PowerState;
  board_.SetPowerState(powerState_);
  return NO_ERROR;
}

ULONG Miniport::GetPowerManagement(void*, ULONG, void* out, ULONG outSize, ULONG* returned) {
  if (outSize < sizeof(VIDEO_POWER_MANAGEMENT)) return ERROR_INSUFFICIENT_BUFFER;
  VIDEO_POWER_MANAGEMENT pm{sizeof(VIDEO_POWER_MANAGEMENT), 1, powerState_};
  std::memcpy(out, &pm, sizeof pm);
  *returned = sizeof pm;
  return NO_ERROR;
}

}  // namespace z9::miniport
