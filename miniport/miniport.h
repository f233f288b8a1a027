// The video miniport of the emulated Vazidu3Z board: answers every request
// the driver sends through EngDeviceIoControl from its own state and
// programs the board through its registers and the BoardLink.
//
// Buffers: every request checks its input and output sizes before it reads
// or writes; a short output gives ERROR_INSUFFICIENT_BUFFER, a short or
// malformed input ERROR_INVALID_PARAMETER, an unknown code
// ERROR_INVALID_FUNCTION. Nothing is ever written past outSize.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "board_link.h"
#include "config.h"
#include "ddi/video.h"
#include "ddi/winddi.h"
#include "display_state.h"
#include "engine/io_device.h"
#include "overlay_model.h"
#include "ports.h"
#include "registry.h"

namespace z9::miniport {

// Bus addresses of the memory the miniport shares with the board.
constexpr uint32_t kStatusPageBus = 0x01000000;
constexpr uint32_t kCommandBufferBus = 0x01100000;
constexpr uint32_t kStatusPageBytes = 4096;

// Mode-set values per chip.
uint32_t MemoryClockTenthsFor(Chip chip);
// TV base registers (SR8A, SR89) the miniport programs for a TV standard.
struct TvBase {
  uint8_t x, y;
};
TvBase TvBaseFor(uint32_t standard, uint32_t width);

// How often an injected failure fires.
struct FailurePlan {
  static constexpr uint32_t kAlways = 0xFFFFFFFF;
  uint32_t remaining = 1;  // kAlways: every time
  ULONG status = ERROR_GEN_FAILURE;
};

class Miniport : public eng::IoDevice {
 public:
  Miniport(BoardLink& board, const MiniportConfig& config);
  ~Miniport() override;
  Miniport(const Miniport&) = delete;
  Miniport& operator=(const Miniport&) = delete;

  // Checks the configuration and opens the registry file. False, with
  // *error set, when the miniport cannot start.
  bool Start(std::string* error);

  ULONG IoControl(ULONG code, void* in, ULONG inSize, void* out, ULONG outSize,
                  ULONG* returned) override;

  // Failure injection: the next `times` requests with this code fail.
  void FailRequest(ULONG code, uint32_t times, ULONG status = ERROR_GEN_FAILURE);
  void FailRequestAlways(ULONG code, ULONG status = ERROR_GEN_FAILURE);
  // The n-th request from now, whatever its code, fails once (0 disarms).
  void FailNthRequest(uint32_t n, ULONG status = ERROR_GEN_FAILURE) {
    failNth_ = n;
    failNthStatus_ = status;
  }
  void ClearFailures() {
    failures_.clear();
    failNth_ = 0;
  }
  // Requests received so far, every code (failed ones included).
  uint64_t TotalRequests() const { return totalRequests_; }
  // The code of the last request FailNthRequest failed (0: none yet).
  ULONG InjectedCode() const { return injectedCode_; }
  // Requests received with this code (failed ones included).
  uint32_t RequestCount(ULONG code) const;

  // Inspection for tools and tests.
  const MiniportConfig& Config() const { return config_; }
  // The modes reported now: all that fit the memory, less those larger than
  // an active flat panel; ModeIndex numbers stay the same when outputs
  // change.
  std::vector<VIDEO_MODE_INFORMATION> Modes() const;
  std::optional<VIDEO_MODE_INFORMATION> CurrentMode() const;
  std::array<uint32_t, Z9_HARDWARE_INFO_DWORDS> HardwareInfo() const;
  const DisplayState& Display() const { return display_; }
  Registry& RegistryValues() { return registry_; }
  bool GammaSupport() const { return gammaSupport_; }
  uint32_t PowerState() const { return powerState_; }
  bool EngineOwned() const { return engineOwned_; }
  void* StatusPage() const { return statusPage_; }
  void* CommandBuffer() const { return commandBuffer_; }
  Z9_COMMAND_BUFFER_CONTROL* CommandControl() const { return control_; }
  // The blank-length word the current mode's registers give (the value the
  // driver is expected to send in OverlayRequest command 1).
  uint16_t BlankLengthWord();

 private:
  using Handler = ULONG (Miniport::*)(void* in, ULONG inSize, void* out, ULONG outSize,
                                      ULONG* returned);
  struct Route {
    ULONG code;
    Handler handler;
  };
  static const Route kRoutes[];

  // Standard requests.
  ULONG QueryAvailModes(void*, ULONG, void*, ULONG, ULONG*);
  ULONG QueryNumAvailModes(void*, ULONG, void*, ULONG, ULONG*);
  ULONG QueryCurrentMode(void*, ULONG, void*, ULONG, ULONG*);
  ULONG SetCurrentMode(void*, ULONG, void*, ULONG, ULONG*);
  ULONG ResetDevice(void*, ULONG, void*, ULONG, ULONG*);
  ULONG SetColorRegisters(void*, ULONG, void*, ULONG, ULONG*);
  ULONG QueryPublicAccessRanges(void*, ULONG, void*, ULONG, ULONG*);
  ULONG FreePublicAccessRanges(void*, ULONG, void*, ULONG, ULONG*);
  ULONG SetPowerManagement(void*, ULONG, void*, ULONG, ULONG*);
  ULONG GetPowerManagement(void*, ULONG, void*, ULONG, ULONG*);
  ULONG ShareVideoMemory(void*, ULONG, void*, ULONG, ULONG*);
  ULONG UnshareVideoMemory(void*, ULONG, void*, ULONG, ULONG*);
  // Private requests.
  ULONG ExtensionRequest(void*, ULONG, void*, ULONG, ULONG*);
  ULONG QueryShadowStatus(void*, ULONG, void*, ULONG, ULONG*);
  ULONG OverlayRequest(void*, ULONG, void*, ULONG, ULONG*);
  ULONG QueryHardwareInfo(void*, ULONG, void*, ULONG, ULONG*);
  ULONG ReadRegistryDword(void*, ULONG, void*, ULONG, ULONG*);
  ULONG WriteRegistryValue(void*, ULONG, void*, ULONG, ULONG*);
  ULONG EnableGammaSupport(void*, ULONG, void*, ULONG, ULONG*);
  ULONG QueryCommandBuffer(void*, ULONG, void*, ULONG, ULONG*);
  ULONG EngineReady(void*, ULONG, void*, ULONG, ULONG*);
  ULONG EngineRelease(void*, ULONG, void*, ULONG, ULONG*);
  ULONG QueryRegistryDword(void*, ULONG, void*, ULONG, ULONG*);
  ULONG DisplayControl(ULONG function, const uint8_t* in, ULONG inSize, uint8_t* out, ULONG outSize,
                       ULONG* returned);

  // Mode programming (mode_set.cpp).
  void ProgramMode(const VIDEO_MODE_INFORMATION& mode);
  void ProgramTextState();
  void ProgramTvBase();
  // The board's flat-panel controller (SR30, SR31) from the outputs and panel mode.
  void ProgramPanel();
  WindowSizes CurrentWindows() const;
  bool PanelActive() const { return (display_.active & kOutputPanel) != 0; }
  bool TvActive() const { return (display_.active & kOutputTv) != 0; }

  BoardLink& board_;
  MiniportConfig config_;
  Ports ports_;
  Registry registry_;
  bool started_ = false;

  std::vector<VIDEO_MODE_INFORMATION> allModes_;  // indexed by ModeIndex
  std::optional<VIDEO_MODE_INFORMATION> current_;
  uint32_t currentPixelClockTenths_ = 0;
  bool gammaSupport_ = false;
  bool rangesMapped_ = false;
  std::vector<void*> views_;
  uint32_t powerState_ = VideoPowerOn;
  bool engineOwned_ = false;
  bool secondProcessorBuffer_ = false;
  DisplayState display_;
  OverlayInputs overlay_;

  void* statusPage_ = nullptr;
  void* commandBuffer_ = nullptr;
  Z9_COMMAND_BUFFER_CONTROL* control_ = nullptr;

  std::map<ULONG, FailurePlan> failures_;
  std::map<ULONG, uint32_t> counts_;
  uint64_t totalRequests_ = 0;
  uint32_t failNth_ = 0;
  ULONG injectedCode_ = 0;
  ULONG failNthStatus_ = ERROR_GEN_FAILURE;
};

}  // namespace z9::miniport
