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
// The same into *out (cleared first).
void ClipRectsInto(CLIPOBJ* pco, const RECTL& bound, std::vector<RECTL>* out);

// A rectangle list from a per-thread pool, handed back when it goes out of
// scope, so that a call allocates nothing once the pool is warm. Calls nest
// (a device bitmap's DrvCopyBits may come back to the engine): each takes
// its own list.
class PooledRects {
 public:
  PooledRects();
  ~PooledRects();
  PooledRects(const PooledRects&) = delete;
  PooledRects& operator=(const PooledRects&) = delete;
  std::vector<RECTL>& get() { return *rects_; }

 private:
  std::vector<RECTL>* rects_;
};

// The smallest rectangle holding all of rects (empty when there are none).
RECTL BoundingBox(const std::vector<RECTL>& rects);

// Whether (x, y) lies in one of rects.
bool Contains(const std::vector<RECTL>& rects, LONG x, LONG y);

}  // namespace z9::render
