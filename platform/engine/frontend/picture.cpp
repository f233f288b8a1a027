/*
 * Compares an expected picture with an actual one and writes both out with a visual difference.
 * Only the low 24 bits of a pixel count, in the comparison and in the difference picture alike.
 * Pictures of unequal size are not compared pixel by pixel, yet a difference picture can still be
 * made of them.
 */
#include "engine/frontend/picture.h"

#include <cstring>

#include <algorithm>

namespace z9::frontend {

void CutToDacWidth(z9::Image* picture, int dacBits) {
  if (dacBits >= 8 || dacBits <= 0) return;
  // With 6 bits, 0xFF << 2 cut to a byte is 0xFC, so the mask is 0xFCFCFC; it also clears the top
  // byte.
  uint32_t keep = (0xFFu << (8 - dacBits)) & 0xFF;
  uint32_t mask = keep << 16 | keep << 8 | keep;
  for (uint32_t& p : picture->pixels) p &= mask;
}

Comparison ComparePictures(const z9::Image& expected, const z9::Image& actual) {
  Comparison c;
  if (expected.width != actual.width || expected.height != actual.height) {
    c.sizesDiffer = true;
    // The area spanning both: 4x3 against 2x5 gives 4 * 5 = 20, while x and y stay -1.
    c.mismatched = uint64_t(std::max(expected.width, actual.width)) *
                   std::max(expected.height, actual.height);
    return c;
  }
  const size_t w = size_t(expected.width);
  for (int y = 0; y < expected.height; ++y) {
    const uint32_t* e = &expected.pixels[size_t(y) * w];
    const uint32_t* a = &actual.pixels[size_t(y) * w];
    // Rows equal in every byte need no look at each pixel.
    if (std::memcmp(e, a, w * sizeof(uint32_t)) == 0) continue;
    for (size_t x = 0; x < w; ++x) {
      if (((e[x] ^ a[x]) & 0xFFFFFF) == 0) continue;
      if (c.mismatched++ == 0) {
        c.x = int(x);
        c.y = y;
        c.expected = e[x] & 0xFFFFFF;
        c.actual = a[x] & 0xFFFFFF;
      }
    }
  }
  return c;
}

z9::Image DifferencePicture(const z9::Image& expected, const z9::Image& actual) {
  int w = std::max(expected.width, actual.width), h = std::max(expected.height, actual.height);
  // Starts all magenta, so pixels that differ or lie outside either picture are simply left alone;
  // equal ones become grey, at most 765 / 12 = 63.
  z9::Image diff(w, h, 0xFF00FF);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      if (x >= expected.width || y >= expected.height || x >= actual.width || y >= actual.height)
        continue;
      uint32_t e = expected.at(x, y) & 0xFFFFFF;
      if (e != (actual.at(x, y) & 0xFFFFFF)) continue;
      // A quarter of the brightness, in grey.
      uint32_t grey = (((e >> 16) & 0xFF) + ((e >> 8) & 0xFF) + (e & 0xFF)) / 12;
      diff.at(x, y) = grey << 16 | grey << 8 | grey;
    }
  }
  return diff;
}

bool WriteComparisonPngs(const std::string& prefix, const z9::Image& expected,
                         const z9::Image& actual, std::string* error) {
  // Stops at the first failed write, leaving the files already written in place.
  return z9::WritePng(expected, prefix + "-expected.png", error) &&
         z9::WritePng(actual, prefix + "-actual.png", error) &&
         z9::WritePng(DifferencePicture(expected, actual), prefix + "-diff.png", error);
}

}  // namespace z9::frontend
