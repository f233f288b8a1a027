// A small video memory with an engine over it, and helpers to read pixels
// back independently of the engine.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "engine2d/engine2d.h"

namespace z9::board::test {

inline uint32_t Pt(uint32_t x, uint32_t y) { return x | (y << 16); }
inline uint32_t Desc(uint32_t pitchPixels, uint32_t bpp, uint32_t tiling = 0x10) {
  return pitchPixels | (bpp << 16) | (tiling << 24);
}

// A bitmap as the test sees it: base, pitch and layout, pixels read and
// written straight in the memory array.
struct Bitmap {
  uint32_t base = 0;
  uint32_t pitchPixels = 0;
  uint32_t bytesPerPixel = 4;
  bool tiled = false;

  // Written out here rather than taken from tiling.h, so that the tests
  // check the engine against the layout itself.
  uint32_t Offset(uint32_t x, uint32_t y) const {
    const uint32_t pitchBytes = pitchPixels * bytesPerPixel;
    const uint32_t xb = x * bytesPerPixel;
    if (!tiled) return base + y * pitchBytes + xb;
    const uint32_t tilesPerRow = pitchBytes / 128;
    return base + ((y / 16) * tilesPerRow + xb / 128) * 2048 + (y % 16) * 128 + xb % 128;
  }
};

class EngineFixture {
 public:
  explicit EngineFixture(uint32_t memSize = 256 * 1024, uint8_t fill = 0);

  // Executes words and returns the number of new faults.
  uint32_t Run(std::initializer_list<uint32_t> words);
  uint32_t Run(const std::vector<uint32_t>& words);

  // Screen: a linear bitmap at 0 through the global descriptor.
  void SetScreen(uint32_t pitchPixels, uint32_t bpp, uint32_t base = 0);

  uint32_t Get(const Bitmap& b, uint32_t x, uint32_t y) const;
  void Set(const Bitmap& b, uint32_t x, uint32_t y, uint32_t v);
  void FillBitmap(const Bitmap& b, uint32_t w, uint32_t h, uint32_t (*f)(uint32_t x, uint32_t y));

  std::vector<uint8_t> mem;
  Engine2D engine;
  Bitmap screen;
};

}  // namespace z9::board::test
