// Cosmetic lines by the grid-intersection rule. Pixel (X, Y) owns the open
// diamond |u - 16X| + |v - 16Y| < 8 around its centre (28.4 units), its
// bottom corner, and its right corner (its left corner instead on lines of
// slope exactly +1); on lines of slope +-1 it also owns the diamond edge
// between two corners it owns. A segment from A to B lights a pixel when it
// meets the pixel's region and B does not lie in it.
#pragma once

#include <vector>

#include "ddi/winddi.h"

namespace z9::render {

// The pixels the segment lights, in the order the segment runs. With a
// window, only the pixels in the window's columns (rows for y-major lines)
// are looked for, so that long lines far outside a clip cost nothing.
std::vector<POINTL> LinePixels(POINTFIX a, POINTFIX b, const RECTL* window = nullptr);

// Whether the segment's major axis is y (its y extent exceeds its x extent).
inline bool IsYMajor(POINTFIX a, POINTFIX b) {
  LONG du = b.x - a.x, dv = b.y - a.y;
  return (dv < 0 ? -dv : dv) > (du < 0 ? -du : du);
}

}  // namespace z9::render
