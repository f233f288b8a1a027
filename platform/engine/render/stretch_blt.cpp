// EngStretchBlt. Target pixel x of [l, r) takes source column
// sl + floor((2 (x - l) + 1) sw / (2 dw)), the source pixel under its centre
// (COLORONCOLOR and HALFTONE). BLACKONWHITE and WHITEONBLACK combine the
// source pixels that fall on one target pixel with AND and OR (of the
// translated words), which keeps black or white lines when shrinking. A
// target or source rectangle given right to left or bottom to top mirrors
// the picture. The mask is not supported.
#include <algorithm>
#include <vector>

#include "engine/render/clip.h"
#include "engine/render/pixels.h"
#include "engine/render/plot.h"
#include "engine/render/surface_hooks.h"
#include "engine/render/xlate.h"
#include "engine/software_calls.h"

namespace z9::render {
namespace {

using i64 = long long;

enum class Sampling { kCentre, kCombine };

// Source indices [first, last) behind target index i of a run of dw pixels
// that shows sw source pixels; with centre sampling only the one under the
// centre.
void SourceSpan(i64 i, i64 dw, i64 sw, Sampling sampling, i64* first, i64* last) {
  if (sampling == Sampling::kCentre) {
    *first = (2 * i + 1) * sw / (2 * dw);
    *last = *first + 1;
    return;
  }
  *first = i * sw / dw;
  *last = std::max((i + 1) * sw / dw, *first + 1);
}

}  // namespace
}  // namespace z9::render

using namespace z9::render;

extern "C" BOOL EngStretchBlt(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco,
                              XLATEOBJ* pxlo, COLORADJUSTMENT* /*pca*/, POINTL* /*pptlHTOrg*/,
                              RECTL* prclDest, RECTL* prclSrc, POINTL* /*pptlMask*/, ULONG iMode) {
  z9::eng::SoftwareCallScope counted(z9::eng::SoftwareRoutine::StretchBlt);
  if (!psoDest || !psoSrc || !prclDest || !prclSrc || psoMask) return FALSE;
  if (!BitsPerPixel(psoDest->iBitmapFormat) || !BitsPerPixel(psoSrc->iBitmapFormat)) return FALSE;
  bool mirrorX = (prclDest->right < prclDest->left) != (prclSrc->right < prclSrc->left);
  bool mirrorY = (prclDest->bottom < prclDest->top) != (prclSrc->bottom < prclSrc->top);
  RECTL dst{std::min(prclDest->left, prclDest->right), std::min(prclDest->top, prclDest->bottom),
            std::max(prclDest->left, prclDest->right), std::max(prclDest->top, prclDest->bottom)};
  RECTL src{std::min(prclSrc->left, prclSrc->right), std::min(prclSrc->top, prclSrc->bottom),
            std::max(prclSrc->left, prclSrc->right), std::max(prclSrc->top, prclSrc->bottom)};
  if (IsEmpty(dst) || IsEmpty(src)) return TRUE;
  RECTL readable;
  if (!Intersect(src, SurfaceRect(psoSrc), &readable)) return TRUE;
  RECTL bound;
  if (!Intersect(dst, SurfaceRect(psoDest), &bound)) return TRUE;
  std::vector<RECTL> clip = ClipRects(pco, bound);
  if (clip.empty()) return TRUE;
  bool combine = iMode == BLACKONWHITE || iMode == WHITEONBLACK;
  Sampling sampling = combine ? Sampling::kCombine : Sampling::kCentre;
  bool useAnd = iMode == BLACKONWHITE;

  // The part of the source rectangle that lies on the source surface,
  // translated, read before anything is written; the rest reads as 0. Only
  // that part is held, so a source rectangle far beyond the surface costs
  // no more than the surface.
  const i64 sw = i64{src.right} - src.left, sh = i64{src.bottom} - src.top;
  const LONG rw = readable.right - readable.left, rh = readable.bottom - readable.top;
  std::vector<ULONG> pixels(size_t(rw) * size_t(rh), 0);
  {
    SurfaceRead read(psoSrc, readable);
    if (!read.valid()) return FALSE;
    Translator xlate(pxlo, psoSrc->iBitmapFormat, psoDest->iBitmapFormat);
    for (LONG y = readable.top; y < readable.bottom; ++y) {
      ULONG* row = &pixels[size_t(y - readable.top) * size_t(rw)];
      read.bits().Read(readable.left, y, rw, row);
      xlate.Apply(row, rw);
    }
  }
  const i64 rx0 = i64{readable.left} - src.left, ry0 = i64{readable.top} - src.top;
  auto sourceAt = [&](i64 sx, i64 sy) -> ULONG {
    sx -= rx0;
    sy -= ry0;
    if (sx < 0 || sy < 0 || sx >= rw || sy >= rh) return 0;
    return pixels[size_t(sy) * size_t(rw) + size_t(sx)];
  };
  const i64 dw = i64{dst.right} - dst.left, dh = i64{dst.bottom} - dst.top;
  RECTL box = BoundingBox(clip);
  SurfaceWrite write(psoDest, box);
  if (!write.valid()) return FALSE;
  std::vector<ULONG> row;
  for (const RECTL& c : clip) {
    row.resize(size_t(c.right - c.left));
    for (LONG y = c.top; y < c.bottom; ++y) {
      i64 iy = mirrorY ? dh - 1 - (y - dst.top) : y - dst.top;
      i64 sy0, sy1;
      SourceSpan(iy, dh, sh, sampling, &sy0, &sy1);
      for (LONG x = c.left; x < c.right; ++x) {
        i64 ix = mirrorX ? dw - 1 - (x - dst.left) : x - dst.left;
        i64 sx0, sx1;
        SourceSpan(ix, dw, sw, sampling, &sx0, &sx1);
        if (!combine) {
          row[size_t(x - c.left)] = sourceAt(sx0, sy0);
          continue;
        }
        // Only the span's part on the source surface is visited; the rest
        // reads as 0, which an AND takes in once and an OR ignores.
        const i64 ax0 = std::max(sx0, rx0), ax1 = std::min(sx1, rx0 + rw);
        const i64 ay0 = std::max(sy0, ry0), ay1 = std::min(sy1, ry0 + rh);
        const bool partly = ax0 > sx0 || ax1 < sx1 || ay0 > sy0 || ay1 < sy1;
        ULONG v = useAnd && !partly ? 0xFFFFFFFF : 0;
        for (i64 sy = ay0; sy < ay1; ++sy) {
          for (i64 sx = ax0; sx < ax1; ++sx) {
            const ULONG p = pixels[size_t(sy - ry0) * size_t(rw) + size_t(sx - rx0)];
            v = useAnd ? v & p : v | p;
          }
        }
        row[size_t(x - c.left)] = v;
      }
      write.bits().Write(c.left, y, c.right - c.left, row.data());
    }
  }
  return TRUE;
}
