// The strip drawers: horizontal and vertical strips as rectangles one
// pixel high or wide, diagonal strips as 45-degree lines. They draw into the
// stroke's destination (TextDstBase, TextDstDescriptor) in TextForeColor.
#include "blt/commands.h"
#include "lines/lines.h"

const PFN_StripDrawer StripDrawers[4] = {StripHorizontal, StripVertical, StripDiagonalHorizontal,
                                         StripDiagonalVertical};

namespace {

bool RopUsesColour(ULONG rop) { return rop != 0x00 && rop != 0x55 && rop != 0xFF; }

// Header and setup words shared by every command of a batch: ROP, colour
// word and the destination, which the first command of a stroke loads into
// the secondary descriptor.
CommandSetup BuildSetup(PDEV* pdev, ULONG op, ULONG rop) {
  CommandSetup s;
  SetupStart(&s, op | GeRop(rop));
  if (pdev->TextDstBase != 0) {
    if (!pdev->TextDstSent) {
      SetupDestination(&s, GE_DST_SECONDARY_NEW, pdev->TextDstBase, pdev->TextDstDescriptor);
      pdev->TextDstSent = 1;
    } else {
      SetupDestination(&s, GE_DST_SECONDARY, 0, 0);
    }
  }
  if (RopUsesColour(rop)) SetupColor(&s, pdev->TextForeColor);
  return s;
}

// One rectangle command per strip, each kicked on its own; all carry the
// setup words of the first.
void EmitStripRect(PDEV* pdev, const CommandSetup& s, LONG x, LONG y, LONG w, LONG h) {
  ULONG* p = BeginCommand(pdev, s, 6);
  *p++ = GePoint(x, y);
  *p++ = GeSize(w, h);
  EndCommand(pdev, p);
}

LONG StepOf(const StripBatch* b) { return (b->flips & FlipVertical) ? -1 : 1; }

void DiagonalStrips(PDEV* pdev, StripBatch* b, ULONG rop, ULONG down, ULONG up,
                    bool verticalSteps) {
  LONG dy = StepOf(b);
  ULONG direction = dy > 0 ? down : up;
  CommandSetup s = BuildSetup(pdev, GE_OP_LINE, rop);
  ULONG* p = BeginCommand(pdev, s, ULONG(4 * b->count + 3));
  // Further strips: no colour word, and the destination as now loaded.
  ULONG next = s.Words[0] & ~GE_COLOR_WORDS;
  if ((next & GE_DST_SECONDARY_NEW) == GE_DST_SECONDARY_NEW)
    next = (next & ~GE_DST_SECONDARY_NEW) | GE_DST_SECONDARY;
  LONG x = b->x, y = b->y;
  for (LONG k = 0; k < b->count; ++k) {
    LONG len = b->lengths[k];
    if (k > 0) *p++ = next;
    *p++ = GePoint(x, y);
    *p++ = ULONG(len) << 17;
    *p++ = ULONG(len - 1) << 16 | direction | ULONG(len);
    if (verticalSteps) {
      x += len - 1;
      y += dy * len;
    } else {
      x += len;
      y += dy * (len - 1);
    }
  }
  EndCommand(pdev, p);
  b->x = x;
  b->y = y;
}

}  // namespace

void StripHorizontal(PDEV* pdev, StripBatch* b, ULONG rop) {
  CommandSetup s = BuildSetup(pdev, GE_OP_RECT_FORWARD, rop);
  LONG dy = StepOf(b);
  LONG x = b->x, y = b->y;
  for (LONG k = 0; k < b->count; ++k) {
    LONG len = b->lengths[k];
    EmitStripRect(pdev, s, x, y, len, 1);
    x += len;
    y += dy;
  }
  b->x = x;
  b->y = y;
}

void StripVertical(PDEV* pdev, StripBatch* b, ULONG rop) {
  LONG x = b->x, y = b->y;
  if (!(b->flips & FlipVertical)) {
    CommandSetup s = BuildSetup(pdev, GE_OP_RECT_FORWARD, rop);
    for (LONG k = 0; k < b->count; ++k) {
      EmitStripRect(pdev, s, x, y, 1, b->lengths[k]);
      y += b->lengths[k];
      x += 1;
    }
  } else if ((pdev->AttributeFlags & AttrWideAlignment) && pdev->TiledPrimary) {
    // Upward strips drawn top-down, last strip first.
    CommandSetup s = BuildSetup(pdev, GE_OP_RECT_FORWARD, rop);
    LONG sum = 0;
    for (LONG k = 0; k < b->count; ++k) sum += b->lengths[k];
    LONG column = x + b->count - 1, row = y - sum + 1;
    for (LONG k = b->count - 1; k >= 0; --k) {
      EmitStripRect(pdev, s, column, row, 1, b->lengths[k]);
      row += b->lengths[k];
      column -= 1;
    }
    x += b->count;
    y -= sum;
  } else {
    // Without GE_YINC the point names the strip's bottom row and the engine
    // walks upward.
    CommandSetup s = BuildSetup(pdev, GE_OP_RECT | GE_XINC, rop);
    for (LONG k = 0; k < b->count; ++k) {
      EmitStripRect(pdev, s, x, y, 1, b->lengths[k]);
      y -= b->lengths[k];
      x += 1;
    }
  }
  b->x = x;
  b->y = y;
}

void StripDiagonalHorizontal(PDEV* pdev, StripBatch* b, ULONG rop) {
  DiagonalStrips(pdev, b, rop, 0xC000, 0x4000, false);
}

void StripDiagonalVertical(PDEV* pdev, StripBatch* b, ULONG rop) {
  DiagonalStrips(pdev, b, rop, 0xE000, 0x6000, true);
}
