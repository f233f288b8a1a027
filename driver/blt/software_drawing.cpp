// Text, lines and paths are handed to the engine's software routines,
// presenting the driver's surfaces as bitmaps the engine can draw on.
// The engine synchronises with the driver through DrvSynchronize
// before it touches video memory.
#include "blt/present.h"
#include "core/entry_points.h"

namespace {

SURFOBJ* PresentTarget(SURFOBJ* target) {
  PDEV* pdev = PdevOfSurface(target);
  return PresentSurface(target, pdev ? pdev->MemorySurface : nullptr);
}

}  // namespace

extern "C" BOOL DrvTextOut(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco,
                           RECTL* prclExtra, RECTL* prclOpaque, BRUSHOBJ* pboFore,
                           BRUSHOBJ* pboOpaque, POINTL* pptlOrg, MIX mix) {
  return EngTextOut(PresentTarget(pso), pstro, pfo, pco, prclExtra, prclOpaque, pboFore, pboOpaque,
                    pptlOrg, mix);
}

extern "C" BOOL DrvStrokePath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo,
                              BRUSHOBJ* pbo, POINTL* pptlBrushOrg, LINEATTRS* plineattrs, MIX mix) {
  return EngStrokePath(PresentTarget(pso), ppo, pco, pxo, pbo, pptlBrushOrg, plineattrs, mix);
}

extern "C" BOOL DrvFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, BRUSHOBJ* pbo,
                            POINTL* pptlBrushOrg, MIX mix, FLONG flOptions) {
  return EngFillPath(PresentTarget(pso), ppo, pco, pbo, pptlBrushOrg, mix, flOptions);
}

extern "C" BOOL DrvLineTo(SURFOBJ* pso, CLIPOBJ* pco, BRUSHOBJ* pbo, LONG x1, LONG y1, LONG x2,
                          LONG y2, RECTL* prclBounds, MIX mix) {
  return EngLineTo(PresentTarget(pso), pco, pbo, x1, y1, x2, y2, prclBounds, mix);
}
