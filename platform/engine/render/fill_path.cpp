// EngFillPath: the pixels whose centres lie inside the path by the alternate
// or winding rule. A centre exactly on an edge is inside on the figure's
// left and top and outside on its right and bottom: an edge from y0 to y1
// (y0 < y1) crosses the rows whose centres v satisfy y0 <= v < y1, and a
// crossing at u counts for the pixels whose centres lie at or right of u.
// Open figures are closed for filling.
#include <algorithm>
#include <vector>

#include "engine/render/bits.h"
#include "engine/render/clip.h"
#include "engine/render/plot.h"
#include "engine/render/rop.h"
#include "engine/software_calls.h"

namespace z9::render {
namespace {

using i64 = long long;

i64 CeilDiv(i64 a, i64 b) {  // b > 0
  i64 q = a / b;
  if (a % b != 0 && a > 0) ++q;
  return q;
}

struct Edge {
  i64 x0, y0, x1, y1;  // y0 < y1
  int winding;
};

struct Crossing {
  i64 pixel;  // first pixel whose centre is at or right of the crossing
  int winding;
};

}  // namespace

// The spans of the path as one-row rectangles, within bound.
std::vector<RECTL> FillSpans(PATHOBJ* ppo, FLONG flOptions, const RECTL& bound) {
  std::vector<Edge> edges;
  i64 top = 0, bottom = 0;
  bool any = false;
  for (const Figure& f : ReadFigures(ppo)) {
    size_t n = f.points.size();
    for (size_t i = 0; i < n && n >= 2; ++i) {
      POINTFIX a = f.points[i], b = f.points[(i + 1) % n];
      if (a.y == b.y) continue;
      Edge e = a.y < b.y ? Edge{a.x, a.y, b.x, b.y, 1} : Edge{b.x, b.y, a.x, a.y, -1};
      edges.push_back(e);
      top = any ? std::min(top, e.y0) : e.y0;
      bottom = any ? std::max(bottom, e.y1) : e.y1;
      any = true;
    }
  }
  std::vector<RECTL> spans;
  if (!any) return spans;
  bool winding = (flOptions & FP_WINDINGMODE) != 0;
  i64 firstRow = std::max<i64>(CeilDiv(top, 16), bound.top);
  i64 lastRow = std::min<i64>(CeilDiv(bottom, 16), bound.bottom);  // exclusive
  std::vector<Crossing> crossings;
  for (i64 y = firstRow; y < lastRow; ++y) {
    i64 v = 16 * y;
    crossings.clear();
    for (const Edge& e : edges) {
      if (v < e.y0 || v >= e.y1) continue;
      // u = x0 + (x1 - x0) (v - y0) / (y1 - y0); pixel = ceil(u / 16).
      i64 dy = e.y1 - e.y0;
      i64 num = e.x0 * dy + (e.x1 - e.x0) * (v - e.y0);
      crossings.push_back(Crossing{CeilDiv(num, 16 * dy), e.winding});
    }
    std::sort(crossings.begin(), crossings.end(),
              [](const Crossing& a, const Crossing& b) { return a.pixel < b.pixel; });
    // A pixel is inside when the crossings at or left of its centre give an
    // odd count (alternate) or a winding number other than 0.
    int count = 0;
    for (size_t i = 0; i + 1 < crossings.size(); ++i) {
      count += winding ? crossings[i].winding : 1;
      bool inside = winding ? count != 0 : (count & 1) != 0;
      if (!inside) continue;
      i64 l = std::max<i64>(crossings[i].pixel, bound.left);
      i64 r = std::min<i64>(crossings[i + 1].pixel, bound.right);
      if (l < r) spans.push_back(RECTL{LONG(l), LONG(y), LONG(r), LONG(y + 1)});
    }
  }
  return spans;
}

}  // namespace z9::render

using namespace z9::render;

extern "C" BOOL EngFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, BRUSHOBJ* pbo,
                            POINTL* pptlBrushOrg, MIX mix, FLONG flOptions) {
  z9::eng::SoftwareCallScope counted(z9::eng::SoftwareRoutine::FillPath);
  if (!pso || !ppo) return FALSE;
  // Both mixes: the background one acts on a hatch's background pixels.
  ROP4 rop4 = Rop4FromMix(mix);
  Pattern brush;
  if ((Rop3UsesPattern(rop4 & 0xFF) || Rop3UsesPattern(rop4 >> 8)) &&
      !LoadPattern(pbo, pso, &brush))
    return FALSE;
  std::vector<RECTL> clip = ClipRects(pco, SurfaceRect(pso));
  if (clip.empty()) return TRUE;
  std::vector<RECTL> rects;
  RECTL r;
  for (const RECTL& span : FillSpans(ppo, flOptions, BoundingBox(clip))) {
    for (const RECTL& c : clip) {
      if (Intersect(span, c, &r)) rects.push_back(r);
    }
  }
  POINTL org = pptlBrushOrg ? *pptlBrushOrg : POINTL{0, 0};
  RECTL trg = BoundingBox(rects);
  return BlitRects(pso, nullptr, nullptr, rects, nullptr, trg, nullptr, nullptr, &brush, org,
                   rop4);
}
