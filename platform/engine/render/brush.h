// A brush as the software routines apply it: one colour, or a pattern of
// target pixel words repeated from the brush origin.
#pragma once

#include <vector>

#include "ddi/winddi.h"

namespace z9::render {

struct Pattern {
  bool solid = true;
  ULONG color = 0;  // solid brushes
  LONG cx = 0, cy = 0;
  std::vector<ULONG> words;  // cx * cy target pixel words, top row first
  // For a 1-bpp pattern (a hatch): 1 where the pattern bit is 1, the
  // brush's foreground; empty for other brushes.
  std::vector<BYTE> foreground;

  size_t Index(LONG x, LONG y, const POINTL& org) const {
    LONG px = (x - org.x) % cx, py = (y - org.y) % cy;
    if (px < 0) px += cx;
    if (py < 0) py += cy;
    return size_t(py) * cx + px;
  }

  // The brush word at surface pixel (x, y) for brush origin org.
  ULONG At(LONG x, LONG y, const POINTL& org) const {
    return solid ? color : words[Index(x, y, org)];
  }
};

// The brush in the target's format; false when pbo is null or its pattern
// cannot be had.
bool LoadPattern(BRUSHOBJ* pbo, SURFOBJ* target, Pattern* out);

}  // namespace z9::render
