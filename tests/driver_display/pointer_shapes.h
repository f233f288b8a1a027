// Monochrome pointer shapes for the pointer tests, and a model of what the
// hardware shows: the image pixels decoded through the position and
// start-offset registers, beside the pixels the shape's hot spot places.
#pragma once

#include <cstdint>
#include <map>
#include <random>
#include <utility>
#include <vector>

#include "ddi/winddi.h"

namespace z9test {

// (and, xor) of a pixel that is not transparent, by screen position.
using PointerPixels = std::map<std::pair<int, int>, std::pair<int, int>>;

struct PointerShape {
  LONG width = 0, height = 0;
  std::vector<uint8_t> andPx, xorPx;  // one entry per pixel, row by row
  LONG delta = 0;
  std::vector<uint8_t> bits;  // the mask: height AND rows, then height XOR rows
  SURFOBJ mask = {};

  // Random pixels; bytes of a row past the shape's width hold junk so that
  // a reader that strays past the width shows it.
  PointerShape(LONG w, LONG h, uint32_t seed) : width(w), height(h) {
    std::mt19937 rng(seed);
    andPx.resize(size_t(w * h));
    xorPx.resize(size_t(w * h));
    for (size_t i = 0; i < andPx.size(); ++i) {
      andPx[i] = rng() & 1;
      xorPx[i] = rng() & 1;
    }
    Encode();
  }
  void Encode() {
    delta = (width + 31) / 32 * 4;
    if (delta == 0) delta = 4;
    bits.assign(size_t(2 * height * delta), 0x5A);
    for (int plane = 0; plane < 2; ++plane)
      for (LONG y = 0; y < height; ++y) {
        uint8_t* row = bits.data() + (plane * height + y) * delta;
        for (LONG b = 0; b < width / 8; ++b) row[b] = 0;
        for (LONG x = 0; x < width; ++x) {
          const auto& px = plane ? xorPx : andPx;
          if (px[size_t(y * width + x)]) row[x / 8] |= uint8_t(0x80 >> (x % 8));
        }
      }
    mask = {};
    mask.sizlBitmap = {width, 2 * height};
    mask.pvScan0 = bits.data();
    mask.pvBits = bits.data();
    mask.lDelta = delta;
    mask.cjBits = ULONG(bits.size());
    mask.iBitmapFormat = BMF_1BPP;
  }
  PointerPixels Expected(LONG x, LONG y, LONG xHot, LONG yHot) const {
    PointerPixels out;
    for (LONG sy = 0; sy < height; ++sy)
      for (LONG sx = 0; sx < width; ++sx) {
        int a = andPx[size_t(sy * width + sx)], xo = xorPx[size_t(sy * width + sx)];
        if (a == 1 && xo == 0) continue;
        LONG px = x - xHot + sx, py = y - yHot + sy;
        if (px >= 0 && py >= 0) out[{px, py}] = {a, xo};
      }
    return out;
  }
};

struct PointerPlacement {
  int x, y, startX, startY;
};

// What the display controller shows of an image at a placement.
inline PointerPixels DecodePointer(const uint8_t* image, PointerPlacement p) {
  PointerPixels out;
  for (int iy = p.startY; iy < 64; ++iy)
    for (int ix = p.startX; ix < 64; ++ix) {
      const uint8_t* group = image + iy * 16 + (ix / 16) * 4;
      int byte = (ix % 16) / 8, bit = 7 - ix % 8;
      int a = (group[byte] >> bit) & 1, xo = (group[2 + byte] >> bit) & 1;
      if (a == 1 && xo == 0) continue;
      out[{p.x + ix - p.startX, p.y + iy - p.startY}] = {a, xo};
    }
  return out;
}

}  // namespace z9test
