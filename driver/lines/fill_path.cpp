// DrvFillPath: paths filled on the engine as lists of rectangles, by the
// convex converter, as a single rectangle, or by the general converter.
#include "blt/blt.h"
#include "blt/present.h"
#include "core/entry_points.h"
#include "engine/cmdbuf.h"
#include "lines/fill.h"
#include "lines/lines.h"
#include "lines/target.h"

namespace {

constexpr ULONG kConvexPoints = 96;
constexpr LONG kTrivialTop = -0x7FFFFFF;
constexpr LONG kTrivialBottom = 0x7FFFFFF;
// Paths within -512 ... 1535 pixels keep the convex converter's 32-bit
// products in range.
constexpr LONG kConvexLow = -8192;
constexpr LONG kConvexHigh = 24560;

// The first pixel at or after a 28.4 coordinate, less one pixel (in 28.4),
// in 64 bits so that the most negative coordinate does not wrap.
inline LONGLONG Ceil28(LONG v) { return (LONGLONG(v) - 1) & ~LONGLONG(15); }

// A path of four corners (or five, the last repeating the first) that is an
// axis-aligned rectangle: the pixels it covers, or false.
bool RectangleOf(const PATHDATA& pd, RECTL* out) {
  const POINTFIX* p = pd.pptfx;
  if (pd.count == 5) {
    if (p[4].x != p[0].x || p[4].y != p[0].y) return false;
  } else if (pd.count != 4) {
    return false;
  }
  LONGLONG top = Ceil28(p[0].y), left = Ceil28(p[0].x), right = Ceil28(p[1].x), bottom;
  if (left == right) {
    if (Ceil28(p[3].y) != top) return false;
    bottom = Ceil28(p[1].y);
    if (Ceil28(p[2].y) != bottom) return false;
    right = Ceil28(p[2].x);
    if (Ceil28(p[3].x) != right) return false;
  } else {
    if (Ceil28(p[1].y) != top || Ceil28(p[3].x) != left || Ceil28(p[2].x) != right) return false;
    bottom = Ceil28(p[2].y);
    if (Ceil28(p[3].y) != bottom) return false;
  }
  if (left > right) {
    LONGLONG t = left;
    left = right;
    right = t;
  }
  if (top > bottom) {
    LONGLONG t = top;
    top = bottom;
    bottom = t;
  }
  *out = RECTL{LONG((left >> 4) + 1), LONG((top >> 4) + 1), LONG((right >> 4) + 1),
               LONG((bottom >> 4) + 1)};
  return true;
}

bool WithinConvexRange(PATHOBJ* ppo) {
  RECTFX b;
  PATHOBJ_vGetBounds(ppo, &b);
  return b.xLeft >= kConvexLow && b.yTop >= kConvexLow && b.xRight <= kConvexHigh &&
         b.yBottom <= kConvexHigh;
}

}  // namespace

extern "C" BOOL DrvFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, BRUSHOBJ* pbo,
                            POINTL* pptlBrushOrg, MIX mix, FLONG flOptions) {
  const BYTE complexity = pco ? pco->iDComplexity : BYTE(DC_TRIVIAL);
  FillClip clip{nullptr, kTrivialTop, kTrivialBottom};
  if (complexity == DC_COMPLEX) return FALSE;
  if (complexity == DC_RECT) clip = FillClip{&pco->rclBounds, pco->rclBounds.top, pco->rclBounds.bottom};
  if (ppo->cCurves <= 2) return TRUE;
  if (((mix >> 8) & 0xFF) != (mix & 0xF)) return FALSE;
  DrawTarget t = TargetOf(pso);
  if (t.dib) return EngFillPath(t.dib, ppo, pco, pbo, pptlBrushOrg, mix, flOptions);
  PDEV* pdev = t.pdev;

  const ULONG rop = MixPatternRop[mix & 0xF];
  const PFN_FillRects fill = FillRoutineFor(rop);
  pdev->DstBase = t.base;
  pdev->DstDescriptor = t.descriptor;

  const ULONG colour = pbo->iSolidColor;
  void* brush;
  if (colour == 0xFFFFFFFF) {
    brush = pbo->pvRbrush ? pbo->pvRbrush : BRUSHOBJ_pvGetRbrush(pbo);
    if (!brush) return FALSE;
    auto* realized = static_cast<RealizedBrush*>(brush);
    const POINTL origin = pptlBrushOrg ? *pptlBrushOrg : POINTL{0, 0};
    if (realized->OriginX != origin.x || realized->OriginY != origin.y)
      AlignBrush(pdev, realized, origin);
  } else {
    brush = reinterpret_cast<void*>(ULONG_PTR(colour));
  }

  PATHOBJ_vEnumStart(ppo);
  PATHDATA pd;
  BOOL more = PATHOBJ_bEnum(ppo, &pd);
  if (!pd.pptfx) pd.count = 0;

  // Convex attempt, on the first subpath when it is the whole path.
  POINTFIX gathered[kConvexPoints];
  bool convexRange = complexity != DC_RECT || WithinConvexRange(ppo);
  bool tryConvex = convexRange && !(more && (ppo->cCurves >= kConvexPoints ||
                                             (pd.flags & PD_ENDSUBPATH)));
  if (tryConvex && more) {
    ULONG n = 0;
    FLONG flags = 0;
    bool overflow = false;
    PATHDATA part = pd;
    for (;;) {
      if (part.count > kConvexPoints - n) {
        overflow = true;
        break;
      }
      for (ULONG i = 0; i < part.count; ++i) gathered[n++] = part.pptfx[i];
      flags |= part.flags;
      if ((part.flags & PD_ENDSUBPATH) || !more) break;
      more = PATHOBJ_bEnum(ppo, &part);
      if (!part.pptfx) part.count = 0;
    }
    if (overflow) {
      // More points than the engine's count let us expect: the general
      // converter takes the path from its start.
      tryConvex = false;
      PATHOBJ_vEnumStart(ppo);
      more = PATHOBJ_bEnum(ppo, &pd);
      if (!pd.pptfx) pd.count = 0;
    } else {
      pd = PATHDATA{flags, n, gathered};
      if (more) tryConvex = false;
    }
  }
  if (tryConvex &&
      FillConvexPolygon(pdev, pd.count, pd.pptfx, rop, colour, brush, pptlBrushOrg, clip.rect)) {
    KickCommandBuffer(pdev);
    return TRUE;
  }

  RECTL r;
  if (!more && pd.pptfx && RectangleOf(pd, &r)) {
    if (r.left == r.right || r.top == r.bottom) return TRUE;
    if (clip.rect && !IntersectRect(&r, clip.rect, &r)) return TRUE;
    fill(pdev, brush, &r, 1, rop, colour);
    KickCommandBuffer(pdev);
    return TRUE;
  }
  return FillPathGeneral(pdev, ppo, pd, more, clip, (flOptions & FP_WINDINGMODE) != 0, fill,
                         brush, rop, colour);
}
