// Cosmetic lines by the grid-intersection rule. Pixel (X, Y) owns the open
// diamond |u - 16X| + |v - 16Y| < 8 around its centre (28.4 units), its
// bottom corner, and its right corner (its left corner instead on lines of
// slope exactly +1); on lines of slope +-1 it also owns the diamond edge
// between two corners it owns. A segment from A to B lights a pixel when it
// meets the pixel's region and B does not lie in it.
//
// The arithmetic holds over the whole 28.4 range: end points 2^32 apart
// give products of 66 bits, which are formed exactly.
#pragma once

#include <vector>

#include "ddi/winddi.h"

namespace z9::render {

struct LineSegment {
  enum class Slope { kOther, kPlusOne, kMinusOne };
  long long ua, va, ub, vb, du, dv;
  Slope slope;
};

// The pixels a segment lights, one at a time in the order the segment runs,
// in memory independent of its length. With a window, only the pixels in
// the window's columns (rows for y-major lines) are looked for, so that
// long lines far outside a clip cost nothing.
class LineWalk {
 public:
  LineWalk(POINTFIX a, POINTFIX b, const RECTL* window = nullptr);
  // The next pixel; false after the last.
  bool Next(POINTL* pixel);

 private:
  void StartStep();
  template <bool kWide>
  bool Walk(POINTL* pixel);

  LineSegment s_;
  bool yMajor_ = false;
  bool wide_ = false;  // products need more than 64 bits
  long long ma_ = 0, na_ = 0, dm_ = 0, dn_ = 0, lo_ = 0, hi_ = -1;
  int step_ = 1, minorStep_ = 1;
  long long k_ = 0;  // major steps taken
  int j_ = 5;        // next candidate of the current step (5: none left)
  long long M_ = 0, base_ = 0;
};

// All the pixels of the segment (see LineWalk).
std::vector<POINTL> LinePixels(POINTFIX a, POINTFIX b, const RECTL* window = nullptr);

// Whether the segment's major axis is y (its y extent exceeds its x extent).
inline bool IsYMajor(POINTFIX a, POINTFIX b) {
  const long long du = (long long)b.x - a.x, dv = (long long)b.y - a.y;
  return (dv < 0 ? -dv : dv) > (du < 0 ? -du : du);
}

}  // namespace z9::render
