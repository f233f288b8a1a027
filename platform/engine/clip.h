// CLIPOBJ as the engine builds it for one drawing call: a clip region,
// reduced against the bounds of the drawing operation, with the rectangle
// enumeration of CLIPOBJ_cEnumStart / CLIPOBJ_bEnum.
//
// Complexity: DC_TRIVIAL when the region covers the whole operation (the
// driver need not clip), DC_RECT when one rectangle of the region meets the
// operation (rclBounds is that rectangle cut to the operation), DC_COMPLEX
// otherwise (rclBounds bounds the part of the region that meets the
// operation). Without operation bounds the whole region counts.
//
// Enumeration: with bAll FALSE only the rectangles that meet rclBounds are
// enumerated, each cut to rclBounds; with bAll TRUE every rectangle of the
// region, uncut. CD_RIGHTDOWN and CD_ANY give bands top to bottom, left to
// right within a band; CD_LEFTDOWN right to left, top to bottom;
// CD_RIGHTUP left to right, bottom to top; CD_LEFTUP right to left, bottom
// to top. Without a CLIPOBJ_cEnumStart the enumeration is bAll FALSE,
// CD_RIGHTDOWN. A DC_TRIVIAL clip enumerates the operation bounds (or the
// region) like any other.
#pragma once

#include <optional>
#include <vector>

#include "ddi/winddi.h"
#include "engine/region.h"

namespace z9::eng {

// What an enumeration covers: the rectangles that meet rclBounds, cut to it
// (bAll FALSE), or the whole region (bAll TRUE).
enum class ClipScope { Bounds, Whole };

struct ClipObject {
  CLIPOBJ co;  // first member: a CLIPOBJ* is a ClipObject*
  ULONG magic;
  Region region;
  std::optional<RECTL> operation;  // bounds of the drawing call, when known
  // Enumeration state.
  std::vector<RECTL> pending;  // rectangles of the current enumeration, in order
  size_t next;

  explicit ClipObject(const Region& clip, std::optional<RECTL> operationBounds = std::nullopt);
  // A DC_TRIVIAL clip over the operation (no clipping).
  static ClipObject Trivial(const RECTL& operationBounds);
  ~ClipObject();
  ClipObject(const ClipObject&) = delete;
  ClipObject& operator=(const ClipObject&) = delete;

  CLIPOBJ* get() { return &co; }
  // Restarts the enumeration as CLIPOBJ_cEnumStart does; returns the count.
  ULONG Start(ClipScope scope, ULONG direction);
};

// The engine record behind a CLIPOBJ it made, or null.
ClipObject* ClipFromObject(CLIPOBJ* pco);

}  // namespace z9::eng
