// Copies between and within bitmaps in video memory.
#include "blt/blt.h"

ULONG CopyClipOrder(const RECTL* prclTrg, const POINTL* pptlSrc) {
  const bool up = pptlSrc->y < prclTrg->top, left = pptlSrc->x < prclTrg->left;
  if (up && left) return CD_LEFTUP;
  if (up) return CD_RIGHTUP;
  if (left) return CD_LEFTDOWN;
  return CD_RIGHTDOWN;
}

namespace {

BOOL CopyFromVideoMemory(PDEV* pdev, ULONG dirFlags, const RECTL* rects, const POINTL* pptlSrc,
                         SURFOBJ* psoSrc, ULONG rop3, XLATEOBJ* pxlo, ULONG count,
                         const RECTL* prclTrg) {
  // A palette translation in an 8-bpp mode would have to be applied.
  if (pxlo && (pxlo->flXlate & XO_TABLE) && pdev->BytesPerPixel == 1 && psoSrc &&
      psoSrc->iBitmapFormat == BMF_8BPP)
    return FALSE;
  CommandSetup setup;
  if (pdev->SrcBase == pdev->DstBase) {
    // Within one bitmap the walk must respect the overlap: a caller that
    // passed no rectangle operation gets the direction worked out here.
    if ((dirFlags & ~(GE_XINC | GE_YINC)) != GE_OP_RECT) dirFlags = CopyDirection(prclTrg, pptlSrc);
    SetupStart(&setup, dirFlags | GeRop(rop3));
    if (pdev->DstBase == 0) {
      setup.Words[0] |= GE_SRC_GLOBAL;
    } else {
      setup.Words[0] |= GE_SRC_PRIMARY;
      SetupDestination(&setup, GE_DST_PRIMARY_NEW, pdev->DstBase, pdev->DstDescriptor);
    }
  } else {
    // Different bitmaps cannot overlap: always left to right, top to bottom,
    // whatever direction the caller passed (the bits are ORed, never added).
    dirFlags = GE_OP_RECT_FORWARD;
    SetupStart(&setup, dirFlags | GeRop(rop3));
    if (pdev->SrcBase != 0)
      SetupSourceSecondary(&setup, pdev->SrcBase, pdev->SrcDescriptor);
    else
      setup.Words[0] |= GE_SRC_GLOBAL;
    SetupCurrentDestination(&setup, pdev);
  }
  const bool xinc = (dirFlags & GE_XINC) != 0, yinc = (dirFlags & GE_YINC) != 0;
  const LONG dx = pptlSrc->x - prclTrg->left, dy = pptlSrc->y - prclTrg->top;
  for (ULONG i = 0; i < count; ++i) {
    const RECTL& r = rects[i];
    const LONG w = r.right - r.left, h = r.bottom - r.top;
    const LONG x = xinc ? r.left : r.right - 1;
    const LONG y = yinc ? r.top : r.bottom - 1;
    ULONG* p = BeginCommand(pdev, setup, 8);
    *p++ = GePoint(x + dx, y + dy);
    *p++ = GePoint(x, y);
    *p++ = GeSize(w, h);
    EndCommand(pdev, p);
  }
  return TRUE;
}

}  // namespace

BOOL BitBltRects(PDEV* pdev, ULONG dirFlags, ULONG srcKind, const RECTL* rects,
                 const POINTL* pptlSrc, SURFOBJ* psoSrc, ULONG rop3, XLATEOBJ* pxlo, ULONG count,
                 const RECTL* prclTrg) {
  if (pdev->SrcDescriptor != 0)
    return CopyFromVideoMemory(pdev, dirFlags, rects, pptlSrc, psoSrc, rop3, pxlo, count, prclTrg);
  return HostBitBltRects(pdev, srcKind, rects, pptlSrc, psoSrc, rop3, pxlo, count, prclTrg);
}
