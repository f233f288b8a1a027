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

  // The whole source rectangle, translated, read before anything is written.
  LONG sw = src.right - src.left, sh = src.bottom - src.top;
  std::vector<ULONG> pixels(size_t(sw) * sh, 0);
  {
    SurfaceRead read(psoSrc, readable);
    if (!read.valid()) return FALSE;
    Translator xlate(pxlo, psoSrc->iBitmapFormat, psoDest->iBitmapFormat);
    LONG rw = readable.right - readable.left;
    for (LONG y = readable.top; y < readable.bottom; ++y) {
      ULONG* row = &pixels[size_t(y - src.top) * sw + (readable.left - src.left)];
      read.bits().Read(readable.left, y, rw, row);
      xlate.Apply(row, rw);
    }
  }
  LONG dw = dst.right - dst.left, dh = dst.bottom - dst.top;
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
        ULONG v = useAnd ? 0xFFFFFFFF : 0;
        for (i64 sy = sy0; sy < sy1; ++sy) {
          for (i64 sx = sx0; sx < sx1; ++sx) {
            ULONG p = pixels[size_t(sy) * sw + size_t(sx)];
            if (!combine) v = p;
            else if (useAnd) v &= p;
            else v |= p;
          }
        }
        row[size_t(x - c.left)] = v;
      }
      write.bits().Write(c.left, y, c.right - c.left, row.data());
    }
  }
  return TRUE;
}
