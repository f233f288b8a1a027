// DrvTextOut: the opaque rectangle and the glyphs on the engine; whatever
// the glyph commands cannot carry goes to EngTextOut.
#include "blt/present.h"
#include "core/entry_points.h"
#include "lines/target.h"
#include "text/text.h"

// Draws a string in one call. A target with a DIB goes to GDI at once; otherwise destination and
// colours are stored in the PDEV for the rectangle and glyph helpers, so they are set before
// either runs. The background goes first because the transparent glyphs must land on top of it.
extern "C" BOOL DrvTextOut(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco,
                           RECTL* prclExtra, RECTL* prclOpaque, BRUSHOBJ* pboFore,
                           BRUSHOBJ* pboOpaque, POINTL* pptlOrg, MIX mix) {
  DrawTarget t = TargetOf(pso);
  if (t.dib)
    return EngTextOut(t.dib, pstro, pfo, pco, prclExtra, prclOpaque, pboFore, pboOpaque, pptlOrg,
                      mix);
  PDEV* pdev = t.pdev;
  auto software = [&] {
    return EngTextOut(PresentSurface(pso, pdev->MemorySurface), pstro, pfo, pco, prclExtra,
                      prclOpaque, pboFore, pboOpaque, pptlOrg, mix);
  };
  // Tested before any command is sent; a first glyph of 255 by 255 still passes.
  if (pstro->pgp && pstro->cGlyphs) {
    const GLYPHBITS* first = pstro->pgp[0].pgdf->pgb;
    if (first->sizlBitmap.cx > 255 || first->sizlBitmap.cy > 255) return software();
  }

  pdev->TextDstBase = t.base;
  pdev->TextDstDescriptor = t.descriptor;
  pdev->TextForeColor = pboFore->iSolidColor;
  pdev->TextBackColor = pboOpaque ? pboOpaque->iSolidColor : 0;
  // Cleared per call, so the first command that needs the secondary descriptor loads this
  // target's.
  pdev->TextDstSent = 0;
  const BYTE complexity = pco ? pco->iDComplexity : BYTE(DC_TRIVIAL);

  if (prclOpaque) {
    if (complexity == DC_TRIVIAL)
      TextOpaqueRect(pdev, *prclOpaque);
    else
      TextOpaqueRectClipped(pdev, 1, prclOpaque, pco);
  }
  BOOL drawn = complexity == DC_TRIVIAL ? TextGlyphs(pdev, pstro, kGlyphHeader)
                                        : TextGlyphsClipped(pdev, pstro, pco, kGlyphHeader | kGlyphClippedBits);
  // The fallback repeats the whole call, background included.
  return drawn ? TRUE : software();
}
