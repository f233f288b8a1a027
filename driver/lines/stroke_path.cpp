// DrvStrokePath: solid cosmetic paths in 28.4 fixed point, rasterised on
// the host into strips. Styled and alternate lines go to the engine.
#include "blt/commands.h"
#include "blt/present.h"
#include "core/entry_points.h"
#include "lines/lines.h"
#include "lines/target.h"

namespace {

constexpr ULONG kClipLineRuns = 20;

// Clipped runs of each line from the engine's clip-line enumeration.
void StrokeComplex(PDEV* pdev, SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, LINEATTRS* pla,
                   ULONG rop) {
  ULONG buffer[ClipLineBytes(kClipLineRuns) / 4];
  auto* cl = reinterpret_cast<CLIPLINE*>(buffer);
  PATHOBJ_vEnumStartClipLines(ppo, pco, pso, pla);
  BOOL more;
  do {
    more = PATHOBJ_bEnumClipLines(ppo, sizeof(buffer), cl);
    // The buffer holds no more runs than its size gives, whatever the count.
    ULONG runs = cl->c < kClipLineRuns ? cl->c : kClipLineRuns;
    if (runs)
      RasterizeLines(pdev, &cl->ptfxA, &cl->ptfxB, cl->arun, runs, nullptr, StripDrawers,
                     ComplexClip, rop);
  } while (more);
}

}  // namespace

extern "C" BOOL DrvStrokePath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo,
                              BRUSHOBJ* pbo, POINTL* pptlBrushOrg, LINEATTRS* plineattrs, MIX mix) {
  DrawTarget t = TargetOf(pso);
  if (t.dib) return EngStrokePath(t.dib, ppo, pco, pxo, pbo, pptlBrushOrg, plineattrs, mix);
  PDEV* pdev = t.pdev;
  if (plineattrs->pstyle || (plineattrs->fl & LA_ALTERNATE))
    return EngStrokePath(PresentSurface(pso, pdev->MemorySurface), ppo, pco, pxo, pbo,
                         pptlBrushOrg, plineattrs, mix);

  pdev->TextDstDescriptor = t.descriptor;
  pdev->TextDstBase = t.base;
  pdev->TextForeColor = pdev->TextBackColor = pbo->iSolidColor;
  pdev->TextDstSent = 0;
  ULONG rop = MixSourceRop[mix & 0xF];
  if (rop == 0xAA) return TRUE;

  BYTE complexity = pco ? pco->iDComplexity : BYTE(DC_TRIVIAL);
  if (complexity == DC_COMPLEX) {
    StrokeComplex(pdev, pso, ppo, pco, plineattrs, rop);
    return TRUE;
  }
  RECTL reflected[4];
  const RECTL* rects = nullptr;
  ULONG flags = 0;
  if (complexity == DC_RECT) {
    BuildClipRects(pco->rclBounds, reflected);
    rects = reflected;
    flags = SimpleClip;
  }

  PATHOBJ_vEnumStart(ppo);
  POINTFIX figureStart{0, 0}, carried{0, 0};
  for (;;) {
    PATHDATA pd;
    BOOL more = PATHOBJ_bEnum(ppo, &pd);
    if (pd.count == 0 || !pd.pptfx) return TRUE;
    const POINTFIX* points = pd.pptfx;
    ULONG further = pd.count;
    POINTFIX start = carried;
    if (pd.flags & PD_BEGINSUBPATH) {
      figureStart = start = points[0];
      ++points;
      --further;
    }
    if (further) RasterizeLines(pdev, &start, points, nullptr, further, rects, StripDrawers, flags, rop);
    carried = pd.pptfx[pd.count - 1];
    if (pd.flags & PD_CLOSEFIGURE)
      RasterizeLines(pdev, &carried, &figureStart, nullptr, 1, rects, StripDrawers, flags, rop);
    if (!more) return TRUE;
  }
}
