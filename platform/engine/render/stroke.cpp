// EngStrokePath and EngLineTo: cosmetic lines, solid, styled or alternate,
// through any clip. Each figure restarts the style; the style runs on
// through pixels that the clip removes. Gaps are left untouched (a pen with
// an opaque background is drawn by the caller as a solid line in the
// background colour first).
#include <vector>

#include "engine/render/bits.h"
#include "engine/render/clip.h"
#include "engine/render/line_pixels.h"
#include "engine/render/plot.h"
#include "engine/render/rop.h"
#include "engine/render/style.h"
#include "engine/software_calls.h"

namespace z9::render {
namespace {

// The drawn pixels of one figure, in order.
// A solid line only needs the pixels within window; a styled one counts
// every pixel for its style.
void FigurePixels(const Figure& f, LineStyle* style, const RECTL& window,
                  std::vector<POINTL>* out) {
  style->Restart();
  size_t n = f.points.size();
  size_t segments = f.closed ? n : n - 1;
  for (size_t i = 0; i < segments && n >= 2; ++i) {
    POINTFIX a = f.points[i], b = f.points[(i + 1) % n];
    bool yMajor = IsYMajor(a, b);
    for (const POINTL& p : LinePixels(a, b, style->solid() ? &window : nullptr)) {
      if (style->Next(yMajor)) out->push_back(p);
    }
  }
}

}  // namespace
}  // namespace z9::render

using namespace z9::render;

extern "C" BOOL EngStrokePath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* /*pxo*/,
                              BRUSHOBJ* pbo, POINTL* pptlBrushOrg, LINEATTRS* plineattrs,
                              MIX mix) {
  z9::eng::SoftwareCallScope counted(z9::eng::SoftwareRoutine::StrokePath);
  if (!pso || !ppo) return FALSE;
  ULONG rop3 = Rop3FromMix(mix & 0xFF);
  Pattern brush;
  if (Rop3UsesPattern(rop3) && !LoadPattern(pbo, pso, &brush)) return FALSE;
  std::vector<RECTL> clip = ClipRects(pco, SurfaceRect(pso));
  if (clip.empty()) return TRUE;
  LineStyle style(plineattrs, StyleStepsOf(pso));
  std::vector<POINTL> pixels;
  RECTL window = BoundingBox(clip);
  for (const Figure& f : ReadFigures(ppo)) FigurePixels(f, &style, window, &pixels);
  POINTL org = pptlBrushOrg ? *pptlBrushOrg : POINTL{0, 0};
  return PlotPixels(pso, pixels, clip, brush, org, rop3);
}

extern "C" BOOL EngLineTo(SURFOBJ* pso, CLIPOBJ* pco, BRUSHOBJ* pbo, LONG x1, LONG y1, LONG x2,
                          LONG y2, RECTL* /*prclBounds*/, MIX mix) {
  z9::eng::SoftwareCallScope counted(z9::eng::SoftwareRoutine::LineTo);
  if (!pso) return FALSE;
  // The line is drawn in 28.4: an end point it cannot hold would wrap to
  // another place on the surface.
  auto fits = [](LONG v) { return v >= -0x8000000 && v <= 0x7FFFFFF; };
  if (!fits(x1) || !fits(y1) || !fits(x2) || !fits(y2)) return FALSE;
  ULONG rop3 = Rop3FromMix(mix & 0xFF);
  Pattern brush;
  if (Rop3UsesPattern(rop3) && !LoadPattern(pbo, pso, &brush)) return FALSE;
  std::vector<RECTL> clip = ClipRects(pco, SurfaceRect(pso));
  if (clip.empty()) return TRUE;
  RECTL window = BoundingBox(clip);
  std::vector<POINTL> pixels =
      LinePixels(POINTFIX{x1 * 16, y1 * 16}, POINTFIX{x2 * 16, y2 * 16}, &window);
  return PlotPixels(pso, pixels, clip, brush, POINTL{0, 0}, rop3);
}
