// Rectangles of a clip object, as the software routines draw them.
#pragma once

#include <vector>

#include "ddi/winddi.h"

namespace z9::render {

inline bool IsEmpty(const RECTL& r) { return r.left >= r.right || r.top >= r.bottom; }

// The intersection of a and b; false (out unspecified) when it is empty.
inline bool Intersect(const RECTL& a, const RECTL& b, RECTL* out) {
  RECTL r{a.left > b.left ? a.left : b.left, a.top > b.top ? a.top : b.top,
          a.right < b.right ? a.right : b.right, a.bottom < b.bottom ? a.bottom : b.bottom};
  *out = r;
  return !IsEmpty(r);
}

// The parts of bound that pco lets through: bound itself without a clip
// object or with DC_TRIVIAL, its intersection with rclBounds for DC_RECT,
// and its intersection with every enumerated rectangle for DC_COMPLEX.
std::vector<RECTL> ClipRects(CLIPOBJ* pco, const RECTL& bound);

// The smallest rectangle holding all of rects (empty when there are none).
RECTL BoundingBox(const std::vector<RECTL>& rects);

// Whether (x, y) lies in one of rects.
bool Contains(const std::vector<RECTL>& rects, LONG x, LONG y);

}  // namespace z9::render
