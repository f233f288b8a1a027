// A started miniport on the fake board, with helpers to send requests.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "fake_board.h"
#include "miniport.h"
#include "mode_table.h"

namespace z9::miniport::testing {

struct Answer {
  ULONG status = 0;
  ULONG returned = 0;
  std::vector<uint8_t> bytes;
  uint32_t Dword(size_t i) const {
    uint32_t v;
    std::memcpy(&v, bytes.data() + 4 * i, 4);
    return v;
  }
  uint16_t Word16(size_t offset) const {
    return static_cast<uint16_t>(bytes[offset] | bytes[offset + 1] << 8);
  }
};

// Output buffers carry this many guard bytes past their stated size.
constexpr size_t kGuardBytes = 32;
constexpr uint8_t kGuard = 0xA5;

inline MiniportConfig ConfigFor(Chip chip) {
  MiniportConfig c;
  c.chip = chip;
  switch (chip) {
    case Chip::A: c.revision = 1; break;
    case Chip::B: c.revision = 2; break;
    case Chip::C: c.revision = 3; break;
  }
  return c;
}

class Rig {
 public:
  explicit Rig(const MiniportConfig& config) : board(config.memoryBytes), miniport(board, config) {
    uint32_t id = ChipCode(config.chip);
    board.registers.cr[0x2D] = static_cast<uint8_t>(id >> 8);
    board.registers.cr[0x2E] = static_cast<uint8_t>(id);
    board.registers.cr[0x2F] = static_cast<uint8_t>(config.revision);
    std::string error;
    started = miniport.Start(&error);
    EXPECT_TRUE(started) << error;
  }

  // Sends a request with an output of outSize bytes followed by guard bytes,
  // and checks that nothing past outSize was written.
  Answer Send(ULONG code, const void* in, ULONG inSize, ULONG outSize) {
    std::vector<uint8_t> input(static_cast<const uint8_t*>(in),
                               static_cast<const uint8_t*>(in) + inSize);
    std::vector<uint8_t> out(outSize + kGuardBytes, kGuard);
    Answer a;
    a.status = miniport.IoControl(code, inSize ? input.data() : nullptr, inSize,
                                  outSize ? out.data() : nullptr, outSize, &a.returned);
    for (size_t i = outSize; i < out.size(); ++i) {
      EXPECT_EQ(out[i], kGuard) << "request 0x" << std::hex << code << " wrote past " << std::dec
                                << outSize << " bytes";
    }
    EXPECT_LE(a.returned, outSize);
    out.resize(outSize);
    a.bytes = std::move(out);
    return a;
  }
  Answer Send(ULONG code, std::initializer_list<uint32_t> in, ULONG outSize) {
    std::vector<uint32_t> words(in);
    return Send(code, words.data(), static_cast<ULONG>(4 * words.size()), outSize);
  }
  Answer Query(ULONG code, ULONG outSize) { return Send(code, nullptr, 0, outSize); }

  // Index of the first listed mode of this shape, or -1.
  int FindMode(uint32_t w, uint32_t h, uint32_t bpp, uint32_t hz) const {
    auto modes = miniport.Modes();
    for (size_t i = 0; i < modes.size(); ++i) {
      const auto& m = modes[i];
      if (m.VisScreenWidth == w && m.VisScreenHeight == h && m.BitsPerPlane == bpp &&
          m.Frequency == hz && m.NumberOfPlanes == 1) {
        return static_cast<int>(i);
      }
    }
    return -1;
  }
  // Sets the mode at this position of the reported list (by its ModeIndex);
  // a position past the list is sent as it is.
  ULONG SetMode(int position) {
    auto modes = miniport.Modes();
    uint32_t index = static_cast<uint32_t>(position);
    if (position >= 0 && size_t(position) < modes.size()) index = modes[position].ModeIndex;
    return Send(IOCTL_VIDEO_SET_CURRENT_MODE, {index}, 0).status;
  }

  FakeBoard board;
  Miniport miniport;
  bool started = false;
};

}  // namespace z9::miniport::testing
