// Pointer shapes for the software-pointer tests and the picture a shape must
// give over a known background, worked out pixel by pixel from the shape's
// own AND, XOR and colour values.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "engine/frontend/canvas.h"
#include "image/image.h"

namespace z9test {

enum class Kind { kMonochrome, kColour };

struct TestShape {
  Kind kind = Kind::kMonochrome;
  LONG width = 0, height = 0;
  std::vector<uint8_t> andPx, xorPx;  // row by row
  std::vector<uint32_t> colour;       // 0x00RRGGBB, colour shapes

  TestShape(Kind k, LONG w, LONG h, uint32_t seed) : kind(k), width(w), height(h) {
    std::mt19937 rng(seed);
    size_t n = size_t(w) * size_t(h);
    andPx.resize(n);
    xorPx.resize(n);
    colour.resize(n);
    for (size_t i = 0; i < n; ++i) {
      andPx[i] = rng() & 1;
      xorPx[i] = rng() & 1;
      colour[i] = rng() & 0xFFFFFF;
    }
  }

  // The mask (and the colour bitmap) as the front end's host bitmaps.
  z9::frontend::Bitmap Mask(z9::frontend::Canvas& c) const {
    z9::frontend::Bitmap mask = c.CreateHostBitmap(SIZEL{width, 2 * height}, BMF_1BPP);
    if (!mask.so) return mask;
    for (int plane = 0; plane < 2; ++plane)
      for (LONG y = 0; y < height; ++y) {
        auto* row = static_cast<uint8_t*>(mask.so->pvScan0) + (plane * height + y) * mask.so->lDelta;
        for (LONG b = 0; b < (width + 7) / 8; ++b) row[b] = 0;
        for (LONG x = 0; x < width; ++x)
          if ((plane ? xorPx : andPx)[size_t(y * width + x)]) row[x / 8] |= uint8_t(0x80 >> (x % 8));
      }
    return mask;
  }
  // A 32-bpp bitmap whose palette reads 0x00RRGGBB pixels as they are.
  z9::frontend::Bitmap Colours(z9::frontend::Canvas& c) const {
    HPALETTE rgb = EngCreatePalette(PAL_BITFIELDS, 0, nullptr, 0xFF0000, 0x00FF00, 0x0000FF);
    z9::frontend::Bitmap bm = c.CreateHostBitmap(SIZEL{width, height}, BMF_32BPP, rgb);
    EngDeletePalette(rgb);
    if (!bm.so) return bm;
    for (LONG y = 0; y < height; ++y) {
      auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(bm.so->pvScan0) + y * bm.so->lDelta);
      for (LONG x = 0; x < width; ++x) row[x] = colour[size_t(y * width + x)];
    }
    return bm;
  }

  // The background with the shape's hot spot at (x, y).
  z9::Image Over(const z9::Image& under, LONG x, LONG y, LONG xHot, LONG yHot) const {
    z9::Image out = under;
    for (LONG sy = 0; sy < height; ++sy)
      for (LONG sx = 0; sx < width; ++sx) {
        LONG px = x - xHot + sx, py = y - yHot + sy;
        if (px < 0 || py < 0 || px >= out.width || py >= out.height) continue;
        size_t i = size_t(sy * width + sx);
        uint32_t& p = out.at(px, py);
        if (kind == Kind::kColour) {
          // AND 0: the colour; AND 1: the screen XOR the colour.
          p = andPx[i] ? p ^ colour[i] : colour[i];
          continue;
        }
        if (andPx[i] == 0) p = xorPx[i] ? 0xFFFFFF : 0x000000;
        else if (xorPx[i]) p ^= 0xFFFFFF;
      }
    return out;
  }
};

// Pixels where two pictures of the same size differ.
inline size_t Differing(const z9::Image& a, const z9::Image& b) {
  if (a.width != b.width || a.height != b.height) return size_t(-1);
  size_t n = 0;
  for (size_t i = 0; i < a.pixels.size(); ++i) n += a.pixels[i] != b.pixels[i];
  return n;
}

}  // namespace z9test
