/*
 * Draws lists of single pixels through a clip and a raster operation, and gathers what line
 * drawing needs: a path's figures and the device's style steps. PlotPixels first drops the pixels
 * outside the clip, then takes one of two routes depending on whether the surface's bits are on
 * the bus. Both routes apply the pixels in the caller's order, since a repeated pixel must see the
 * result of its earlier turn.
 */
#include "engine/render/plot.h"

#include <algorithm>

#include "engine/device.h"
#include "engine/render/clip.h"
#include "engine/render/pixels.h"
#include "engine/render/rop.h"
#include "engine/render/surface_hooks.h"
#include "engine/surface.h"

namespace z9::render {

namespace {

// Row order, then column order; the sort and the span search below must both use it.
bool Before(LONG y0, LONG x0, LONG y1, LONG x1) { return y0 < y1 || (y0 == y1 && x0 < x1); }

}  // namespace

BOOL PlotPixels(SURFOBJ* pso, const std::vector<POINTL>& pixels, const std::vector<RECTL>& clip,
                const Pattern& brush, const POINTL& brushOrg, ULONG rop3) {
  std::vector<POINTL> inside;
  inside.reserve(pixels.size());
  for (const POINTL& p : pixels) {
    if (Contains(clip, p.x, p.y)) inside.push_back(p);
  }
  // 0xAA is the ROP3 that yields the destination unchanged, so no surface is opened for it.
  if (inside.empty() || rop3 == 0xAA) return TRUE;
  ULONG mask = PixelMask(pso->iBitmapFormat);
  const Rop3Eval rop(rop3);
  if (!BitsOnBus(pso)) {
    // Host memory (or a device bitmap's host copy) is drawn in place: the
    // bounding box costs nothing to open.
    RECTL box{inside[0].x, inside[0].y, inside[0].x + 1, inside[0].y + 1};
    for (const POINTL& p : inside) {
      box.left = std::min(box.left, p.x);
      box.top = std::min(box.top, p.y);
      box.right = std::max(box.right, p.x + 1);
      box.bottom = std::max(box.bottom, p.y + 1);
    }
    SurfaceWrite write(pso, box);
    if (!write.valid()) return FALSE;
    for (const POINTL& p : inside) {
      ULONG d = write.bits().Get(p.x, p.y);
      // The operation works on all 32 bits and its complements set high ones, so the result is cut
      // to the format's width.
      write.bits().Set(p.x, p.y, rop(brush.At(p.x, p.y, brushOrg), 0, d) & mask);
    }
    return TRUE;
  }
  // Only the one-row spans the pixels touch are staged, so that a line costs
  // what it draws rather than its bounding box.
  std::vector<POINTL> sorted = inside;
  // Only this copy is sorted; the drawing loop still walks the pixels in their given order.
  std::sort(sorted.begin(), sorted.end(),
            [](const POINTL& a, const POINTL& b) { return Before(a.y, a.x, b.y, b.x); });
  std::vector<RECTL> spans;
  for (const POINTL& p : sorted) {
    // Touching and repeated pixels extend the last span: x = 3, 4, 4, 6 on one row gives [3, 5)
    // and [6, 7). The spans therefore never overlap, which SurfaceWrite requires of its parts.
    if (!spans.empty() && spans.back().top == p.y && p.x <= spans.back().right)
      spans.back().right = std::max(spans.back().right, p.x + 1);
    else
      spans.push_back(RECTL{p.x, p.y, p.x + 1, p.y + 1});
  }
  SurfaceWrite write(pso, std::span<const RECTL>(spans));
  if (!write.valid()) return FALSE;
  for (const POINTL& p : inside) {
    // The span holding p: the last one that starts at or before it.
    auto after = std::upper_bound(
        spans.begin(), spans.end(), p,
        [](const POINTL& q, const RECTL& r) { return Before(q.y, q.x, r.top, r.left); });
    // The subtraction cannot go below 0, because each pixel here either began a span or joined
    // one.
    const size_t part = size_t(after - spans.begin()) - 1;
    ULONG d;
    write.bits().ReadIn(part, p.x, p.y, 1, &d);
    d = rop(brush.At(p.x, p.y, brushOrg), 0, d) & mask;
    write.bits().WriteIn(part, p.x, p.y, 1, &d);
  }
  return TRUE;
}

std::vector<Figure> ReadFigures(PATHOBJ* ppo) {
  std::vector<Figure> figures;
  if (!ppo) return figures;
  PATHOBJ_vEnumStart(ppo);
  PATHDATA pd;
  bool more;
  do {
    // Cleared on each round, so a call that fills in nothing counts as an empty record and not as
    // the previous one again.
    pd = PATHDATA{0, 0, nullptr};
    more = PATHOBJ_bEnum(ppo, &pd);
    // In a do-while, continue goes on to test more, so an empty last record still ends the loop.
    // Skipping it before a figure is added means each returned figure has at least one point.
    if (pd.count == 0 || !pd.pptfx) continue;
    // A record without the begin flag continues the last figure, or starts one if there is none
    // yet.
    if ((pd.flags & PD_BEGINSUBPATH) || figures.empty()) figures.emplace_back();
    Figure& f = figures.back();
    f.points.insert(f.points.end(), pd.pptfx, pd.pptfx + pd.count);
    if (pd.flags & PD_CLOSEFIGURE) f.closed = true;
  } while (more);
  return figures;
}

StyleSteps StyleStepsOf(SURFOBJ* pso) {
  StyleSteps steps;
  z9::eng::Surface* surface = pso ? z9::eng::SurfaceFromObject(pso) : nullptr;
  if (surface && surface->device) {
    const GDIINFO& info = surface->device->gdiInfo();
    // Without a positive denominator the defaults of StyleSteps stay, all three together.
    if (info.denStyleStep > 0) {
      steps.x = info.xStyleStep;
      steps.y = info.yStyleStep;
      steps.den = info.denStyleStep;
    }
  }
  return steps;
}

}  // namespace z9::render
