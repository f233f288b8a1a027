// The opaque background of a string: solid rectangles in TextBackColor.
#include "blt/blt.h"
#include "text/text.h"

namespace {

}  // namespace

void TextOpaqueRect(PDEV* pdev, const RECTL& r) {
  // A rectangle command without a rectangle would be malformed: an empty
  // rectangle sends nothing.
  if (r.right <= r.left || r.bottom <= r.top) return;
  CommandSetup setup;
  SetupStart(&setup, GE_OP_RECT_FORWARD | GeRop(0xCC));
  AddTextDestination(pdev, &setup);
  SetupColor(&setup, pdev->TextBackColor);
  ULONG* p = BeginCommand(pdev, setup, 6);
  *p++ = GePoint(r.left, r.top);
  *p++ = GeSize(r.right - r.left, r.bottom - r.top);
  EndCommand(pdev, p);
}

void TextOpaqueRectClipped(PDEV* pdev, ULONG count, const RECTL* rects, CLIPOBJ* pco) {
  if (count == 0) return;
  RECTL cut;
  if (pco->iDComplexity == DC_RECT) {
    if (IntersectRect(&rects[0], &pco->rclBounds, &cut)) TextOpaqueRect(pdev, cut);
    return;
  }
  const LONG top = rects[0].top, bottom = rects[count - 1].bottom;
  CLIPOBJ_cEnumStart(pco, FALSE, CT_RECTANGLES, CD_RIGHTDOWN, 0);
  ClipBatch batch;
  BOOL more;
  do {
    more = CLIPOBJ_bEnum(pco, sizeof(batch), reinterpret_cast<ULONG*>(&batch));
    ULONG c = batch.c < kClipBatch ? batch.c : kClipBatch;
    for (ULONG i = 0; i < c; ++i) {
      const RECTL& clip = batch.rects[i];
      // Top to bottom: nothing after this one can meet the rectangles.
      if (clip.top >= bottom) return;
      if (clip.bottom <= top) continue;
      for (ULONG k = 0; k < count; ++k)
        if (IntersectRect(&clip, &rects[k], &cut)) TextOpaqueRect(pdev, cut);
    }
  } while (more);
}
