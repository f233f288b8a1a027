// Solid rectangle fills for the path filler.
#include "blt/blt.h"
#include "engine/cmdbuf.h"
#include "lines/command_words.h"
#include "lines/fill.h"

BOOL FillRectsForPath(PDEV* pdev, void* brush, const RECTL* rects, ULONG count, ULONG rop,
                      ULONG colour) {
  // A pattern brush, already aligned by the caller.
  if (colour == 0xFFFFFFFF)
    return FillRects(pdev, static_cast<RealizedBrush*>(brush), rects, count, rop, colour);
  // PATCOPY travels as SRCCOPY: the colour word is the solid source.
  ULONG rop3 = rop == 0xF0 ? 0xCC : rop;
  ULONG header = GE_OP_RECT | GE_XINC | GE_YINC | GE_COLOR_WORDS | rop3 << GE_ROP_SHIFT;
  for (ULONG i = 0; i < count; ++i) {
    const RECTL& r = rects[i];
    if (r.right <= r.left || r.bottom <= r.top) continue;
    ULONG* p = ReserveCommand(pdev, pdev->DstBase ? 6 : 4);
    if (pdev->DstBase) {
      *p++ = header | GE_DST_PRIMARY_NEW;
      *p++ = pdev->DstBase;
      *p++ = pdev->DstDescriptor;
    } else {
      *p++ = header;
    }
    *p++ = colour;
    *p++ = PackPoint(r.left, r.top);
    *p++ = PackSize(r.right - r.left, r.bottom - r.top);
    CommitCommand(pdev, p);
    KickCommandBuffer(pdev);
  }
  return TRUE;
}
