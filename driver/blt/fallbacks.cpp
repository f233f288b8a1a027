// Handing a block transfer to the engine's software routine.
#include "blt/blt.h"
#include "blt/present.h"

namespace {

// A device bitmap held in system memory is drawn on as its DIB.
SURFOBJ* HostForm(SURFOBJ* pso) {
  DeviceSurface* record = RecordOf(pso);
  return record && record->Location == SurfaceLocation::SystemMemory ? record->Dib() : pso;
}

}  // namespace

BOOL FallBack(Fallback kind, SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco,
              XLATEOBJ* pxlo, RECTL* prclTrg, POINTL* pptlSrc, POINTL* pptlMask, BRUSHOBJ* pbo,
              POINTL* pptlBrush, ROP4 rop4) {
  switch (kind) {
    case Fallback::A:
      break;
    case Fallback::B: {
      DeviceSurface* target = RecordOf(psoTrg);
      psoTrg = PointScratchAt(target->Pdev->MemorySurface, target);
      psoSrc = HostForm(psoSrc);
      break;
    }
    case Fallback::C: {
      DeviceSurface* source = RecordOf(psoSrc);
      DeviceSurface* target = RecordOf(psoTrg);
      psoSrc = PointScratchAt(source->Pdev->MemorySurface, source);
      if (target == source) {
        // One scratch surface as both, so that the engine sees the overlap
        // and copies in the right order.
        psoTrg = psoSrc;
      } else if (target && target->Location == SurfaceLocation::VideoMemory) {
        psoTrg = PointScratchAt(target->Pdev->MemorySurface2, target);
      }
      break;
    }
  }
  return EngBitBlt(psoTrg, psoSrc, psoMask, pco, pxlo, prclTrg, pptlSrc, pptlMask, pbo, pptlBrush,
                   rop4);
}
