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

extern "C" BOOL DrvRealizeBrush(BRUSHOBJ*, SURFOBJ*, SURFOBJ*, SURFOBJ*, XLATEOBJ*, ULONG) {
  // Without a realisation the engine draws with the brush itself.
  return FALSE;
}

extern "C" ULONG DrvDitherColor(DHPDEV, ULONG, ULONG, ULONG*) {
  // The engine uses the nearest solid colour.
  return DCR_SOLID;
}
