// EngBitBlt, EngCopyBits and EngPaint: every ROP4 on every format, pixel by
// pixel in pixel words, after reading the whole source (so that overlapping
// copies read the source before any of it is written).
#include <algorithm>
#include <climits>
#include <vector>

#include "engine/render/bits.h"
#include "engine/render/brush.h"
#include "engine/render/clip.h"
#include "engine/render/fast_paths.h"
#include "engine/render/pixels.h"
#include "engine/render/rop.h"
#include "engine/render/surface_hooks.h"
#include "engine/render/xlate.h"
#include "engine/software_calls.h"

namespace z9::render {
namespace {

// A rectangle of source pixel words read ahead of the drawing.
struct Block {
  RECTL rect{};  // in target coordinates
  LONG width = 0;
  std::vector<ULONG> words;
  ULONG At(LONG x, LONG y) const { return words[size_t(y - rect.top) * width + (x - rect.left)]; }
};

// Reads the source pixels behind target rectangle box (target pixel (x, y)
// takes source pixel (x + dx, y + dy)), translated into target words.
bool ReadBlock(SURFOBJ* pso, const RECTL& box, LONG dx, LONG dy, const Translator* xlate,
               Block* out) {
  RECTL src{box.left + dx, box.top + dy, box.right + dx, box.bottom + dy};
  SurfaceRead read(pso, src);
  if (!read.valid()) return false;
  out->rect = box;
  out->width = box.right - box.left;
  out->words.assign(size_t(out->width) * (box.bottom - box.top), 0);
  for (LONG y = box.top; y < box.bottom; ++y) {
    ULONG* row = &out->words[size_t(y - box.top) * out->width];
    read.bits().Read(src.left, y + dy, out->width, row);
    if (xlate) xlate->Apply(row, out->width);
  }
  return true;
}

}  // namespace

// The general block transfer that EngBitBlt and the other routines share;
// rects are already clipped to the target and to the source.
BOOL BlitRects(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, const std::vector<RECTL>& rects,
               XLATEOBJ* pxlo, const RECTL& trg, const POINTL* pptlSrc, const POINTL* pptlMask,
               const Pattern* pattern, const POINTL& brushOrg, ROP4 rop4) {
  if (rects.empty()) return TRUE;
  ULONG fore = rop4 & 0xFF, back = (rop4 >> 8) & 0xFF;
  // The foreground ROP applies where the mask is 1; without a mask, a
  // monochrome brush (a hatch) is the mask: its 1 bits are foreground.
  bool masked = fore != back && psoMask && pptlMask;
  bool brushMasked = fore != back && !masked && pattern && !pattern->foreground.empty();
  if (!masked && !brushMasked) back = fore;
  RECTL box = BoundingBox(rects);
  ULONG dstFormat = psoTrg->iBitmapFormat;
  ULONG mask = PixelMask(dstFormat);

  const bool usesSource = Rop3UsesSource(fore) || Rop3UsesSource(back);
  if (usesSource && (!psoSrc || !pptlSrc)) return FALSE;
  bool usesPattern = Rop3UsesPattern(fore) || Rop3UsesPattern(back);
  if (usesPattern && !pattern) return FALSE;
  if (fore == back) {
    // One ROP throughout: the fast paths take it when the source needs no
    // translation.
    const bool plainSource = !usesSource || (psoSrc->iBitmapFormat == dstFormat &&
                                             (!pxlo || (pxlo->flXlate & XO_TRIVIAL)));
    if (plainSource) {
      FastBlit call;
      call.target = psoTrg;
      call.source = usesSource ? psoSrc : nullptr;
      call.rects = &rects;
      call.box = box;
      if (usesSource) {
        call.dx = pptlSrc->x - trg.left;
        call.dy = pptlSrc->y - trg.top;
      }
      call.pattern = usesPattern ? pattern : nullptr;
      call.brushOrg = brushOrg;
      call.rop3 = fore;
      switch (TryFastBlit(call)) {
        case FastResult::kDrawn: return TRUE;
        case FastResult::kFailed: return FALSE;
        case FastResult::kDeclined: break;
      }
    }
  }

  Block src, msk;
  if (usesSource) {
    Translator xlate(pxlo, psoSrc->iBitmapFormat, dstFormat);
    if (!ReadBlock(psoSrc, box, pptlSrc->x - trg.left, pptlSrc->y - trg.top, &xlate, &src))
      return FALSE;
  }
  if (masked) {
    if (psoMask->iBitmapFormat != BMF_1BPP) return FALSE;
    if (!ReadBlock(psoMask, box, pptlMask->x - trg.left, pptlMask->y - trg.top, nullptr, &msk))
      return FALSE;
  }
  // Only the rectangles are staged: a fill path's spans, not their box.
  SurfaceWrite write(psoTrg, std::span<const RECTL>(rects));
  if (!write.valid()) return FALSE;
  Bits& dst = write.bits();
  const Rop3Eval foreRop(fore), backRop(back);
  std::vector<ULONG> row;
  for (size_t part = 0; part < rects.size(); ++part) {
    const RECTL& r = rects[part];
    LONG w = r.right - r.left;
    row.resize(size_t(w));
    for (LONG y = r.top; y < r.bottom; ++y) {
      dst.ReadIn(part, r.left, y, w, row.data());
      for (LONG i = 0; i < w; ++i) {
        LONG x = r.left + i;
        ULONG s = src.words.empty() ? 0 : src.At(x, y);
        ULONG p = usesPattern ? pattern->At(x, y, brushOrg) : 0;
        bool foreground = masked        ? (msk.At(x, y) & 1) != 0
                          : brushMasked ? pattern->foreground[pattern->Index(x, y, brushOrg)] != 0
                                        : true;
        const Rop3Eval& rop = foreground ? foreRop : backRop;
        row[size_t(i)] = rop(p, s, row[size_t(i)]) & mask;
      }
      dst.WriteIn(part, r.left, y, w, row.data());
    }
  }
  return TRUE;
}

namespace {

// Cuts bound to the target pixels whose pixel in pso exists, pso's pixel pt
// lying under the target rectangle's top-left corner. False when nothing
// is left.
bool CutToSurface(RECTL* bound, const SURFOBJ* pso, const POINTL& pt, const RECTL& trg) {
  const LONGLONG dx = LONGLONG{pt.x} - trg.left, dy = LONGLONG{pt.y} - trg.top;
  const RECTL s = SurfaceRect(pso);
  auto shifted = [](LONGLONG v) {
    return LONG(std::clamp<LONGLONG>(v, LONG_MIN, LONG_MAX));
  };
  const RECTL inTrg{shifted(s.left - dx), shifted(s.top - dy), shifted(s.right - dx),
                    shifted(s.bottom - dy)};
  return Intersect(*bound, inTrg, bound);
}

}  // namespace

// Clips the target rectangle to the surface, the clip object and the
// surfaces the call reads (the source when the ROP reads it, the mask when
// it selects between two ROPs), into *out.
void TargetRects(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco,
                 const RECTL& trg, const POINTL* pptlSrc, const POINTL* pptlMask,
                 std::vector<RECTL>* out) {
  out->clear();
  RECTL bound;
  if (!Intersect(trg, SurfaceRect(psoTrg), &bound)) return;
  if (psoSrc && pptlSrc && !CutToSurface(&bound, psoSrc, *pptlSrc, trg)) return;
  if (psoMask && pptlMask && !CutToSurface(&bound, psoMask, *pptlMask, trg)) return;
  ClipRectsInto(pco, bound, out);
}

}  // namespace z9::render

using namespace z9::render;

extern "C" BOOL EngBitBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco,
                          XLATEOBJ* pxlo, RECTL* prclTrg, POINTL* pptlSrc, POINTL* pptlMask,
                          BRUSHOBJ* pbo, POINTL* pptlBrush, ROP4 rop4) {
  z9::eng::SoftwareCallScope counted(z9::eng::SoftwareRoutine::BitBlt);
  if (!psoTrg || !prclTrg) return FALSE;
  ULONG fore = rop4 & 0xFF, back = (rop4 >> 8) & 0xFF;
  if (fore == 0xAA && back == 0xAA) return TRUE;
  if (!BitsPerPixel(psoTrg->iBitmapFormat)) return FALSE;
  bool usesSource = Rop3UsesSource(fore) || Rop3UsesSource(back);
  if (usesSource && (!psoSrc || !pptlSrc)) return FALSE;
  Pattern pattern;
  bool usesPattern = Rop3UsesPattern(fore) || Rop3UsesPattern(back);
  if (usesPattern && !LoadPattern(pbo, psoTrg, &pattern)) return FALSE;
  POINTL org = pptlBrush ? *pptlBrush : POINTL{0, 0};
  const bool masked = fore != back && psoMask && pptlMask;
  PooledRects pooled;
  std::vector<RECTL>& rects = pooled.get();
  TargetRects(psoTrg, usesSource ? psoSrc : nullptr, masked ? psoMask : nullptr, pco, *prclTrg,
              pptlSrc, pptlMask, &rects);
  return BlitRects(psoTrg, usesSource ? psoSrc : nullptr, psoMask, rects, pxlo, *prclTrg, pptlSrc,
                   pptlMask, usesPattern ? &pattern : nullptr, org, rop4);
}

extern "C" BOOL EngCopyBits(SURFOBJ* psoDst, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo,
                            RECTL* prclDst, POINTL* pptlSrc) {
  z9::eng::SoftwareCallScope counted(z9::eng::SoftwareRoutine::CopyBits);
  return EngBitBlt(psoDst, psoSrc, nullptr, pco, pxlo, prclDst, pptlSrc, nullptr, nullptr, nullptr,
                   0xCCCC);
}

extern "C" BOOL EngPaint(SURFOBJ* pso, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg,
                         MIX mix) {
  z9::eng::SoftwareCallScope counted(z9::eng::SoftwareRoutine::Paint);
  if (!pso || !pco) return FALSE;
  RECTL bounds = pco->rclBounds;
  return EngBitBlt(pso, nullptr, nullptr, pco, nullptr, &bounds, nullptr, nullptr, pbo,
                   pptlBrushOrg, Rop4FromMix(mix));
}
