// DrvPaint becomes a block transfer; DrvStretchBlt is always drawn by the
// engine on host-visible bitmaps.
#include "blt/commands.h"
#include "blt/present.h"
#include "core/entry_points.h"
#include "heap/device_bitmap.h"

extern "C" BOOL DrvPaint(SURFOBJ* pso, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg, MIX mix) {
  if (!pso) return FALSE;
  // The foreground mix is taken modulo 16; the background mix must be one
  // of the table's (1 to 16): any other value goes to the engine rather
  // than reading past the table.
  const ULONG background = (mix >> 8) & 0xFF;
  if (background < 1 || background > 16) {
    PDEV* pdev = PdevOfSurface(pso);
    return EngPaint(PresentSurface(pso, pdev ? pdev->MemorySurface : nullptr), pco, pbo,
                    pptlBrushOrg, mix);
  }
  const ROP4 rop4 = (MixPaintRop4[background] & 0xFF00) | (MixPaintRop4[mix & 0xF] & 0x00FF);
  // The clip object's bounds are the target; the clip does the rest.
  RECTL bounds = pco ? pco->rclBounds : RECTL{0, 0, pso->sizlBitmap.cx, pso->sizlBitmap.cy};
  return DrvBitBlt(pso, nullptr, nullptr, pco, nullptr, &bounds, nullptr, nullptr, pbo,
                   pptlBrushOrg, rop4);
}

extern "C" BOOL DrvStretchBlt(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco,
                              XLATEOBJ* pxlo, COLORADJUSTMENT* pca, POINTL* pptlHTOrg,
                              RECTL* prclDest, RECTL* prclSrc, POINTL* pptlMask, ULONG iMode) {
  if (psoSrc && psoSrc->iType == STYPE_DEVBITMAP) {
    DeviceSurface* record = RecordOf(psoSrc);
    if (record->Location == SurfaceLocation::VideoMemory &&
        !MoveBitmapToDib(record->Pdev, record->Node()))
      return FALSE;
    psoSrc = record->Dib();
  }
  DeviceSurface* target = RecordOf(psoDest);
  if (target && target->Location == SurfaceLocation::SystemMemory) psoDest = target->Dib();
  return EngStretchBlt(psoDest, psoSrc, psoMask, pco, pxlo, pca, pptlHTOrg, prclDest, prclSrc,
                       pptlMask, iMode);
}
