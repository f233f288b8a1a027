/*
 * Wraps a region as the clip object a driver sees and hands out its rectangles in the order the
 * driver asks for. The constructor classifies the clip against the bounds of the operation; Start
 * then fills the pending list, and CLIPOBJ_bEnum copies it out in batches, with next marking the
 * position. CLIPOBJ_cEnumStart restarts that enumeration and drops whatever was left of the
 * previous one.
 */
#include "engine/clip.h"

#include <algorithm>
#include <cstring>

#include "engine/ledger.h"
#include "engine/objects/registry.h"

namespace z9::eng {
namespace {

constexpr ULONG kClipMagic = 0x5A39434C;

ObjectRegistry<ClipObject>& Clips() {
  static auto* registry = new ObjectRegistry<ClipObject>;
  return *registry;
}

}  // namespace

// With a region of (0, 0, 100, 100), an operation at (10, 10, 20, 20) is fully covered and
// DC_TRIVIAL, while one at (90, 0, 110, 10) is cut to (90, 0, 100, 10) and DC_RECT. An empty
// operation skips the trivial case and ends as DC_RECT.
ClipObject::ClipObject(const Region& clip, std::optional<RECTL> operationBounds)
    : co{}, magic(kClipMagic), region(clip), operation(operationBounds), next(0) {
  co.iMode = TC_RECTANGLES;
  if (operation && !RectEmpty(*operation) && region.Covers(*operation)) {
    co.iDComplexity = DC_TRIVIAL;
    co.iFComplexity = FC_RECT;
    co.rclBounds = *operation;
  } else if (Region relevant = operation ? region.Intersect(*operation) : region;
             relevant.size() <= 1) {
    co.iDComplexity = DC_RECT;
    co.iFComplexity = FC_RECT;
    co.rclBounds = relevant.bounds();
  } else {
    co.iDComplexity = DC_COMPLEX;
    co.iFComplexity = relevant.size() <= 4 ? FC_RECT4 : FC_COMPLEX;
    co.rclBounds = relevant.bounds();
  }
  Clips().Add(this);
  // Needs rclBounds, so it comes after the classification. It also leaves a list ready for a
  // driver that enumerates without starting first.
  Start(ClipScope::Bounds, CD_RIGHTDOWN);
}

// The object is built directly in the caller's storage, so the address the constructor registered
// remains the right one.
ClipObject ClipObject::Trivial(const RECTL& operationBounds) {
  return ClipObject(Region(operationBounds), operationBounds);
}

ClipObject::~ClipObject() {
  Clips().Remove(this);
  magic = 0;
}

ULONG ClipObject::Start(ClipScope scope, ULONG direction) {
  pending.clear();
  next = 0;
  if (region.size() <= 1) {
    // One rectangle or none: every direction gives the same list.
    RECTL r = region.empty() ? RECTL{0, 0, 0, 0} : region.rects()[0];
    if (scope == ClipScope::Bounds) r = IntersectRects(r, co.rclBounds);
    if (!RectEmpty(r)) pending.push_back(r);
    return static_cast<ULONG>(pending.size());
  }
  Region source;
  switch (scope) {
    case ClipScope::Bounds: source = region.Intersect(co.rclBounds); break;
    case ClipScope::Whole: source = region; break;
  }
  const std::vector<RECTL>& rects = source.rects();
  // Bands in top-to-bottom order, each [first, last) in rects.
  std::vector<std::pair<size_t, size_t>> bands;
  // Relies on the region's order: rectangles of one band share a top, stand next to each other and
  // run left to right.
  for (size_t i = 0; i < rects.size();) {
    size_t j = i;
    while (j < rects.size() && rects[j].top == rects[i].top) ++j;
    bands.push_back({i, j});
    i = j;
  }
  const bool upwards = direction == CD_RIGHTUP || direction == CD_LEFTUP;
  const bool leftwards = direction == CD_LEFTDOWN || direction == CD_LEFTUP;
  // With A and B in the top band and C below, CD_LEFTUP reverses the bands here and the columns in
  // the loop, giving C, B, A.
  if (upwards) std::reverse(bands.begin(), bands.end());
  pending.clear();
  for (const auto& [first, last] : bands) {
    if (leftwards) {
      for (size_t k = last; k > first; --k) pending.push_back(rects[k - 1]);
    } else {
      pending.insert(pending.end(), rects.begin() + first, rects.begin() + last);
    }
  }
  next = 0;
  return static_cast<ULONG>(pending.size());
}

ClipObject* ClipFromObject(CLIPOBJ* pco) {
  if (!pco || !Clips().Contains(pco)) return nullptr;
  return reinterpret_cast<ClipObject*>(pco);
}

}  // namespace z9::eng

using namespace z9::eng;

extern "C" ULONG CLIPOBJ_cEnumStart(CLIPOBJ* pco, BOOL bAll, ULONG iType, ULONG iDirection,
                                    ULONG cLimit) {
  ClipObject* clip = ClipFromObject(pco);
  if (!clip) {
    if (pco) CountUnknownHandle();
    return 0;
  }
  if (iType != CT_RECTANGLES) {
    clip->pending.clear();
    clip->next = 0;
    return 0;
  }
  ULONG count = clip->Start(bAll ? ClipScope::Whole : ClipScope::Bounds, iDirection);
  // Too many rectangles for cLimit changes just the return value; the list is still ready to
  // enumerate.
  return count > cLimit ? 0xFFFFFFFF : count;
}

extern "C" BOOL CLIPOBJ_bEnum(CLIPOBJ* pco, ULONG cj, ULONG* pul) {
  ClipObject* clip = ClipFromObject(pco);
  if (!clip) {
    if (pco) CountUnknownHandle();
    return FALSE;
  }
  if (!pul || cj < sizeof(ULONG)) return FALSE;
  // The count takes the first ULONG of the buffer: 68 bytes leave room for (68 - 4) / 16 = 4
  // rectangles. Five pending ones arrive as 4 with TRUE, then 1 with FALSE.
  const ULONG capacity = (cj - sizeof(ULONG)) / sizeof(RECTL);
  if (capacity == 0) {
    *pul = 0;
    return FALSE;
  }
  const size_t remaining = clip->pending.size() - clip->next;
  const ULONG n = static_cast<ULONG>(std::min<size_t>(capacity, remaining));
  if (n) std::memcpy(pul + 1, clip->pending.data() + clip->next, n * sizeof(RECTL));
  *pul = n;
  clip->next += n;
  // FALSE means that nothing is left after this batch, which may itself hold rectangles the caller
  // has to draw.
  return clip->next < clip->pending.size() ? TRUE : FALSE;
}
