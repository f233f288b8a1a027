// Cosmetic lines: the host rasteriser that reduces 28.4 segments to pixel
// strips, the strip drawers that turn strips into engine commands, and the
// single-command horizontal and vertical lines of DrvLineTo.
#pragma once

#include "core/pdev.h"

// Per-segment line flags.
enum : ULONG {
  FlipDiagonal = 0x5,  // bit 0: vertical strips; bit 2: rounding and clip index
  HalfFlip = 0x2,      // diagonal strips
  FlipVertical = 0x8,
  SlopeOne = 0x10,
  SimpleClip = 0x20,
  ComplexClip = 0x40,
  RoundHorizontalDown = 0x80,
  FlipHorizontal = 0x200,
  RoundVerticalDown = 0x8000,
};

constexpr LONG kStripsPerBatch = 100;

// A run of strips of one segment handed to a drawer. The drawer leaves x
// and y at the first pixel after the last strip it drew.
struct StripBatch {
  LONG count;
  ULONG flips;
  LONG x;
  LONG y;
  LONG lengths[kStripsPerBatch];
};
static_assert(sizeof(StripBatch) == 416);

typedef void (*PFN_StripDrawer)(PDEV* pdev, StripBatch* batch, ULONG rop);

void StripHorizontal(PDEV* pdev, StripBatch* batch, ULONG rop);
void StripVertical(PDEV* pdev, StripBatch* batch, ULONG rop);
void StripDiagonalHorizontal(PDEV* pdev, StripBatch* batch, ULONG rop);
void StripDiagonalVertical(PDEV* pdev, StripBatch* batch, ULONG rop);

// Indexed by flags & 3.
extern const PFN_StripDrawer StripDrawers[4];

// Draws the polyline from first through count further points, or, with
// ComplexClip, the one segment first -> *next once for each of count runs.
// clipRects (four reflections of one rectangle) is read only with
// SimpleClip.
BOOL RasterizeLines(PDEV* pdev, const POINTFIX* first, const POINTFIX* next, const RUN* runs,
                    ULONG count, const RECTL* clipRects, const PFN_StripDrawer* drawers,
                    ULONG flags, ULONG rop);

// The four reflections of a clip rectangle, indexed by (flags >> 2) & 3.
void BuildClipRects(const RECTL& clip, RECTL rects[4]);

// One GE_OP_LINE command each, kicked. Whole-pixel end points; the last
// pixel is not drawn.
void LineToScreen(PDEV* pdev, LONG x1, LONG y1, LONG x2, LONG y2, ULONG colour, MIX mix);
void LineToBitmap(PDEV* pdev, LONG x1, LONG y1, LONG x2, LONG y2, ULONG colour, MIX mix,
                  const OffscreenNode* allocation);
void LineToScreenClipped(PDEV* pdev, LONG x1, LONG y1, LONG x2, LONG y2, ULONG colour, MIX mix,
                         const RECTL& clip);
void LineToBitmapClipped(PDEV* pdev, LONG x1, LONG y1, LONG x2, LONG y2, ULONG colour, MIX mix,
                         const OffscreenNode* allocation, const RECTL& clip);
