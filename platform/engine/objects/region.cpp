/*
 * Implements regions as lists of disjoint rectangles, sorted into horizontal bands and from left
 * to right within a band. Union, subtraction and the general intersection go through Combine,
 * which rebuilds that form from scratch; simple intersections and cover tests take shortcuts. Clip
 * enumeration and the equality test depend on this order. Whatever changes rects_ in a finished
 * region must call Finish, which brings the cached bounds up to date.
 */
#include "engine/region.h"

#include <algorithm>

namespace z9::eng {
namespace {

struct Interval {
  LONG left, right;
};

// Merged, sorted x-intervals of the rectangles that cover the band [y0, y1).
// The band's edges are edges of the rectangles, so a rectangle either
// covers it or misses it.
std::vector<Interval> IntervalsAt(const std::vector<RECTL>& rects, LONG y0, LONG y1) {
  std::vector<Interval> in;
  for (const RECTL& r : rects)
    if (r.top <= y0 && r.bottom >= y1) in.push_back({r.left, r.right});
  // Sorting by left edge lets one pass merge everything. Touching intervals join as well: [0, 10)
  // and [10, 20) become [0, 20). The maximum is needed for nesting, where [5, 10) must not shorten
  // [0, 30).
  std::sort(in.begin(), in.end(), [](const Interval& a, const Interval& b) { return a.left < b.left; });
  std::vector<Interval> out;
  for (const Interval& i : in) {
    if (!out.empty() && i.left <= out.back().right)
      out.back().right = std::max(out.back().right, i.right);
    else
      out.push_back(i);
  }
  return out;
}

bool Inside(const std::vector<Interval>& list, LONG x) {
  for (const Interval& i : list)
    if (x >= i.left && x < i.right) return true;
  return false;
}

// Empty rectangles must not enter a region, since emptiness and the one-rectangle shortcuts are
// judged by the length of the list.
std::vector<RECTL> NonEmpty(std::span<const RECTL> rects) {
  std::vector<RECTL> out;
  for (const RECTL& r : rects)
    if (!RectEmpty(r)) out.push_back(r);
  return out;
}

}  // namespace

RECTL IntersectRects(const RECTL& a, const RECTL& b) {
  RECTL r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
          std::min(a.bottom, b.bottom)};
  // Every empty result becomes the same zero rectangle, whatever the inputs were.
  return RectEmpty(r) ? RECTL{0, 0, 0, 0} : r;
}

Region::Region(const RECTL& rect) {
  if (!RectEmpty(rect)) rects_.push_back(rect);
  Finish();
}

Region Region::FromRects(std::span<const RECTL> rects) {
  Region empty;
  Region all;
  // The list may overlap and be unsorted at this point. Combine reads nothing but rects_, and the
  // union with an empty region puts it in order.
  all.rects_ = NonEmpty(rects);
  return Combine(all, empty, Op::Union);
}

// A region of at most one rectangle meets another of at most one in one
// rectangle: the common case of every drawing call, kept free of the band
// arithmetic.
Region Region::Intersect(const RECTL& rect) const {
  if (rects_.size() <= 1) return rects_.empty() ? Region() : Region(IntersectRects(rects_[0], rect));
  return Combine(*this, Region(rect), Op::Intersect);
}
Region Region::Intersect(const Region& other) const {
  if (other.rects_.size() <= 1) return other.rects_.empty() ? Region() : Intersect(other.rects_[0]);
  // Swaps the operands so that the single rectangle becomes the argument; the call then ends in
  // the line above and does not recurse further.
  if (rects_.size() <= 1) return other.Intersect(*this);
  return Combine(*this, other, Op::Intersect);
}
Region Region::Union(const Region& other) const { return Combine(*this, other, Op::Union); }
Region Region::Subtract(const Region& other) const { return Combine(*this, other, Op::Subtract); }

Region Region::Offset(LONG dx, LONG dy) const {
  Region r = *this;
  for (RECTL& rc : r.rects_) {
    rc.left += dx;
    rc.right += dx;
    rc.top += dy;
    rc.bottom += dy;
  }
  // Shifting all rectangles alike keeps their order and bands, so only the bounds need
  // recomputing.
  r.Finish();
  return r;
}

bool Region::Contains(LONG x, LONG y) const {
  for (const RECTL& r : rects_)
    if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) return true;
  return false;
}

bool Region::Covers(const RECTL& rect) const {
  if (RectEmpty(rect)) return true;
  if (rects_.size() <= 1) {
    return !rects_.empty() && rects_[0].left <= rect.left && rects_[0].top <= rect.top &&
           rects_[0].right >= rect.right && rects_[0].bottom >= rect.bottom;
  }
  // The rectangle is covered when nothing of it remains after the region is subtracted. This also
  // handles a rectangle covered by several pieces together.
  return Region(rect).Subtract(*this).empty();
}

// Comparing the lists compares the areas, because Combine gives equal areas the same rectangles:
// columns are joined where they touch, and so are matching bands.
bool Region::operator==(const Region& other) const {
  if (rects_.size() != other.rects_.size()) return false;
  for (size_t i = 0; i < rects_.size(); ++i)
    if (!RectsEqual(rects_[i], other.rects_[i])) return false;
  return true;
}

// Band by band over every horizontal edge of either operand: the columns of
// each band are combined, then touching bands with equal columns merge.
Region Region::Combine(const Region& a, const Region& b, Op op) {
  // Between two neighbouring edges in this list neither operand changes vertically, so one set of
  // columns describes the whole band.
  std::vector<LONG> ys;
  for (const RECTL& r : a.rects_) ys.insert(ys.end(), {r.top, r.bottom});
  for (const RECTL& r : b.rects_) ys.insert(ys.end(), {r.top, r.bottom});
  std::sort(ys.begin(), ys.end());
  ys.erase(std::unique(ys.begin(), ys.end()), ys.end());

  Region out;
  std::vector<Interval> previous;
  size_t previousStart = 0;  // index in out.rects_ of the previous band
  LONG previousBottom = 0;
  bool havePrevious = false;
  for (size_t k = 0; k + 1 < ys.size(); ++k) {
    const LONG y0 = ys[k], y1 = ys[k + 1];
    std::vector<Interval> ia = IntervalsAt(a.rects_, y0, y1);
    std::vector<Interval> ib = IntervalsAt(b.rects_, y0, y1);
    std::vector<LONG> xs;
    for (const Interval& i : ia) xs.insert(xs.end(), {i.left, i.right});
    for (const Interval& i : ib) xs.insert(xs.end(), {i.left, i.right});
    std::sort(xs.begin(), xs.end());
    xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
    std::vector<Interval> band;
    for (size_t j = 0; j + 1 < xs.size(); ++j) {
      // The strip from xs[j] to xs[j + 1] contains no further edge, so testing its left end
      // decides all of it.
      const bool inA = Inside(ia, xs[j]), inB = Inside(ib, xs[j]);
      bool keep = false;
      switch (op) {
        case Op::Union: keep = inA || inB; break;
        case Op::Intersect: keep = inA && inB; break;
        case Op::Subtract: keep = inA && !inB; break;
      }
      if (!keep) continue;
      // Joins kept strips that touch, so an edge inside the result leaves no seam: [0, 10) and
      // [10, 20) give one column.
      if (!band.empty() && band.back().right == xs[j])
        band.back().right = xs[j + 1];
      else
        band.push_back({xs[j], xs[j + 1]});
    }
    if (band.empty()) {
      // A gap ends the run, so bands above and below it stay separate even with equal columns.
      havePrevious = false;
      continue;
    }
    // (0, 0, 10, 10) united with (0, 10, 10, 20) has the column [0, 10) in both bands and becomes
    // (0, 0, 10, 20). Subtracting (10, 10, 20, 20) from (0, 0, 30, 30) gives four rectangles, as
    // the middle band differs from both neighbours.
    const bool same = havePrevious && previousBottom == y0 && previous.size() == band.size() &&
                      std::equal(band.begin(), band.end(), previous.begin(),
                                 [](const Interval& p, const Interval& q) {
                                   return p.left == q.left && p.right == q.right;
                                 });
    if (same) {
      // previousStart stays put while a band grows, so a third matching band extends the same
      // rectangles again.
      for (size_t j = previousStart; j < out.rects_.size(); ++j) out.rects_[j].bottom = y1;
    } else {
      previousStart = out.rects_.size();
      for (const Interval& i : band) out.rects_.push_back(RECTL{i.left, y0, i.right, y1});
      previous = band;
    }
    previousBottom = y1;
    havePrevious = true;
  }
  out.Finish();
  return out;
}

void Region::Finish() {
  // An empty region gets zero bounds; the early return also keeps front() from being called on an
  // empty list.
  if (rects_.empty()) {
    bounds_ = RECTL{0, 0, 0, 0};
    return;
  }
  bounds_ = rects_.front();
  for (const RECTL& r : rects_) {
    bounds_.left = std::min(bounds_.left, r.left);
    bounds_.top = std::min(bounds_.top, r.top);
    bounds_.right = std::max(bounds_.right, r.right);
    bounds_.bottom = std::max(bounds_.bottom, r.bottom);
  }
}

}  // namespace z9::eng
