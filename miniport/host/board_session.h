// A board brought up through the miniport the way the driver does it, for
// tools and tests that drive the 2D engine without the driver: mode set
// through the miniport, the command buffer formatted into 8 KB slots, the
// engine, descriptor and tile registers programmed as the mode set does,
// and commands kicked through the command window one at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "board/board.h"
#include "miniport/host/board_adapter.h"
#include "miniport/miniport.h"

namespace z9::miniport {

struct ModeRequest {
  uint32_t width = 640;
  uint32_t height = 480;
  uint32_t bitsPerPixel = 8;
  uint32_t refreshHz = 60;
};

// What the session set up for the mode.
struct ScreenSetup {
  VIDEO_MODE_INFORMATION mode{};
  bool tiled = false;
  uint32_t stride = 0;  // bytes per line
  uint32_t bytesPerPixel = 0;
  uint32_t primaryDescriptor = 0;  // pitch | bpp << 16 | tiling code << 24
  uint32_t scratchOffset = 0;      // a linear offscreen area for patterns
  uint32_t scratchBytes = 0;
};

class BoardSession {
 public:
  // Builds the board and the miniport and sets the mode; null with *error
  // set when the mode is not listed or a request fails.
  static std::unique_ptr<BoardSession> Open(const board::BoardConfig& config,
                                            const ModeRequest& request, std::string* error);
  ~BoardSession();

  board::Board& Board() { return *board_; }
  Miniport& Port() { return *miniport_; }
  const ScreenSetup& Screen() const { return screen_; }

  // Queues one command (at most 2040 words) and kicks it.
  bool Emit(std::span<const uint32_t> words);
  // Waits until the engine reads idle.
  void WaitIdle();
  // Loads 8-bit palette entries (0x00RRGGBB, 8 bits per gun) through the
  // miniport's colour-register request.
  bool LoadPalette(std::span<const uint32_t> entries);

 private:
  BoardSession() = default;
  bool Start(const board::BoardConfig& config, const ModeRequest& request, std::string* error);
  ULONG Request(ULONG code, void* in, ULONG inSize, void* out, ULONG outSize,
                ULONG* returned = nullptr);
  void ProgramEngine();
  void Kick();

  std::unique_ptr<board::Board> board_;
  std::unique_ptr<BoardAdapter> link_;
  std::unique_ptr<Miniport> miniport_;
  ScreenSetup screen_;
  uint8_t* mmio_ = nullptr;
  uint8_t* window_ = nullptr;
  Z9_COMMAND_BUFFER_CONTROL* control_ = nullptr;
  uint32_t* shadow_ = nullptr;
  uint32_t shadowBus_ = 0;
  uint32_t bufferBus_ = 0;
  uint32_t topReserveOffset_ = 0;
};

}  // namespace z9::miniport
