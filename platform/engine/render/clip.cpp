/*
 * Reduces a clip object and a bounding rectangle to a plain list of rectangles to draw, empty when
 * nothing is visible. Callers can borrow the list from a thread-local pool; a returned list is
 * emptied but keeps its capacity. The remaining helpers query finished lists.
 */
#include "engine/render/clip.h"

#include <memory>

namespace z9::render {

std::vector<RECTL> ClipRects(CLIPOBJ* pco, const RECTL& bound) {
  std::vector<RECTL> out;
  ClipRectsInto(pco, bound, &out);
  return out;
}

void ClipRectsInto(CLIPOBJ* pco, const RECTL& bound, std::vector<RECTL>* list) {
  std::vector<RECTL>& out = *list;
  out.clear();
  if (IsEmpty(bound)) return;
  RECTL r;
  if (!pco || pco->iDComplexity == DC_TRIVIAL) {
    out.push_back(bound);
    return;
  }
  // Complex clips pass here too, so bounds that miss skip the enumeration.
  if (!Intersect(bound, pco->rclBounds, &r)) return;
  if (pco->iDComplexity == DC_RECT) {
    out.push_back(r);
    return;
  }
  struct {
    ULONG c;
    RECTL arcl[16];
  } batch;
  CLIPOBJ_cEnumStart(pco, TRUE, CT_RECTANGLES, CD_ANY, 0);
  bool more;
  do {
    // Zeroed so that a call that fills in nothing cannot replay the previous batch.
    batch.c = 0;
    more = CLIPOBJ_bEnum(pco, sizeof(batch), reinterpret_cast<ULONG*>(&batch));
    for (ULONG i = 0; i < batch.c && i < 16; ++i) {
      if (Intersect(batch.arcl[i], bound, &r)) out.push_back(r);
    }
  } while (more);
}

namespace {

// Lists kept for reuse by this thread (a few nest at most).
constexpr size_t kKeptLists = 8;
thread_local std::vector<std::unique_ptr<std::vector<RECTL>>> g_spareLists;

}  // namespace

PooledRects::PooledRects() {
  if (g_spareLists.empty()) {
    rects_ = new std::vector<RECTL>;
  } else {
    // Without release(), pop_back would delete the list just taken.
    rects_ = g_spareLists.back().release();
    g_spareLists.pop_back();
  }
}

PooledRects::~PooledRects() {
  rects_->clear();
  if (g_spareLists.size() < kKeptLists) {
    g_spareLists.emplace_back(rects_);
  } else {
    delete rects_;
  }
}

RECTL BoundingBox(const std::vector<RECTL>& rects) {
  if (rects.empty()) return RECTL{0, 0, 0, 0};
  // Starting from zeros would pull in the origin; {5, 5, 9, 9} and {20, 2, 30, 4} give {5, 2, 30,
  // 9}.
  RECTL b = rects[0];
  for (const RECTL& r : rects) {
    if (r.left < b.left) b.left = r.left;
    if (r.top < b.top) b.top = r.top;
    if (r.right > b.right) b.right = r.right;
    if (r.bottom > b.bottom) b.bottom = r.bottom;
  }
  return b;
}

bool Contains(const std::vector<RECTL>& rects, LONG x, LONG y) {
  for (const RECTL& r : rects) {
    if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) return true;
  }
  return false;
}

}  // namespace z9::render
