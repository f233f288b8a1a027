// The opaque background of a string: solid rectangles in TextBackColor.
#include "engine/cmdbuf.h"
#include "lines/command_words.h"
#include "text/text.h"

namespace {

constexpr ULONG kClipBatch = 50;

struct ClipBatch {
  ULONG c;
  RECTL rects[kClipBatch];
};

bool Intersect(const RECTL& a, const RECTL& b, RECTL* out) {
  out->left = a.left > b.left ? a.left : b.left;
  out->top = a.top > b.top ? a.top : b.top;
  out->right = a.right < b.right ? a.right : b.right;
  out->bottom = a.bottom < b.bottom ? a.bottom : b.bottom;
  return out->left < out->right && out->top < out->bottom;
}

}  // namespace

void TextOpaqueRect(PDEV* pdev, const RECTL& r) {
  // A rectangle command without a rectangle would be malformed: an empty
  // rectangle sends nothing.
  if (r.right <= r.left || r.bottom <= r.top) return;
  ULONG* p = ReserveCommand(pdev, 6);
  const ULONG header = GE_OP_RECT | GE_XINC | GE_YINC | 0xCC << GE_ROP_SHIFT | GE_COLOR_WORDS;
  if (pdev->TextDstBase == 0) {
    *p++ = header;
  } else if (pdev->TextDstSent) {
    *p++ = header | GE_DST_SECONDARY;
  } else {
    pdev->TextDstSent = 1;
    *p++ = header | GE_DST_SECONDARY_NEW;
    *p++ = pdev->TextDstBase;
    *p++ = pdev->TextDstDescriptor;
  }
  *p++ = pdev->TextBackColor;
  *p++ = PackPoint(r.left, r.top);
  *p++ = PackSize(r.right - r.left, r.bottom - r.top);
  CommitCommand(pdev, p);
  KickCommandBuffer(pdev);
}

void TextOpaqueRectClipped(PDEV* pdev, ULONG count, const RECTL* rects, CLIPOBJ* pco) {
  if (count == 0) return;
  RECTL cut;
  if (pco->iDComplexity == DC_RECT) {
    if (Intersect(rects[0], pco->rclBounds, &cut)) TextOpaqueRect(pdev, cut);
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
        if (Intersect(clip, rects[k], &cut)) TextOpaqueRect(pdev, cut);
    }
  } while (more);
}
