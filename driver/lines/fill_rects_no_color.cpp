// Rectangle fills for the ROP3 values that need no colour: black, invert,
// nothing and white.
#include "engine/cmdbuf.h"
#include "lines/command_words.h"
#include "lines/fill.h"

// Neither the brush nor the colour is read, so the caller may pass anything for them.
BOOL FillRectsNoColor(PDEV* pdev, void*, const RECTL* rects, ULONG count, ULONG rop, ULONG) {
  bool kicked = false;
  for (ULONG i = 0; i < count; ++i) {
    const RECTL& r = rects[i];
    // Keeps zero or negative extents out of PackSize.
    if (r.right <= r.left || r.bottom <= r.top) continue;
    ULONG header = GE_OP_RECT | GE_XINC | GE_YINC | rop << GE_ROP_SHIFT;
    // Five words are header, base, descriptor, point and size; with DstBase 0 the middle two drop
    // out, leaving three.
    ULONG* p = ReserveCommand(pdev, pdev->DstBase ? 5 : 3);
    if (pdev->DstBase) {
      *p++ = header | GE_DST_PRIMARY_NEW;
      *p++ = pdev->DstBase;
      *p++ = pdev->DstDescriptor;
    } else {
      *p++ = header;
    }
    *p++ = PackPoint(r.left, r.top);
    *p++ = PackSize(r.right - r.left, r.bottom - r.top);
    CommitCommand(pdev, p);
    KickCommandBuffer(pdev);
    kicked = true;
  }
  // With count 0 or only empty rectangles, the buffer is still kicked once.
  if (!kicked) KickCommandBuffer(pdev);
  return TRUE;
}

// 0xF0, which copies the pattern, takes the default.
PFN_FillRects FillRoutineFor(ULONG rop) {
  switch (rop) {
    case 0x00:
    case 0x55:
    case 0xAA:
    case 0xFF:
      return FillRectsNoColor;
    default:
      return FillRectsForPath;
  }
}
