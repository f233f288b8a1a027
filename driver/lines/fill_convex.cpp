// The convex converter: a y-monotone polygon walked from its top down its
// two chains of edges, one trapezoid per stretch of rows in which neither
// chain changes edge.
#include "blt/blt.h"
#include "lines/fill.h"

namespace {

struct PolygonEdge {
  LONG x;  // 28.4 while set up, whole pixels afterwards
  LONG xStep;
  LONG error;
  LONG errorStep;
  LONG range;    // height dN (28.4)
  LONG dxTotal;  // width dM (28.4), signed
  const POINTFIX* point;
  LONG pointStep;  // +1 or -1 points (8 bytes)
  LONG rowsLeft;
  LONG isNew;
};
static_assert(sizeof(PolygonEdge) == 40);

struct TrapezoidState;
typedef void (*PFN_Trapezoid)(TrapezoidState* s, LONG y, LONG cy);

struct TrapezoidState {
  PFN_Trapezoid trapezoid;
  PFN_FillRects fill;
  PDEV* pdev;
  PolygonEdge a;  // walks the points backward
  PolygonEdge b;  // walks forward
  LONG clipTop;
  LONG clipBottom;
  ULONG colour;
  ULONG rop;
  void* brush;
  const RECTL* clip;
};

void Swap(TrapezoidState* s) {
  PolygonEdge t = s->a;
  s->a = s->b;
  s->b = t;
}

void Step(PolygonEdge* e) {
  e->x += e->xStep;
  e->error += e->errorStep;
  if (e->error >= 0) {
    e->error -= e->range;
    e->x += 1;
  }
}

// Fills one rectangle, cut to the clip rectangle when there is one.
void FillOne(TrapezoidState* s, RECTL r) {
  if (s->clip && ClipRectsToTarget(s->clip, &r, 1) == 0) return;
  s->fill(s->pdev, s->brush, &r, 1, s->rop, s->colour);
}

void Rows(TrapezoidState* s, LONG y, LONG cy) {
  if (s->a.xStep == 0 && s->a.errorStep == 0 && s->b.xStep == 0 && s->b.errorStep == 0) {
    // Both sides vertical: one rectangle.
    if (s->b.x > s->a.x) Swap(s);
    if (s->b.x != s->a.x) FillOne(s, RECTL{s->b.x, y, s->a.x, y + cy});
    return;
  }
  for (LONG r = y; r < y + cy; ++r) {
    if (s->b.x > s->a.x) Swap(s);
    if (s->b.x < s->a.x) FillOne(s, RECTL{s->b.x, r, s->a.x, r + 1});
    Step(&s->a);
    Step(&s->b);
  }
}

void DrawTrapezoid(TrapezoidState* s, LONG y, LONG cy) { Rows(s, y, cy); }

// Advances a new edge that starts above the clip by k rows at once.
void SkipRows(PolygonEdge* e, LONG k) {
  LONG v = k * e->dxTotal + e->error + e->range;
  LONG q, r;
  if (v >= 0) {
    q = v / e->range;
    r = v % e->range;
  } else {
    q = -((-v) / e->range);
    r = (-v) % e->range;
    if (r != 0) {
      q -= 1;
      r = e->range - r;
    }
  }
  e->x += q;
  e->error = r - e->range;
}

void DrawTrapezoidClipped(TrapezoidState* s, LONG y, LONG cy) {
  LONG yEnd = y + cy;
  if (y < s->clipTop) {
    PolygonEdge* edges[2] = {&s->b, &s->a};
    for (PolygonEdge* e : edges)
      if (e->isNew && e->rowsLeft + yEnd > s->clipTop) SkipRows(e, s->clipTop - y);
  }
  if (yEnd <= s->clipTop || y >= s->clipBottom) return;
  if (y < s->clipTop) y = s->clipTop;
  if (yEnd > s->clipBottom) yEnd = s->clipBottom;
  Rows(s, y, yEnd - y);
}

// Loads the edge from old to the next point of the edge's chain.
void SetUpEdge(PolygonEdge* e, const POINTFIX* old) {
  LONG dN = e->point->y - old->y, dM = e->point->x - old->x;
  e->dxTotal = dM;
  if (dM < 0) {
    dM = -dM;
    if (dM < dN) {
      e->xStep = -1;
      e->errorStep = dN - dM;
    } else {
      e->xStep = -(dM / dN);
      e->errorStep = dM % dN;
      if (e->errorStep > 0) {
        e->xStep -= 1;
        e->errorStep = dN - e->errorStep;
      }
    }
  } else if (dM < dN) {
    e->xStep = 0;
    e->errorStep = dM;
  } else {
    e->xStep = dM / dN;
    e->errorStep = dM % dN;
  }
  e->range = dN;
  e->error = -1;
  e->x = old->x;
  if (old->y & 15) {
    for (LONG i = 16 - (old->y & 15); i > 0; --i) Step(e);
  }
  if (e->x & 15) {
    e->error -= dN * (16 - (e->x & 15));
    e->x += 15;
  }
  e->x >>= 4;
  e->error >>= 4;
}

// Whether the open chain p0 ... pn-1 is y-monotone once closed, and its top.
bool MonotoneTop(ULONG n, const POINTFIX* p, ULONG* top) {
  const ULONG edges = n - 1;
  ULONG i = 0;
  auto down = [p](ULONG k) { return p[k + 1].y >= p[k].y; };
  auto up = [p](ULONG k) { return p[k + 1].y <= p[k].y; };
  *top = 0;
  if (p[1].y > p[0].y) {
    while (i < edges && down(i)) ++i;
    if (i == edges) return true;
    while (i < edges && up(i)) ++i;
    if (i == edges) {
      if (p[edges].y < p[0].y) *top = edges;
      return true;
    }
    *top = i;
    for (; i < edges; ++i)
      if (!down(i) || p[i + 1].y > p[0].y) return false;
    return true;
  }
  while (i < edges && up(i)) ++i;
  *top = i;
  if (i == edges) return true;
  while (i < edges && down(i)) ++i;
  if (i == edges) return true;
  for (; i < edges; ++i)
    if (!up(i) || p[i + 1].y < p[0].y) return false;
  return true;
}

}  // namespace

BOOL FillConvexPolygon(PDEV* pdev, ULONG n, const POINTFIX* points, ULONG rop, ULONG colour,
                       void* brush, const POINTL*, const RECTL* clip) {
  if (n <= 2) return TRUE;
  ULONG top;
  if (!MonotoneTop(n, points, &top)) return FALSE;

  TrapezoidState s{};
  s.pdev = pdev;
  s.fill = FillRoutineFor(rop);
  s.rop = rop;
  s.colour = colour;
  s.brush = brush;
  s.clip = clip;
  if (clip) {
    s.trapezoid = DrawTrapezoidClipped;
    s.clipTop = clip->top;
    s.clipBottom = clip->bottom;
  } else {
    s.trapezoid = DrawTrapezoid;
  }
  s.a.point = s.b.point = points + top;
  s.a.pointStep = -1;
  s.b.pointStep = 1;
  const POINTFIX* first = points;
  const POINTFIX* last = points + n - 1;
  LONG y = (points[top].y + 15) >> 4;
  LONG remaining = LONG(n);
  for (;;) {
    PolygonEdge* edges[2] = {&s.b, &s.a};
    for (PolygonEdge* e : edges) {
      e->isNew = 0;
      if (e->rowsLeft != 0) continue;
      e->isNew = 1;
      const POINTFIX* old;
      do {
        if (--remaining < 0) return TRUE;
        old = e->point;
        // The chains wrap around the polygon's own point count.
        if (e->pointStep < 0)
          e->point = e->point == first ? last : e->point - 1;
        else
          e->point = e->point == last ? first : e->point + 1;
        e->rowsLeft = ((e->point->y + 15) >> 4) - y;
      } while (e->rowsLeft <= 0);
      SetUpEdge(e, old);
    }
    LONG cy = s.a.rowsLeft < s.b.rowsLeft ? s.a.rowsLeft : s.b.rowsLeft;
    s.a.rowsLeft -= cy;
    s.b.rowsLeft -= cy;
    s.trapezoid(&s, y, cy);
    y += cy;
  }
}
