// DrvLineTo: horizontal and vertical segments in whole pixels, each as one
// line command; every other segment is left to the engine.
#include "blt/present.h"
#include "core/entry_points.h"
#include "blt/commands.h"
#include "lines/lines.h"
#include "lines/target.h"

namespace {

// Indexed by octant code: bit 0 x increasing, bit 1 y-major, bit 2 y
// increasing.
const ULONG kLineBias[8] = {0, 0, 0, 1, 1, 1, 0, 1};
const ULONG kLineDirection[8] = {0x0000, 0x4000, 0x2000, 0x6000, 0x8000, 0xC000, 0xA000, 0xE000};

constexpr LONG kBoundsLow = -512;
constexpr LONG kBoundsHigh = 1535;

// Mixes that draw without the pen: black, invert, nothing, white.
bool MixUsesPen(MIX mix) {
  switch (mix & 0xF) {
    case R2_BLACK:
    case R2_NOT:
    case R2_NOP:
    case R2_WHITE & 0xF:
      return false;
    default:
      return true;
  }
}

struct LineOptions {
  const OffscreenNode* allocation;  // null: the screen
  const RECTL* clip;                // null: no clip words
};

void EmitLine(PDEV* pdev, LONG x1, LONG y1, LONG x2, LONG y2, ULONG colour, MIX mix,
              LineOptions o) {
  LONG dx = x2 - x1, dy = y2 - y1;
  ULONG code = 5;
  if (dx < 0) {
    dx = -dx;
    code = 4;
  }
  if (dy < 0) {
    dy = -dy;
    code &= ~4u;
  }
  LONG major = dx, minor = dy;
  if (dy > dx) {
    major = dy;
    minor = dx;
    code |= 2;
  }
  CommandSetup setup;
  SetupStart(&setup, GE_OP_LINE | GeRop(MixPatternRop[mix & 0xF]));
  if (o.allocation)
    SetupDestination(&setup, GE_DST_PRIMARY_NEW, BaseWord(o.allocation),
                     DestinationDescriptor(pdev, o.allocation->Descriptor));
  if (o.clip) SetupClipRectangle(&setup, *o.clip);
  if (colour != 0xFFFFFFFF && MixUsesPen(mix)) SetupColor(&setup, colour);

  ULONG reservation = 5 + (o.allocation ? 2 : 0) + (o.clip ? 2 : 0);
  ULONG* p = BeginCommand(pdev, setup, reservation);
  *p++ = GePoint(x1, y1);
  *p++ = (ULONG(minor - major) & 0xFFFF) | ULONG(minor) << 16;
  *p++ = ((ULONG(2 * minor - LONG(kLineBias[code]) - major) << 15) & 0xFFFF0000) |
         kLineDirection[code] | ULONG(major);
  EndCommand(pdev, p);
}

bool BoundsInRange(const RECTL* r) {
  return r->left >= kBoundsLow && r->top >= kBoundsLow && r->right <= kBoundsHigh &&
         r->bottom <= kBoundsHigh;
}

}  // namespace

void LineToScreen(PDEV* pdev, LONG x1, LONG y1, LONG x2, LONG y2, ULONG colour, MIX mix) {
  EmitLine(pdev, x1, y1, x2, y2, colour, mix, {nullptr, nullptr});
}

void LineToBitmap(PDEV* pdev, LONG x1, LONG y1, LONG x2, LONG y2, ULONG colour, MIX mix,
                  const OffscreenNode* allocation) {
  EmitLine(pdev, x1, y1, x2, y2, colour, mix, {allocation, nullptr});
}

void LineToScreenClipped(PDEV* pdev, LONG x1, LONG y1, LONG x2, LONG y2, ULONG colour, MIX mix,
                         const RECTL& clip) {
  EmitLine(pdev, x1, y1, x2, y2, colour, mix, {nullptr, &clip});
}

void LineToBitmapClipped(PDEV* pdev, LONG x1, LONG y1, LONG x2, LONG y2, ULONG colour, MIX mix,
                         const OffscreenNode* allocation, const RECTL& clip) {
  EmitLine(pdev, x1, y1, x2, y2, colour, mix, {allocation, &clip});
}

extern "C" BOOL DrvLineTo(SURFOBJ* pso, CLIPOBJ* pco, BRUSHOBJ* pbo, LONG x1, LONG y1, LONG x2,
                          LONG y2, RECTL* prclBounds, MIX mix) {
  if (x1 == x2 && y1 == y2) return TRUE;
  DrawTarget t = TargetOf(pso);
  if (t.dib) return EngLineTo(t.dib, pco, pbo, x1, y1, x2, y2, prclBounds, mix);
  if (x1 != x2 && y1 != y2) return FALSE;
  const OffscreenNode* bitmap = t.base ? t.node : nullptr;
  if (!pco) {
    EmitLine(t.pdev, x1, y1, x2, y2, pbo->iSolidColor, mix, {bitmap, nullptr});
    return TRUE;
  }
  if (pco->iDComplexity > DC_RECT || !prclBounds || !BoundsInRange(prclBounds)) return FALSE;
  // Clip words cannot express an empty rectangle (right - 1 would wrap to
  // the far edge): a segment clipped to nothing draws nothing.
  const RECTL& c = pco->rclBounds;
  if (c.right <= c.left || c.bottom <= c.top) return TRUE;
  EmitLine(t.pdev, x1, y1, x2, y2, pbo->iSolidColor, mix, {bitmap, &pco->rclBounds});
  return TRUE;
}
