// The path filler's fill routines: rectangles in the four ROP3 values that
// need no colour (black, invert, nothing, white), and every other ROP3
// through the block-transfer fills.
#include "blt/blt.h"
#include "engine/cmdbuf.h"
#include "lines/fill.h"

BOOL FillRectsNoColor(PDEV* pdev, void*, const RECTL* rects, ULONG count, ULONG rop, ULONG) {
  CommandSetup setup;
  SetupStart(&setup, GE_OP_RECT_FORWARD | GeRop(rop));
  SetupCurrentDestination(&setup, pdev);
  bool kicked = false;
  for (ULONG i = 0; i < count; ++i) {
    const RECTL& r = rects[i];
    if (r.right <= r.left || r.bottom <= r.top) continue;
    ULONG* p = BeginCommand(pdev, setup, pdev->DstBase ? 5 : 3);
    *p++ = GePoint(r.left, r.top);
    *p++ = GeSize(r.right - r.left, r.bottom - r.top);
    EndCommand(pdev, p);
    kicked = true;
  }
  if (!kicked) KickCommandBuffer(pdev);
  return TRUE;
}

// brush is the realised brush for a pattern, else the solid colour.
BOOL FillRectsForPath(PDEV* pdev, void* brush, const RECTL* rects, ULONG count, ULONG rop,
                      ULONG colour) {
  return FillRects(pdev, colour == 0xFFFFFFFF ? static_cast<RealizedBrush*>(brush) : nullptr,
                   rects, count, rop, colour);
}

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
