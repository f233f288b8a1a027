/*
 * Helpers that the line and text routines share: one applies a raster operation to a list of
 * pixels, one gathers a path's points into figures, and one fetches the device's style steps.
 * Plotting filters by the clip first, so the surface is opened once, for just the box around the
 * surviving pixels.
 */
#include "engine/render/plot.h"

#include "engine/device.h"
#include "engine/render/clip.h"
#include "engine/render/pixels.h"
#include "engine/render/rop.h"
#include "engine/render/surface_hooks.h"
#include "engine/surface.h"

namespace z9::render {

BOOL PlotPixels(SURFOBJ* pso, const std::vector<POINTL>& pixels, const std::vector<RECTL>& clip,
                const Pattern& brush, const POINTL& brushOrg, ULONG rop3) {
  std::vector<POINTL> inside;
  inside.reserve(pixels.size());
  for (const POINTL& p : pixels) {
    if (Contains(clip, p.x, p.y)) inside.push_back(p);
  }
  // 0xAA yields the destination unchanged, so the surface need not be opened.
  if (inside.empty() || rop3 == 0xAA) return TRUE;
  RECTL box{inside[0].x, inside[0].y, inside[0].x + 1, inside[0].y + 1};
  for (const POINTL& p : inside) {
    if (p.x < box.left) box.left = p.x;
    if (p.y < box.top) box.top = p.y;
    if (p.x >= box.right) box.right = p.x + 1;
    if (p.y >= box.bottom) box.bottom = p.y + 1;
  }
  SurfaceWrite write(pso, box);
  if (!write.valid()) return FALSE;
  ULONG mask = PixelMask(pso->iBitmapFormat);
  const Rop3Eval rop(rop3);
  for (const POINTL& p : inside) {
    ULONG d = write.bits().Get(p.x, p.y);
    // The operation may invert all 32 bits; the mask drops those beyond the pixel's width.
    write.bits().Set(p.x, p.y, rop(brush.At(p.x, p.y, brushOrg), 0, d) & mask);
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
    // Cleared each round, so an enumeration that fills in nothing reads as an empty batch.
    pd = PATHDATA{0, 0, nullptr};
    more = PATHOBJ_bEnum(ppo, &pd);
    if (pd.count == 0 || !pd.pptfx) continue;
    // A batch without PD_BEGINSUBPATH carries on the previous figure, so its points are appended
    // there.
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
    if (info.denStyleStep > 0) {
      steps.x = info.xStyleStep;
      steps.y = info.yStyleStep;
      steps.den = info.denStyleStep;
    }
  }
  return steps;
}

}  // namespace z9::render
