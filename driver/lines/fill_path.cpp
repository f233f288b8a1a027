#include "blt/present.h"
#include "core/entry_points.h"

extern "C" BOOL DrvFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, BRUSHOBJ* pbo,
                            POINTL* pptlBrushOrg, MIX mix, FLONG flOptions) {
  PDEV* pdev = PdevOfSurface(pso);
  return EngFillPath(PresentSurface(pso, pdev ? pdev->MemorySurface : nullptr), ppo, pco, pbo, pptlBrushOrg, mix, flOptions);
}
