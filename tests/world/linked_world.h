// The driver linked into the test, on the emulated board behind its real
// miniport: the same code as the loaded library, with its internal routines
// and the PDEV in reach. The board runs in its checking mode.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "core/entry_points.h"
#include "core/pdev.h"
#include "engine/device.h"
#include "engine/ledger.h"
#include "engine/loader.h"
#include "engine/surface.h"
#include "world.h"

namespace z9test {

class LinkedWorld {
 public:
  explicit LinkedWorld(const z9::miniport::MiniportConfig& config) : world_(config) {}
  ~LinkedWorld() {
    if (screen_) EngUnlockSurface(screen_);
    device_.reset();
  }

  // Starts the miniport and enables a mode; false with a reason.
  bool Enable(ULONG width, ULONG height, ULONG bpp, ULONG hz, std::string* error) {
    if (!world_.Start(error)) return false;
    table_ = z9::eng::EnableDriver(&DrvEnableDriver, error);
    if (!table_) return false;
    device_ = std::make_unique<z9::eng::Device>(*table_);
    DEVMODEW mode = {};
    mode.dmSize = sizeof(DEVMODEW);
    mode.dmPelsWidth = width;
    mode.dmPelsHeight = height;
    mode.dmBitsPerPel = bpp;
    mode.dmDisplayFrequency = hz;
    if (!device_->EnablePdev(mode, handle_ ? handle_ : world_.MiniportHandle()) ||
        !device_->EnableSurface()) {
      *error = device_->lastError();
      return false;
    }
    return true;
  }

  // The driver talks to this device instead of the miniport (set before
  // Enable), for a wrapper that changes the miniport's answers.
  void UseMiniportHandle(HANDLE handle) { handle_ = handle; }
  // The first locked primary surface, as the engine hands it to DrvEscape
  // and the pointer calls.
  SURFOBJ* Screen() {
    if (!screen_) screen_ = EngLockSurface(device_->primary());
    return screen_;
  }

  z9::World& world() { return world_; }
  z9::board::Board& board() { return world_.Board(); }
  z9::miniport::Miniport& miniport() { return world_.Miniport(); }
  z9::eng::Device& device() { return *device_; }
  PDEV* pdev() { return reinterpret_cast<PDEV*>(device_->dhpdev()); }
  const z9::eng::DriverTable& table() { return *table_; }

 private:
  z9::World world_;
  std::optional<z9::eng::DriverTable> table_;
  std::unique_ptr<z9::eng::Device> device_;
  HANDLE handle_ = nullptr;
  SURFOBJ* screen_ = nullptr;
};

inline z9::miniport::MiniportConfig Chip(z9::miniport::Chip chip) {
  z9::miniport::MiniportConfig config;
  config.chip = chip;
  return config;
}

}  // namespace z9test
