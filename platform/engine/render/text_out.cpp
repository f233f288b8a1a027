// EngTextOut: the opaque rectangle in the opaque brush (always R2_COPYPEN),
// then the glyphs' set bits and the extra rectangles in the foreground
// brush under the foreground mix, all through the clip. Glyph k of a batch
// of a fixed-pitch string is at the batch's first position + k * ulCharInc.
// prclExtra is a list ended by a rectangle whose right and bottom are 0.
#include <vector>

#include "engine/render/bits.h"
#include "engine/render/clip.h"
#include "engine/render/plot.h"
#include "engine/render/rop.h"
#include "engine/software_calls.h"

namespace z9::render {
namespace {

void GlyphPixels(const GLYPHPOS* gp, ULONG count, ULONG charInc, std::vector<POINTL>* out) {
  if (!gp || count == 0) return;
  for (ULONG k = 0; k < count; ++k) {
    const GLYPHBITS* gb = gp[k].pgdf ? gp[k].pgdf->pgb : nullptr;
    if (!gb || gb->sizlBitmap.cx <= 0 || gb->sizlBitmap.cy <= 0) continue;
    POINTL at = charInc ? POINTL{gp[0].ptl.x + LONG(k * charInc), gp[0].ptl.y} : gp[k].ptl;
    LONG x0 = at.x + gb->ptlOrigin.x, y0 = at.y + gb->ptlOrigin.y;
    LONG stride = (gb->sizlBitmap.cx + 7) / 8;
    for (LONG y = 0; y < gb->sizlBitmap.cy; ++y) {
      const BYTE* row = gb->aj + y * stride;
      for (LONG x = 0; x < gb->sizlBitmap.cx; ++x) {
        if (row[x >> 3] & (0x80 >> (x & 7))) out->push_back(POINTL{x0 + x, y0 + y});
      }
    }
  }
}

}  // namespace
}  // namespace z9::render

using namespace z9::render;

extern "C" BOOL EngTextOut(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* /*pfo*/, CLIPOBJ* pco,
                           RECTL* prclExtra, RECTL* prclOpaque, BRUSHOBJ* pboFore,
                           BRUSHOBJ* pboOpaque, POINTL* pptlOrg, MIX mix) {
  z9::eng::SoftwareCallScope counted(z9::eng::SoftwareRoutine::TextOut);
  if (!pso) return FALSE;
  std::vector<RECTL> clip = ClipRects(pco, SurfaceRect(pso));
  if (clip.empty()) return TRUE;
  POINTL org = pptlOrg ? *pptlOrg : POINTL{0, 0};
  RECTL r;
  if (prclOpaque && !IsEmpty(*prclOpaque)) {
    Pattern opaque;
    if (!LoadPattern(pboOpaque, pso, &opaque)) return FALSE;
    std::vector<RECTL> rects;
    for (const RECTL& c : clip) {
      if (Intersect(*prclOpaque, c, &r)) rects.push_back(r);
    }
    if (!BlitRects(pso, nullptr, nullptr, rects, nullptr, *prclOpaque, nullptr, nullptr, &opaque,
                   org, 0xF0F0))
      return FALSE;
  }
  ULONG rop3 = Rop3FromMix(mix & 0xFF);
  Pattern fore;
  if (Rop3UsesPattern(rop3) && !LoadPattern(pboFore, pso, &fore)) return FALSE;
  std::vector<POINTL> pixels;
  if (pstro) {
    if (pstro->pgp) {
      GlyphPixels(pstro->pgp, pstro->cGlyphs, pstro->ulCharInc, &pixels);
    } else {
      STROBJ_vEnumStart(pstro);
      bool more;
      do {
        ULONG count = 0;
        GLYPHPOS* gp = nullptr;
        more = STROBJ_bEnum(pstro, &count, &gp);
        GlyphPixels(gp, count, pstro->ulCharInc, &pixels);
      } while (more);
    }
  }
  if (!PlotPixels(pso, pixels, clip, fore, org, rop3)) return FALSE;
  for (RECTL* extra = prclExtra; extra && !(extra->right == 0 && extra->bottom == 0); ++extra) {
    std::vector<RECTL> rects;
    for (const RECTL& c : clip) {
      if (Intersect(*extra, c, &r)) rects.push_back(r);
    }
    if (!BlitRects(pso, nullptr, nullptr, rects, nullptr, *extra, nullptr, nullptr, &fore, org,
                   rop3 | rop3 << 8))
      return FALSE;
  }
  return TRUE;
}
