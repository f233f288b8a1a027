// Rectangle intersection and running a worker over a clip object.
#include "blt/blt.h"

namespace {

constexpr ULONG kEnumBatch = 50;

// ENUMRECTS with room for a batch: the count and 50 rectangles.
struct ClipBatch {
  ULONG c;
  RECTL arcl[kEnumBatch];
};
static_assert(sizeof(ClipBatch) == 804);

// Narrows the 64-bit sums of CutToSurfacesSlow to LONG by saturating, because a plain cast would
// wrap a far-off edge round to the other side of the target.
LONG Clamp(LONGLONG v) {
  return v < LONG(0x80000000) ? LONG(0x80000000) : v > 0x7FFFFFFF ? 0x7FFFFFFF : LONG(v);
}

}  // namespace

// Right and bottom are exclusive, so rectangles that only touch (0 to 10 and 10 to 20) do not
// intersect. On FALSE out is left as it was; on TRUE it is written after the last read, so out may
// be a or b.
BOOL IntersectRect(const RECTL* a, const RECTL* b, RECTL* out) {
  LONG left = a->left > b->left ? a->left : b->left;
  LONG right = a->right < b->right ? a->right : b->right;
  if (left >= right) return FALSE;
  LONG top = a->top > b->top ? a->top : b->top;
  LONG bottom = a->bottom < b->bottom ? a->bottom : b->bottom;
  if (top >= bottom) return FALSE;
  out->left = left;
  out->right = right;
  out->top = top;
  out->bottom = bottom;
  return TRUE;
}

ULONG ClipRectsToTarget(const RECTL* target, RECTL* rects, ULONG count) {
  ULONG kept = 0;
  for (ULONG i = 0; i < count; ++i) {
    RECTL r;
    // Compacts in place: kept never exceeds i, so a write cannot reach a rectangle that is still
    // to be read.
    if (IntersectRect(target, &rects[i], &r)) rects[kept++] = r;
  }
  return kept;
}

BOOL CutToSurfacesSlow(SURFOBJ* psoTrg, SURFOBJ* psoSrc, const RECTL* prclTrg,
                       const POINTL* pptlSrc, RECTL* trg, POINTL* src) {
  const RECTL whole = {0, 0, psoTrg->sizlBitmap.cx, psoTrg->sizlBitmap.cy};
  if (!IntersectRect(prclTrg, &whole, trg)) return FALSE;
  if (!psoSrc) return TRUE;
  // The distance from target to source is taken in 64 bits, since the difference of two LONGs can
  // overflow one.
  const LONGLONG dx = LONGLONG(pptlSrc->x) - prclTrg->left;
  const LONGLONG dy = LONGLONG(pptlSrc->y) - prclTrg->top;
  // The source's area in target coordinates. With target left 10 and source x -5, dx is -15 and
  // the area starts at 15; the cut target then starts there and src->x becomes 15 - 15 = 0.
  const RECTL under = {Clamp(-dx), Clamp(-dy), Clamp(psoSrc->sizlBitmap.cx - dx),
                       Clamp(psoSrc->sizlBitmap.cy - dy)};
  RECTL cut;
  if (!IntersectRect(trg, &under, &cut)) return FALSE;
  *trg = cut;
  src->x = LONG(trg->left + dx);
  src->y = LONG(trg->top + dy);
  return TRUE;
}

BOOL DrawnBounds(const BltCall& call, CLIPOBJ* pco, RECTL* bounds) {
  if (call.Complexity == DC_TRIVIAL) {
    *bounds = call.Trg;
    return TRUE;
  }
  return IntersectRect(&call.Trg, &pco->rclBounds, bounds);
}

BOOL RunOverClip(BltCall& call, CLIPOBJ* pco, ULONG direction, RectsWorker worker) {
  switch (call.Complexity) {
    case DC_TRIVIAL: {
      RECTL r = call.Trg;
      return worker(call, &r, 1);
    }
    case DC_RECT: {
      RECTL r;
      // Nothing visible counts as success, so the caller does not fall back.
      if (!IntersectRect(&call.Trg, &pco->rclBounds, &r)) return TRUE;
      return worker(call, &r, 1);
    }
    default:
      break;
  }
  ClipBatch batch;
  CLIPOBJ_cEnumStart(pco, FALSE, CT_RECTANGLES, direction, 0);
  BOOL more;
  do {
    // Zeroed so that an enumeration that writes nothing leaves no stale count.
    batch.c = 0;
    more = CLIPOBJ_bEnum(pco, sizeof(batch), reinterpret_cast<ULONG*>(&batch));
    ULONG n = batch.c < kEnumBatch ? batch.c : kEnumBatch;
    n = ClipRectsToTarget(&call.Trg, batch.arcl, n);
    // The batch is drawn before more is tested, because the last one also carries rectangles. A
    // refusal ends the walk, with earlier batches already handed to the worker.
    if (n && !worker(call, batch.arcl, n)) return FALSE;
  } while (more);
  return TRUE;
}
