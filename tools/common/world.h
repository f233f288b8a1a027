// An emulated Vazidu3Z world for tools and tests: a board, its miniport
// behind an engine handle, and optionally the driver loaded by the engine's
// loader with a device enabled in one of its modes.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "board/board.h"
#include "engine/device.h"
#include "engine/loader.h"
#include "miniport/host/board_adapter.h"
#include "miniport/miniport.h"

namespace z9 {

// The board configuration that matches a miniport configuration.
board::BoardConfig BoardConfigFor(const miniport::MiniportConfig& config);

class World {
 public:
  explicit World(const miniport::MiniportConfig& config);
  ~World();
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  // Starts the miniport; false with a reason when it cannot.
  bool Start(std::string* error);

  board::Board& Board() { return *board_; }
  miniport::Miniport& Miniport() { return *miniport_; }
  HANDLE MiniportHandle() const { return handle_; }

 private:
  std::unique_ptr<board::Board> board_;
  std::unique_ptr<miniport::BoardAdapter> link_;
  std::unique_ptr<miniport::Miniport> miniport_;
  HANDLE handle_ = nullptr;
};

// The driver library to load: $Z9_DRIVER when set, else the one built
// beside the tools.
std::string DriverPath();

// The driver loaded into the engine and a device on a world.
class DriverSession {
 public:
  // Null with a reason when the library cannot be loaded.
  static std::unique_ptr<DriverSession> Open(World& world, const std::string& driverPath,
                                             std::string* error);
  ~DriverSession();

  // DrvGetModes through the driver's table.
  std::vector<DEVMODEW> Modes();
  // DrvEnablePDEV, DrvCompletePDEV and DrvEnableSurface for a mode (all
  // fields 0: the first mode).
  bool Enable(ULONG width, ULONG height, ULONG bpp, ULONG hz, std::string* error);
  eng::Device& Device() { return *device_; }
  World& world() { return world_; }

 private:
  DriverSession(World& world, std::unique_ptr<eng::DriverLibrary> library);
  World& world_;
  std::unique_ptr<eng::DriverLibrary> library_;
  std::unique_ptr<eng::Device> device_;
};

// "WIDTHxHEIGHTxBPP@HZ" of a mode record.
std::string ModeName(const DEVMODEW& mode);
// Parses "WIDTHxHEIGHTxBPP@HZ"; false when malformed.
bool ParseModeName(const std::string& text, ULONG* width, ULONG* height, ULONG* bpp, ULONG* hz);

}  // namespace z9
