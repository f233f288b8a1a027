// A board, the driver loaded into the engine in one mode, and the
// DirectDraw runtime opened on its device.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/pdev.h"
#include "engine/directdraw/runtime.h"
#include "engine/ledger.h"
#include "world.h"

namespace z9test {

// Brings up what a DirectDraw test needs and offers short ways to drive it. DirectDrawSession
// starts the world with its board, opens the driver, enables the mode and then opens the runtime,
// stopping at the first step that fails. Tests check ok(), create surfaces through MakeSurface and
// call the blit callback through CallBlt. A CommandCapture alive around such a call collects the
// words the board executed.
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
  // Reached only by a value outside the enumeration; the switch has no default.
  return "?";
}

class DirectDrawSession {
 public:
  explicit DirectDrawSession(const ModeCase& mode) : DirectDrawSession(mode, Config(mode.chip)) {}
  // A constructor cannot use the fatal ASSERT macros, so a failure is recorded and dd_ stays null.
  // Callers must test ok() before using anything else.
  DirectDrawSession(const ModeCase& mode, const z9::miniport::MiniportConfig& config)
      : world_(config) {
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
  // The runtime works on the session's device, so it goes first. world_ is declared first and so
  // is destroyed last, after both.
  ~DirectDrawSession() {
    dd_.reset();
    session_.reset();
  }
  bool ok() const { return dd_ != nullptr; }
  // Valid only while ok() holds, hence not after CloseDirectDraw; device() and pdev() need just
  // the driver session.
  z9::eng::DirectDraw& dd() { return *dd_; }
  void CloseDirectDraw() { dd_.reset(); }
  z9::World& world() { return world_; }
  z9::board::Board& board() { return world_.Board(); }
  z9::eng::Device& device() { return session_->Device(); }
  PDEV* pdev() { return reinterpret_cast<PDEV*>(session_->Device().dhpdev()); }

 private:
  // Static because the delegating constructor calls it before any member exists.
  static z9::miniport::MiniportConfig Config(z9::miniport::Chip chip) {
    z9::miniport::MiniportConfig config;
    config.chip = chip;
    return config;
  }
  z9::World world_;
  std::unique_ptr<z9::DriverSession> session_;
  std::unique_ptr<z9::eng::DirectDraw> dd_;
};

// The command words the engine executed while it lives, read back from the
// board's command trace; the no-op words that pad each batch are left out.
class CommandCapture {
 public:
  explicit CommandCapture(z9::board::Board& board) : board_(board) { board_.SetCommandTrace(&text_); }
  // Detaches the trace before text_ is destroyed, as the board outlives the capture and would keep
  // writing to it.
  ~CommandCapture() { board_.SetCommandTrace(nullptr); }
  // Parses a copy of the trace text, so it may be called repeatedly while capturing. Lines
  // starting with # are skipped and tokens are read as hexadecimal.
  std::vector<uint32_t> Words() const {
    std::vector<uint32_t> words;
    std::istringstream lines(text_.str());
    std::string line;
    while (std::getline(lines, line)) {
      if (line.empty() || line[0] == '#') continue;
      std::istringstream tokens(line);
      std::string token;
      while (tokens >> token) {
        uint32_t word = uint32_t(std::stoul(token, nullptr, 16));
        // The filter goes by value alone: an operand equal to 0xC0000000 would be dropped too.
        if (word != 0xC0000000u) words.push_back(word);
      }
    }
    return words;
  }

 private:
  z9::board::Board& board_;
  std::ostringstream text_;
};

// The driver's callbacks called directly, with the runtime's device record.
inline DWORD CallBlt(z9::eng::DirectDraw& dd, DD_BLTDATA* data) {
  // Filled in here, so tests can leave lpDD zero.
  data->lpDD = dd.global();
  return dd.surfaceCallbacks().Blt(data);
}

inline z9::eng::DirectDrawSurface* MakeSurface(z9::eng::DirectDraw& dd, DWORD caps, DWORD w, DWORD h,
                                               HRESULT* result, const DDPIXELFORMAT* format = nullptr) {
  z9::eng::SurfaceRequest request;
  request.caps = caps;
  request.width = w;
  request.height = h;
  // Without a format the request keeps its default hasFormat, and format is not set.
  if (format) {
    request.hasFormat = true;
    request.format = *format;
  }
  return dd.Create(request, result);
}

inline DDPIXELFORMAT RgbFormat(DWORD bits, DWORD r, DWORD g, DWORD b) {
  DDPIXELFORMAT f = {};
  f.dwSize = sizeof(f);
  f.dwFlags = DDPF_RGB;
  f.dwRGBBitCount = bits;
  f.dwRBitMask = r;
  f.dwGBitMask = g;
  f.dwBBitMask = b;
  return f;
}

inline DDPIXELFORMAT FourCCFormat(DWORD code) {
  DDPIXELFORMAT f = {};
  f.dwSize = sizeof(f);
  f.dwFlags = DDPF_FOURCC;
  f.dwFourCC = code;
  return f;
}

}  // namespace z9test
