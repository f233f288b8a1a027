/*
 * Carries requests from a caller to the handlers of one board and keeps the state they share: the
 * configuration, the display outputs, the mode list and the current mode. Construction only
 * derives display state from the configuration; Start then checks that configuration against the
 * board and builds the mode list, and until it succeeds IoControl refuses whatever it would
 * dispatch. Each request is counted, may be failed on purpose by a test plan, and is then matched
 * by code. The mode queries work on copies, adding the gamma flag and the panel limits as they
 * stand at the time of the call.
 */
#include "miniport.h"

#include <cstdlib>
#include <cstring>

#include "mode_table.h"

namespace z9::miniport {

// IoControl scans this table in order for an exact code match. The display controls have no
// entries here because they form a contiguous range that is decoded arithmetically.
const Miniport::Route Miniport::kRoutes[] = {
    {IOCTL_VIDEO_QUERY_AVAIL_MODES, &Miniport::QueryAvailModes},
    {IOCTL_VIDEO_QUERY_NUM_AVAIL_MODES, &Miniport::QueryNumAvailModes},
    {IOCTL_VIDEO_QUERY_CURRENT_MODE, &Miniport::QueryCurrentMode},
    {IOCTL_VIDEO_SET_CURRENT_MODE, &Miniport::SetCurrentMode},
    {IOCTL_VIDEO_RESET_DEVICE, &Miniport::ResetDevice},
    {IOCTL_VIDEO_SET_COLOR_REGISTERS, &Miniport::SetColorRegisters},
    {IOCTL_VIDEO_QUERY_PUBLIC_ACCESS_RANGES, &Miniport::QueryPublicAccessRanges},
    {IOCTL_VIDEO_FREE_PUBLIC_ACCESS_RANGES, &Miniport::FreePublicAccessRanges},
    {IOCTL_VIDEO_SET_POWER_MANAGEMENT, &Miniport::SetPowerManagement},
    {IOCTL_VIDEO_GET_POWER_MANAGEMENT, &Miniport::GetPowerManagement},
    {IOCTL_VIDEO_SHARE_VIDEO_MEMORY, &Miniport::ShareVideoMemory},
    {IOCTL_VIDEO_UNSHARE_VIDEO_MEMORY, &Miniport::UnshareVideoMemory},
    {Z9_IOCTL_EXTENSION_REQUEST, &Miniport::ExtensionRequest},
    {Z9_IOCTL_QUERY_SHADOW_STATUS, &Miniport::QueryShadowStatus},
    {Z9_IOCTL_OVERLAY_REQUEST, &Miniport::OverlayRequest},
    {Z9_IOCTL_QUERY_HARDWARE_INFO, &Miniport::QueryHardwareInfo},
    {Z9_IOCTL_READ_REGISTRY_DWORD, &Miniport::ReadRegistryDword},
    {Z9_IOCTL_WRITE_REGISTRY_VALUE, &Miniport::WriteRegistryValue},
    {Z9_IOCTL_ENABLE_GAMMA_SUPPORT, &Miniport::EnableGammaSupport},
    {Z9_IOCTL_QUERY_COMMAND_BUFFER, &Miniport::QueryCommandBuffer},
    {Z9_IOCTL_ENGINE_READY, &Miniport::EngineReady},
    {Z9_IOCTL_ENGINE_RELEASE, &Miniport::EngineRelease},
    {Z9_IOCTL_QUERY_REGISTRY_DWORD, &Miniport::QueryRegistryDword},
};

Miniport::Miniport(BoardLink& board, const MiniportConfig& config)
    : board_(board), config_(config), ports_(board.RegisterAperture()) {
  display_.attached = kOutputMonitor | (config.panel.active ? kOutputPanel : 0) |
                      (config.tv.present ? kOutputTv : 0);
  display_.active = display_.attached;
  display_.tvStandard = config.tv.standard == TvStandard::Pal ? 2 : 1;
  // PAL gives an 800 x 600 picture, or 640 x 480 when the width is 640. Another width is treated
  // as 800 here, and Start refuses it if a TV is present.
  if (display_.tvStandard == 2) {
    display_.tvWidth = config.tv.palWidth == 640 ? 640 : 800;
    display_.tvHeight = display_.tvWidth == 800 ? 600 : 480;
  }
  display_.panelMode = config.panel.mode;
  display_.controls = kControlDefaults;
  display_.colour = kColourDefaults;
}

Miniport::~Miniport() {
  // Each DMA mapping below is removed before its memory is freed, so no bus address is left mapped
  // to freed memory.
  for (void* view : views_) board_.UnmapView(view);
  if (statusPage_) {
    board_.UnmapDma(kStatusPageBus);
    std::free(statusPage_);
  }
  if (commandBuffer_) {
    board_.UnmapDma(kCommandBufferBus);
    std::free(commandBuffer_);
  }
  std::free(control_);
}

// Stops at the first failed check, with the reason in error when that is not null. Configuration
// checks come before any register read, and started_ is set last.
bool Miniport::Start(std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    return false;
  };
  // The upper bound is 4096 slots of 8 KB, which is 32 MB.
  if (config_.commandBufferBytes < 8192 || config_.commandBufferBytes % 8192 != 0 ||
      config_.commandBufferBytes > (4096u << 13)) {
    return fail("command-buffer size must be a multiple of 8 KB (8 KB to 32 MB)");
  }
  if (config_.memoryBytes != board_.VideoMemorySize()) {
    return fail("configured video memory differs from the board's");
  }
  if (config_.memoryBytes < (2u << 20) || config_.memoryBytes > (32u << 20) ||
      config_.memoryBytes % (1u << 20) != 0) {
    return fail("video memory must be 2 MB to 32 MB in whole megabytes");
  }
  if (config_.panel.active && (config_.panel.width < 640 || config_.panel.height < 480 ||
                               config_.panel.width > 2048 || config_.panel.height > 2048)) {
    return fail("flat-panel size must be between 640 x 480 and 2048 x 2048");
  }
  if (config_.tv.present && config_.tv.palWidth != 800 && config_.tv.palWidth != 640) {
    return fail("PAL picture width must be 800 or 640");
  }
  if (config_.reservedAreaMode > 3) return fail("reserved-area mode is two bits");
  // Must come before the chip checks, which read through this aperture.
  if (!ports_.Valid()) return fail("board has no register aperture");
  // CR 2D holds the high byte and CR 2E the low one: 0x12 and 0x34 would give 0x1234.
  uint32_t id = uint32_t{ports_.ReadCr(0x2D)} << 8 | ports_.ReadCr(0x2E);
  if (id != ChipCode(config_.chip))
    return fail("the board's chip identifier differs from the configuration");
  if (ports_.ReadCr(0x2F) != config_.revision)
    return fail("the board's chip revision differs from the configuration");
  if (!registry_.Open(config_.registryFile, error)) return false;
  allModes_ = BuildModeList(config_);
  ProgramPanel();
  started_ = true;
  return true;
}

ULONG Miniport::IoControl(ULONG code, void* in, ULONG inSize, void* out, ULONG outSize,
                          ULONG* returnedBytes) {
  ULONG ignored = 0;
  ULONG* returned = returnedBytes ? returnedBytes : &ignored;
  *returned = 0;
  // Counted before any check, so refused and deliberately failed requests are included.
  ++counts_[code];
  ++totalRequests_;
  // A one-shot countdown over requests of any code: from 3, two requests pass and the third fails,
  // after which the zero disables it. The request failed here does not use up a plan in failures_.
  if (failNth_ != 0 && --failNth_ == 0) {
    injectedCode_ = code;
    return failNthStatus_;
  }
  if (auto f = failures_.find(code); f != failures_.end()) {
    // Copied first because erasing the entry invalidates f. A plan of 2 fails two requests and is
    // erased on the second.
    ULONG status = f->second.status;
    if (f->second.remaining != FailurePlan::kAlways && --f->second.remaining == 0) {
      failures_.erase(f);
    }
    return status;
  }
  if (!started_) return ERROR_GEN_FAILURE;
  // A null buffer is accepted only with a size of zero.
  if ((inSize && !in) || (outSize && !out)) return ERROR_INVALID_PARAMETER;
  for (const Route& r : kRoutes) {
    if (r.code == code) return (this->*r.handler)(in, inSize, out, outSize, returned);
  }
  ULONG first = Z9_IOCTL_DISPLAY_CONTROL(Z9_DISPLAY_CONTROL_FIRST);
  ULONG last = Z9_IOCTL_DISPLAY_CONTROL(Z9_DISPLAY_CONTROL_LAST);
  // Neighbouring controls are 4 apart, so first + 8 selects Z9_DISPLAY_CONTROL_FIRST + 2; codes in
  // between fall through as invalid.
  if (code >= first && code <= last && (code - first) % 4 == 0) {
    return DisplayControl(Z9_DISPLAY_CONTROL_FIRST + (code - first) / 4,
                          static_cast<const uint8_t*>(in), inSize, static_cast<uint8_t*>(out),
                          outSize, returned);
  }
  return ERROR_INVALID_FUNCTION;
}

void Miniport::FailRequest(ULONG code, uint32_t times, ULONG status) {
  if (times == 0) {
    failures_.erase(code);
    return;
  }
  // Replaces any earlier plan for this code, so the count starts afresh.
  failures_[code] = FailurePlan{times, status};
}

void Miniport::FailRequestAlways(ULONG code, ULONG status) {
  failures_[code] = FailurePlan{FailurePlan::kAlways, status};
}

uint32_t Miniport::RequestCount(ULONG code) const {
  auto c = counts_.find(code);
  return c == counts_.end() ? 0 : c->second;
}

std::vector<VIDEO_MODE_INFORMATION> Miniport::Modes() const {
  std::vector<VIDEO_MODE_INFORMATION> list;
  // Taken by value, so the gamma flag never reaches allModes_.
  for (VIDEO_MODE_INFORMATION m : allModes_) {
    if (PanelActive() && !ShownOnPanel(m, config_.panel.width, config_.panel.height)) continue;
    if (gammaSupport_) m.DriverSpecificAttributeFlags |= ModeGamma;
    list.push_back(m);
  }
  return list;
}

std::optional<VIDEO_MODE_INFORMATION> Miniport::CurrentMode() const {
  if (!current_) return std::nullopt;
  VIDEO_MODE_INFORMATION m = *current_;
  if (gammaSupport_) m.DriverSpecificAttributeFlags |= ModeGamma;
  return m;
}

// With an active panel the first pair is the panel size and the second the mode size: a 640 x 480
// mode on a 1024 x 768 panel gives {1024, 768, 640, 480}. Without one both pairs are the mode
// size. The mode size is zero until a mode is set.
WindowSizes Miniport::CurrentWindows() const {
  auto mode = CurrentMode();
  uint16_t w = mode ? static_cast<uint16_t>(mode->VisScreenWidth) : 0;
  uint16_t h = mode ? static_cast<uint16_t>(mode->VisScreenHeight) : 0;
  if (PanelActive()) {
    return {static_cast<uint16_t>(config_.panel.width), static_cast<uint16_t>(config_.panel.height),
            w, h};
  }
  return {w, h, w, h};
}

}  // namespace z9::miniport
