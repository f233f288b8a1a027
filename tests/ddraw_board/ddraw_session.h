// A board, the driver loaded into the engine in one mode, and the
// DirectDraw runtime opened on its device.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/pdev.h"
#include "engine/directdraw/runtime.h"
#include "engine/ledger.h"
#include "world.h"

namespace z9test {

struct ModeCase {
  z9::miniport::Chip chip;
  ULONG width, height, bpp, hz;
};

inline const char* ChipLetter(z9::miniport::Chip chip) {
  switch (chip) {
    case z9::miniport::Chip::A: return "A";
    case z9::miniport::Chip::B: return "B";
    case z9::miniport::Chip::C: return "C";
  }
  return "?";
}

class DirectDrawSession {
 public:
  explicit DirectDrawSession(const ModeCase& mode) : world_(Config(mode.chip)) {
    std::string error;
    if (!world_.Start(&error)) {
      ADD_FAILURE() << error;
      return;
    }
    session_ = z9::DriverSession::Open(world_, z9::DriverPath(), &error);
    if (!session_) {
      ADD_FAILURE() << error;
      return;
    }
    if (!session_->Enable(mode.width, mode.height, mode.bpp, mode.hz, &error)) {
      ADD_FAILURE() << error;
      session_.reset();
      return;
    }
    dd_ = z9::eng::DirectDraw::Open(session_->Device(), &error);
    if (!dd_) ADD_FAILURE() << error;
  }
  ~DirectDrawSession() {
    dd_.reset();
    session_.reset();
  }
  bool ok() const { return dd_ != nullptr; }
  z9::eng::DirectDraw& dd() { return *dd_; }
  void CloseDirectDraw() { dd_.reset(); }
  z9::World& world() { return world_; }
  z9::board::Board& board() { return world_.Board(); }
  z9::eng::Device& device() { return session_->Device(); }
  PDEV* pdev() { return reinterpret_cast<PDEV*>(session_->Device().dhpdev()); }

 private:
  static z9::miniport::MiniportConfig Config(z9::miniport::Chip chip) {
    z9::miniport::MiniportConfig config;
    config.chip = chip;
    return config;
  }
  z9::World world_;
  std::unique_ptr<z9::DriverSession> session_;
  std::unique_ptr<z9::eng::DirectDraw> dd_;
};

}  // namespace z9test
