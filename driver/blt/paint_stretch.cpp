// DrvPaint becomes a block transfer; DrvStretchBlt is always drawn by the
// engine on host-visible bitmaps.
#include "blt/present.h"
#include "core/entry_points.h"
#include "heap/device_bitmap.h"

namespace {
// ROP4 of each mix, entry 0 standing for 16 (R2_WHITE).
const USHORT kPaintRop4[17] = {0xFFFF, 0x0000, 0x0505, 0x0A0A, 0x0F0F, 0x5050,
                               0x5555, 0x5A5A, 0x5F5F, 0xA0A0, 0xA5A5, 0xAAAA,
                               0xAFAF, 0xF0F0, 0xF5F5, 0xFAFA, 0xFFFF};

// The foreground mix is taken modulo 16; the background mix (1 to 16) as it
// stands. A mix whose halves differ gives a ROP4 whose halves differ.
ROP4 PaintRop4(MIX mix) {
  ULONG background = (mix >> 8) & 0xFF;
  if (background > 16) background &= 0xF;
  return (kPaintRop4[background] & 0xFF00) | (kPaintRop4[mix & 0xF] & 0x00FF);
}
}  // namespace

extern "C" BOOL DrvPaint(SURFOBJ* pso, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg, MIX mix) {
  RECTL bounds = pco ? pco->rclBounds : RECTL{0, 0, pso->sizlBitmap.cx, pso->sizlBitmap.cy};
  return DrvBitBlt(pso, nullptr, nullptr, pco, nullptr, &bounds, nullptr, nullptr, pbo,
                   pptlBrushOrg, PaintRop4(mix));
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
