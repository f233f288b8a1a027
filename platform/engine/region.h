// A region of the plane as non-overlapping rectangles (right and bottom
// exclusive) in bands: rectangles are sorted by top, then by left; all
// rectangles of a band share top and bottom; bands do not overlap and
// touching bands with the same columns are merged. Two regions covering the
// same pixels therefore have the same rectangles.
#pragma once

#include <span>
#include <vector>

#include "ddi/types.h"

namespace z9::eng {

inline bool RectEmpty(const RECTL& r) { return r.left >= r.right || r.top >= r.bottom; }
// The intersection; an empty result is {0, 0, 0, 0}.
RECTL IntersectRects(const RECTL& a, const RECTL& b);
inline bool RectsEqual(const RECTL& a, const RECTL& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

class Region {
 public:
  Region() = default;
  explicit Region(const RECTL& rect);
  // The union of any rectangles (they may overlap; empty ones are ignored).
  static Region FromRects(std::span<const RECTL> rects);

  Region Intersect(const RECTL& rect) const;
  Region Intersect(const Region& other) const;
  Region Union(const Region& other) const;
  Region Subtract(const Region& other) const;
  Region Offset(LONG dx, LONG dy) const;

  bool empty() const { return rects_.empty(); }
  size_t size() const { return rects_.size(); }
  const std::vector<RECTL>& rects() const { return rects_; }
  // Bounding rectangle; {0, 0, 0, 0} when empty.
  RECTL bounds() const { return bounds_; }
  bool Contains(LONG x, LONG y) const;
  // True when the region covers every pixel of rect.
  bool Covers(const RECTL& rect) const;
  bool operator==(const Region& other) const;

 private:
  enum class Op { Union, Intersect, Subtract };
  static Region Combine(const Region& a, const Region& b, Op op);
  void Finish();
  std::vector<RECTL> rects_;
  RECTL bounds_{0, 0, 0, 0};
};

}  // namespace z9::eng
