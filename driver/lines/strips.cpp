// The strip drawers: horizontal and vertical strips as rectangles one
// pixel high or wide, diagonal strips as 45-degree lines. They draw into the
// stroke's destination (TextDstBase, TextDstDescriptor) in TextForeColor.
#include "engine/cmdbuf.h"
#include "lines/command_words.h"
#include "lines/lines.h"

const PFN_StripDrawer StripDrawers[4] = {StripHorizontal, StripVertical, StripDiagonalHorizontal,
                                         StripDiagonalVertical};

namespace {

// Header and setup words shared by every command of a batch: ROP, colour
// word and the destination, which the first command of a stroke loads into
// the secondary descriptor.
struct Setup {
  ULONG words[4];  // header, then destination words and colour
  ULONG count;
};

bool RopUsesColour(ULONG rop) { return rop != 0x00 && rop != 0x55 && rop != 0xFF; }

Setup BuildSetup(PDEV* pdev, ULONG op, ULONG rop) {
  Setup s;
  ULONG header = op | rop << GE_ROP_SHIFT;
  bool colour = RopUsesColour(rop);
  if (colour) header |= GE_COLOR_WORDS;
  s.count = 1;
  if (pdev->TextDstBase != 0) {
    if (!pdev->TextDstSent) {
      header |= GE_DST_SECONDARY_NEW;
      s.words[s.count++] = pdev->TextDstBase;
      s.words[s.count++] = pdev->TextDstDescriptor;
      pdev->TextDstSent = 1;
    } else {
      header |= GE_DST_SECONDARY;
    }
  }
  if (colour) s.words[s.count++] = pdev->TextForeColor;
  s.words[0] = header;
  return s;
}

// One rectangle command per strip, each kicked on its own; all carry the
// setup words of the first.
void EmitStripRect(PDEV* pdev, const Setup& s, LONG x, LONG y, LONG w, LONG h) {
  ULONG* p = ReserveCommand(pdev, 6);
  for (ULONG i = 0; i < s.count; ++i) *p++ = s.words[i];
  *p++ = PackPoint(x, y);
  *p++ = PackSize(w, h);
  CommitCommand(pdev, p);
  KickCommandBuffer(pdev);
}

LONG StepOf(const StripBatch* b) { return (b->flips & FlipVertical) ? -1 : 1; }

void DiagonalStrips(PDEV* pdev, StripBatch* b, ULONG rop, ULONG down, ULONG up,
                    bool verticalSteps) {
  LONG dy = StepOf(b);
  ULONG direction = dy > 0 ? down : up;
  Setup s = BuildSetup(pdev, GE_OP_LINE, rop);
  ULONG* p = ReserveCommand(pdev, ULONG(4 * b->count + 3));
  for (ULONG i = 0; i < s.count; ++i) *p++ = s.words[i];
  // Further strips: no colour word, and the destination as now loaded.
  ULONG next = s.words[0] & ~GE_COLOR_WORDS;
  if ((next & GE_DST_SECONDARY_NEW) == GE_DST_SECONDARY_NEW)
    next = (next & ~GE_DST_SECONDARY_NEW) | GE_DST_SECONDARY;
  LONG x = b->x, y = b->y;
  for (LONG k = 0; k < b->count; ++k) {
    LONG len = b->lengths[k];
    if (k > 0) *p++ = next;
    *p++ = PackPoint(x, y);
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
  CommitCommand(pdev, p);
  KickCommandBuffer(pdev);
  b->x = x;
  b->y = y;
}

}  // namespace

void StripHorizontal(PDEV* pdev, StripBatch* b, ULONG rop) {
  Setup s = BuildSetup(pdev, GE_OP_RECT | GE_XINC | GE_YINC, rop);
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
    Setup s = BuildSetup(pdev, GE_OP_RECT | GE_XINC | GE_YINC, rop);
    for (LONG k = 0; k < b->count; ++k) {
      EmitStripRect(pdev, s, x, y, 1, b->lengths[k]);
      y += b->lengths[k];
      x += 1;
    }
  } else if ((pdev->AttributeFlags & AttrWideAlignment) && pdev->TiledPrimary) {
    // Upward strips drawn top-down, last strip first.
    Setup s = BuildSetup(pdev, GE_OP_RECT | GE_XINC | GE_YINC, rop);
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
    Setup s = BuildSetup(pdev, GE_OP_RECT | GE_XINC, rop);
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
