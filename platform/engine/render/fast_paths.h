// Fast paths of the block transfer over the general evaluator: rows of
// pixels of whole bytes (8, 16, 24 and 32 bpp) done a word at a time. A ROP
// works on every bit alike, so a word holding several pixels, or parts of
// them, takes the same ROP as each pixel would. The general evaluator in
// BlitRects stays the path for everything the table does not take: masks,
// hatches with two ROPs, colour translation, sub-byte formats.
#pragma once

#include <vector>

#include "ddi/winddi.h"
#include "engine/render/brush.h"

namespace z9::render {

// One block transfer as the fast paths see it: a single ROP3, rects
// already clipped to target and source, source of the target's format taken
// word for word.
struct FastBlit {
  SURFOBJ* target = nullptr;
  SURFOBJ* source = nullptr;  // null when the ROP reads no source
  const std::vector<RECTL>* rects = nullptr;
  RECTL box{};      // bounding box of rects
  LONG dx = 0, dy = 0;  // target pixel (x, y) takes source pixel (x + dx, y + dy)
  const Pattern* pattern = nullptr;  // null when the ROP reads no pattern
  POINTL brushOrg{0, 0};
  ULONG rop3 = 0;
};

enum class FastResult { kDeclined, kDrawn, kFailed };

// Draws the call with the first fast path of the table that takes it;
// kDeclined leaves everything untouched for the general evaluator.
FastResult TryFastBlit(const FastBlit& call);

// Whether the software routines use the fast paths (on by default); off,
// every call goes through the general evaluator. For tests that compare
// the two.
void SetFastPathsEnabled(bool enabled);
bool FastPathsEnabled();
// How many calls a fast path has drawn in this process.
size_t FastPathsTaken();

}  // namespace z9::render
