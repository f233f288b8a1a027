// Display-control requests 0x900-0x936 (display_state.h lists them), the
// extension request and the overlay request.
#include <cstring>

#include "clocks.h"
#include "miniport.h"

namespace z9::miniport {
namespace {

// Wraps the buffers of one request without owning them. The writing methods return the status code
// themselves, so a case can check its input and then return their result directly.
class Reply {
 public:
  Reply(const uint8_t* in, ULONG inSize, uint8_t* out, ULONG outSize, ULONG* returned)
      : in_(in), inSize_(inSize), out_(out), outSize_(outSize), returned_(returned) {}
  // In does not check the size, so this has to succeed first for the highest index used plus one.
  bool HasInput(ULONG dwords) const { return inSize_ >= 4 * dwords; }
  uint32_t In(ULONG index) const {
    uint32_t v;
    // Copied bytewise because a caller's buffer need not be aligned for dwords.
    std::memcpy(&v, in_ + 4 * index, 4);
    return v;
  }
  // Writes the dwords when the output has room for all of them.
  ULONG Dwords(std::initializer_list<uint32_t> values) {
    ULONG bytes = static_cast<ULONG>(4 * values.size());
    // Tested before the first store, so an output that is too small stays untouched and the
    // returned size is not set.
    if (outSize_ < bytes) return ERROR_INSUFFICIENT_BUFFER;
    ULONG at = 0;
    for (uint32_t v : values) std::memcpy(out_ + 4 * at++, &v, 4);
    *returned_ = bytes;
    return NO_ERROR;
  }
  // Same rule as Dwords with packed 16-bit values: three words take 6 bytes.
  ULONG Words(std::initializer_list<uint16_t> values) {
    ULONG bytes = static_cast<ULONG>(2 * values.size());
    if (outSize_ < bytes) return ERROR_INSUFFICIENT_BUFFER;
    ULONG at = 0;
    for (uint16_t v : values) std::memcpy(out_ + 2 * at++, &v, 2);
    *returned_ = bytes;
    return NO_ERROR;
  }
  // A setter answers its 4-byte result only when given room for it.
  ULONG OptionalDword(uint32_t value) {
    // The setting has already changed when this runs, so missing room for the old value must not
    // turn into an error.
    if (outSize_ < 4) return NO_ERROR;
    return Dwords({value});
  }
  bool OutputRoom(ULONG bytes) const { return outSize_ >= bytes; }
  uint8_t* Out() { return out_; }
  void Returned(ULONG bytes) { *returned_ = bytes; }

 private:
  const uint8_t* in_;
  ULONG inSize_;
  uint8_t* out_;
  ULONG outSize_;
  ULONG* returned_;
};

constexpr uint16_t kVersionMajor = 1, kVersionMinor = 0, kVersionBuild = 7;
constexpr int32_t kOffsetLimit = 32;
constexpr uint32_t kBacklightMax = 15;
constexpr uint32_t kExtensionVersion = 0x0100;

}  // namespace

ULONG Miniport::DisplayControl(ULONG function, const uint8_t* in, ULONG inSize, uint8_t* out,
                               ULONG outSize, ULONG* returned) {
  Reply r(in, inSize, out, outSize, returned);
  DisplayState& d = display_;
  if (function >= 0x914 && function <= 0x925) {
    uint32_t control = (function - 0x914) / 3;
    switch ((function - 0x914) % 3) {
      case 0: return r.Dwords({d.controls[control]});
      case 1: {
        if (!r.HasInput(1)) return ERROR_INVALID_PARAMETER;
        if (r.In(0) > 255) return ERROR_INVALID_PARAMETER;
        uint32_t previous = d.controls[control];
        d.controls[control] = r.In(0);
        return r.OptionalDword(previous);
      }
      default: return r.Dwords({kControlDefaults[control]});
    }
  }
  switch (function) {
    case 0x900:
      // Up to 8 bytes: the active outputs alone fit a 4-byte output.
      if (r.OutputRoom(8)) return r.Dwords({d.active, d.attached});
      return r.Dwords({d.active});
    case 0x901: {
      if (!r.HasInput(1)) return ERROR_INVALID_PARAMETER;
      uint32_t wanted = r.In(0) ? r.In(0) : kOutputMonitor;
      if (wanted & ~d.attached) return ERROR_INVALID_PARAMETER;
      if (!r.OutputRoom(4)) return ERROR_INSUFFICIENT_BUFFER;
      const bool tvBefore = TvActive();
      d.active = wanted;
      // The panel hides larger modes from the list; the current mode stays set.
      // The driver reloads the TV base only when the TV output becomes
      // active, so a TV kept active keeps the user's position.
      if (!tvBefore) ProgramTvBase();
      ProgramPanel();
      return r.Dwords({d.active});
    }
    case 0x902: return r.Dwords({(d.attached & kOutputMonitor) ? 1u : 0u});
    case 0x903: return r.Dwords({TvActive() ? d.tvStandard : 0u});
    case 0x904: {
      if (!r.OutputRoom(18)) return ERROR_INSUFFICIENT_BUFFER;
      bool panel = d.attached & kOutputPanel;
      uint32_t v[4] = {panel ? config_.panel.width : 0, panel ? config_.panel.height : 0,
                       panel ? config_.panel.horizontalCode : 0,
                       panel ? config_.panel.verticalCode : 0};
      uint16_t mode = panel ? static_cast<uint16_t>(d.panelMode) : 0;
      std::memcpy(r.Out(), v, 16);
      std::memcpy(r.Out() + 16, &mode, 2);
      r.Returned(18);
      return NO_ERROR;
    }
    case 0x907:
    case 0x926: {
      // After these queries the driver reloads the TV base from SR8A/SR89
      // and counts the position from there: the registers go back to the
      // base, so the picture is where the driver's (10, 3) says.
      const ULONG status = function == 0x907
                               ? r.Dwords({TvActive() ? d.tvStandard : 0u, TvActive() ? d.tvWidth : 0u})
                               : r.Dwords({TvActive() ? d.tvWidth : 0u, TvActive() ? d.tvHeight : 0u});
      if (status == NO_ERROR) ProgramTvBase();
      return status;
    }
    case 0x908: {
      if (!r.HasInput(2)) return ERROR_INVALID_PARAMETER;
      uint32_t standard = r.In(0), width = r.In(1);
      if (standard != 1 && standard != 2) return ERROR_INVALID_PARAMETER;
      if (standard == 2 && width != 800 && width != 640) return ERROR_INVALID_PARAMETER;
      if (!(d.attached & kOutputTv)) return ERROR_GEN_FAILURE;
      d.tvStandard = standard;
      d.tvWidth = standard == 2 ? width : 640;
      d.tvHeight = d.tvWidth == 800 ? 600 : 480;
      ProgramTvBase();
      return NO_ERROR;
    }
    case 0x90B: return r.Dwords({d.tvOverscan});
    case 0x90C: {
      if (!r.HasInput(1) || r.In(0) > 1) return ERROR_INVALID_PARAMETER;
      uint32_t previous = d.tvOverscan;
      d.tvOverscan = r.In(0);
      return r.OptionalDword(previous);
    }
    case 0x911: return r.Dwords({(d.attached & kOutputPanel) ? d.panelMode : 0u});
    case 0x912: {
      if (!r.HasInput(1) || r.In(0) > 1) return ERROR_INVALID_PARAMETER;
      if (r.In(0) && !(d.attached & kOutputTv)) return ERROR_GEN_FAILURE;
      uint32_t previous = TvActive() ? 1 : 0;
      uint32_t next = r.In(0) ? (d.active | kOutputTv) : (d.active & ~kOutputTv);
      d.active = next ? next : kOutputMonitor;
      ProgramTvBase();
      ProgramPanel();
      return r.OptionalDword(previous);
    }
    case 0x927:
      return r.Dwords({static_cast<uint32_t>(d.offsetX), static_cast<uint32_t>(d.offsetY)});
    case 0x928: {
      if (!r.HasInput(2)) return ERROR_INVALID_PARAMETER;
      int32_t x = static_cast<int32_t>(r.In(0)), y = static_cast<int32_t>(r.In(1));
      if (x < -kOffsetLimit || x > kOffsetLimit || y < -kOffsetLimit || y > kOffsetLimit) {
        return ERROR_INVALID_PARAMETER;
      }
      d.offsetX = x;
      d.offsetY = y;
      return NO_ERROR;
    }
    case 0x929: return r.Dwords({uint32_t(kOffsetLimit), uint32_t(kOffsetLimit)});
    case 0x92A: return r.Dwords({d.colour[0], d.colour[1], d.colour[2], d.colour[3], d.colour[4]});
    case 0x92B: {
      if (!r.HasInput(2) || r.In(0) >= d.colour.size()) return ERROR_INVALID_PARAMETER;
      uint32_t field = r.In(0), value = r.In(1);
      bool gain = field < 3;
      if ((gain && value > 255) || (field == 3 && (value < 3000 || value > 10000))) {
        return ERROR_INVALID_PARAMETER;
      }
      d.colour[field] = value;
      return NO_ERROR;
    }
    case 0x92C:
      return r.Dwords({kColourDefaults[0], kColourDefaults[1], kColourDefaults[2],
                       kColourDefaults[3], kColourDefaults[4]});
    case 0x92D: return r.Dwords({(d.attached & kOutputPanel) ? d.backlight : 0u});
    case 0x92E: {
      if (!r.HasInput(1) || r.In(0) > kBacklightMax) return ERROR_INVALID_PARAMETER;
      if (!(d.attached & kOutputPanel)) return ERROR_GEN_FAILURE;
      d.backlight = r.In(0);
      return NO_ERROR;
    }
    case 0x92F: return r.Dwords({kBacklightMax});
    case 0x930: return r.Dwords({d.tvWidth, d.tvHeight});
    case 0x931: {
      if (!r.HasInput(2)) return ERROR_INVALID_PARAMETER;
      uint32_t width = r.In(0), height = r.In(1);
      bool known = (width == 640 && height == 480) || (width == 800 && height == 600);
      if (!known) return ERROR_INVALID_PARAMETER;
      if (!(d.attached & kOutputTv)) return ERROR_GEN_FAILURE;
      uint32_t previous = d.tvWidth;
      d.tvWidth = width;
      d.tvHeight = height;
      // The driver reloads the TV base after this request in modes at least
      // 640 wide only; in narrower ones it keeps its position, and so do the
      // registers.
      if (current_ && current_->VisScreenWidth >= 640) ProgramTvBase();
      return r.OptionalDword(previous);
    }
    case 0x932: return r.Dwords({640, 480});
    case 0x933: return r.Dwords({800, 600});
    case 0x934: return r.Words({kVersionMajor, kVersionMinor, kVersionBuild});
    case 0x935: return r.Dwords({d.attached});
    case 0x936: {
      if (!r.HasInput(1) || r.In(0) < 1 || r.In(0) > 3) return ERROR_INVALID_PARAMETER;
      if (!(d.attached & kOutputPanel)) return ERROR_GEN_FAILURE;
      uint32_t previous = d.panelMode;
      d.panelMode = r.In(0);
      ProgramPanel();
      return r.OptionalDword(previous);
    }
    default: return ERROR_INVALID_FUNCTION;
  }
}

// Extension request, the input's first 16-bit word the sub-function:
//   5 out 4: the extension's version (0x0100)
//   6 in [5, index]; out 4: hardware-information dword `index` (< 789)
//   7 out 4: the power state
//   8 out 16: active outputs, attached outputs, TV standard, panel mode
//   9 echoes the input after dword 0 into the output, as far as both reach
ULONG Miniport::ExtensionRequest(void* in, ULONG inSize, void* out, ULONG outSize,
                                 ULONG* returned) {
  Reply r(static_cast<const uint8_t*>(in), inSize, static_cast<uint8_t*>(out), outSize, returned);
  // The sub-function is the first 16-bit word; arguments are dwords from
  // byte 4 on.
  if (inSize < 2) return ERROR_INVALID_PARAMETER;
  const uint8_t* bytes = static_cast<const uint8_t*>(in);
  // The word is assembled low byte first, so bytes 06 00 select sub-function 6. Bytes 2 and 3 are
  // not looked at.
  switch (bytes[0] | bytes[1] << 8) {
    case 5: return r.Dwords({kExtensionVersion});
    case 6: {
      // The index sits in the second dword, so 8 input bytes are needed although the sub-function
      // takes just 2. The bound keeps the read inside the table.
      if (!r.HasInput(2) || r.In(1) >= Z9_HARDWARE_INFO_DWORDS) return ERROR_INVALID_PARAMETER;
      return r.Dwords({HardwareInfo()[r.In(1)]});
    }
    case 7: return r.Dwords({powerState_});
    case 8:
      return r.Dwords({display_.active, display_.attached, TvActive() ? display_.tvStandard : 0u,
                       display_.panelMode});
    case 9: {
      // The sizes are unsigned, so subtracting 4 from a shorter input would wrap to a huge count.
      // With 12 bytes in and room for 6, the payload is 8 and 6 bytes are echoed.
      ULONG payload = inSize > 4 ? inSize - 4 : 0;
      ULONG count = payload < outSize ? payload : outSize;
      // memmove permits input and output to overlap, as they do when a caller passes one buffer
      // for both.
      if (count) std::memmove(out, bytes + 4, count);
      r.Returned(count);
      return NO_ERROR;
    }
    default: return ERROR_INVALID_FUNCTION;
  }
}

ULONG Miniport::OverlayRequest(void* in, ULONG inSize, void* out, ULONG outSize, ULONG* returned) {
  if (inSize < Z9_OVERLAY_REQUEST_BYTES) return ERROR_INVALID_PARAMETER;
  if (outSize < Z9_OVERLAY_ANSWER_BYTES) return ERROR_INSUFFICIENT_BUFFER;
  // The request is applied to a copy that replaces the kept inputs after success, so an unknown
  // command leaves them unchanged.
  OverlayInputs next = overlay_;
  uint32_t command = 0;
  if (!ApplyOverlayRequest(static_cast<const uint8_t*>(in), &next, &command)) {
    return ERROR_INVALID_PARAMETER;
  }
  overlay_ = next;
  // The bandwidth model works from what the miniport programmed; the
  // driver's readings of the clocks only fill in before a mode is set.
  OverlayInputs model = overlay_;
  // Just the local copy is overridden, so the driver's own values stay in overlay_ for later
  // commands. A text mode or no mode leaves the copy as the driver filled it.
  if (auto mode = CurrentMode(); mode && (mode->AttributeFlags & VIDEO_MODE_GRAPHICS)) {
    model.memoryClockMHz =
        ClockMHz(MemoryClockTenths(MemoryClockFor(MemoryClockTenthsFor(config_.chip))));
    // Rounds tenths of a MHz to the nearest MHz: 252 gives 257 / 10 = 25, and 255 gives 26.
    model.pixelClockMHz = (currentPixelClockTenths_ + 5) / 10;
    model.screenBits = mode->BitsPerPlane;
    model.screenWidth = mode->VisScreenWidth;
    model.screenHeight = mode->VisScreenHeight;
  }
  auto answer =
      BuildOverlayAnswer(config_.chip, model, command, CurrentWindows(), BlankLengthWord());
  std::memcpy(out, answer.data(), answer.size());
  *returned = static_cast<ULONG>(answer.size());
  return NO_ERROR;
}

}  // namespace z9::miniport
