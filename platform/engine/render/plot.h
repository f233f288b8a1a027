// Shared pieces of the software routines.
#pragma once

#include <vector>

#include "ddi/winddi.h"
#include "engine/render/brush.h"

namespace z9::render {

// Applies rop3 (pattern = the brush, destination = the pixel) to each pixel
// in order that lies in one of clip; pixels may repeat and then act again.
BOOL PlotPixels(SURFOBJ* pso, const std::vector<POINTL>& pixels, const std::vector<RECTL>& clip,
                const Pattern& brush, const POINTL& brushOrg, ULONG rop3);

// The block transfer over rectangles already clipped to target and source.
BOOL BlitRects(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, const std::vector<RECTL>& rects,
               XLATEOBJ* pxlo, const RECTL& trg, const POINTL* pptlSrc, const POINTL* pptlMask,
               const Pattern* pattern, const POINTL& brushOrg, ROP4 rop4);

// A path's figures as the enumeration delivers them.
struct Figure {
  std::vector<POINTFIX> points;
  bool closed = false;
};
std::vector<Figure> ReadFigures(PATHOBJ* ppo);

// Style units per pixel of the device behind pso, as (x step, y step,
// denominator); 1, 1 and 3 when the surface has no device.
struct StyleSteps {
  LONG x = 1, y = 1, den = 3;
};
StyleSteps StyleStepsOf(SURFOBJ* pso);

}  // namespace z9::render
