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

// Pixels are drawn in batches as the lines are walked, so that memory does
// not grow with a line's length (a styled line counts every pixel for its
// style, however far outside the clip).
constexpr size_t kBatch = 4096;

class Plotter {
 public:
  Plotter(SURFOBJ* pso, const std::vector<RECTL>& clip, const Pattern& brush, POINTL org,
          ULONG rop3)
      : pso_(pso), clip_(clip), window_(BoundingBox(clip)), brush_(brush), org_(org), rop3_(rop3) {
    batch_.reserve(kBatch);
  }
  const RECTL& window() const { return window_; }
  void Add(const POINTL& p) {
    if (p.x < window_.left || p.x >= window_.right || p.y < window_.top || p.y >= window_.bottom)
      return;
    batch_.push_back(p);
    if (batch_.size() == kBatch) Flush();
  }
  void Flush() {
    if (!batch_.empty() && !PlotPixels(pso_, batch_, clip_, brush_, org_, rop3_)) ok_ = false;
    batch_.clear();
  }
  BOOL ok() const { return ok_; }

 private:
  SURFOBJ* pso_;
  const std::vector<RECTL>& clip_;
  RECTL window_;
  const Pattern& brush_;
  POINTL org_;
  ULONG rop3_;
  std::vector<POINTL> batch_;
  bool ok_ = true;
};

// The drawn pixels of one figure, in order. A solid line only needs the
// pixels within the window; a styled one counts every pixel for its style.
void DrawFigure(const Figure& f, LineStyle* style, Plotter* plot) {
  style->Restart();
  size_t n = f.points.size();
  size_t segments = f.closed ? n : n - 1;
  for (size_t i = 0; i < segments && n >= 2; ++i) {
    POINTFIX a = f.points[i], b = f.points[(i + 1) % n];
    bool yMajor = IsYMajor(a, b);
    LineWalk walk(a, b, style->solid() ? &plot->window() : nullptr);
    POINTL p;
    while (walk.Next(&p)) {
      if (style->Next(yMajor)) plot->Add(p);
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
  POINTL org = pptlBrushOrg ? *pptlBrushOrg : POINTL{0, 0};
  Plotter plot(pso, clip, brush, org, rop3);
  for (const Figure& f : ReadFigures(ppo)) DrawFigure(f, &style, &plot);
  plot.Flush();
  return plot.ok();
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
