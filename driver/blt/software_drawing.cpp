// The drawing entry points hand every call to the engine's software
// routines, presenting the driver's surfaces as bitmaps the engine can
// draw on. The engine synchronises with the driver through DrvSynchronize
// before it touches video memory.
#include "blt/present.h"
#include "core/entry_points.h"

namespace {

// Target and source presented together: when both need a scratch bitmap the
// source takes MemorySurface and the target MemorySurface2.
struct Presented {
  SURFOBJ* target;
  SURFOBJ* source;
};

Presented PresentPair(SURFOBJ* target, SURFOBJ* source) {
  PDEV* targetPdev = PdevOfSurface(target);
  PDEV* sourcePdev = PdevOfSurface(source);
  SURFOBJ* sourceScratch = sourcePdev ? sourcePdev->MemorySurface : nullptr;
  SURFOBJ* targetScratch = nullptr;
  if (targetPdev) {
    bool sourceUsesScratch = source && InVideoMemory(source) && sourcePdev == targetPdev;
    targetScratch = sourceUsesScratch ? targetPdev->MemorySurface2 : targetPdev->MemorySurface;
  }
  return {PresentSurface(target, targetScratch), PresentSurface(source, sourceScratch)};
}

SURFOBJ* PresentTarget(SURFOBJ* target) {
  PDEV* pdev = PdevOfSurface(target);
  return PresentSurface(target, pdev ? pdev->MemorySurface : nullptr);
}

}  // namespace

extern "C" BOOL DrvBitBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco,
                          XLATEOBJ* pxlo, RECTL* prclTrg, POINTL* pptlSrc, POINTL* pptlMask,
                          BRUSHOBJ* pbo, POINTL* pptlBrush, ROP4 rop4) {
  Presented p = PresentPair(psoTrg, psoSrc);
  return EngBitBlt(p.target, p.source, psoMask, pco, pxlo, prclTrg, pptlSrc, pptlMask, pbo,
                   pptlBrush, rop4);
}

extern "C" BOOL DrvCopyBits(SURFOBJ* psoDst, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo,
                            RECTL* prclDst, POINTL* pptlSrc) {
  Presented p = PresentPair(psoDst, psoSrc);
  return EngCopyBits(p.target, p.source, pco, pxlo, prclDst, pptlSrc);
}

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

extern "C" BOOL DrvRealizeBrush(BRUSHOBJ*, SURFOBJ*, SURFOBJ*, SURFOBJ*, XLATEOBJ*, ULONG) {
  // Without a realisation the engine draws with the brush itself.
  return FALSE;
}

extern "C" ULONG DrvDitherColor(DHPDEV, ULONG, ULONG, ULONG*) {
  // The engine uses the nearest solid colour.
  return DCR_SOLID;
}
