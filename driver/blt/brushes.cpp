// Brush realisation: patterns in the mode's pixel format, rotated to the
// brush origin before a pattern fill.
#include <string.h>

#include "blt/blt.h"
#include "blt/dither.h"
#include "blt/present.h"
#include "core/entry_points.h"

namespace {

// A surface with a driver record gives its own Pdev; any other falls back to its dhpdev handle.
// The result is null when neither is there, which DrvRealizeBrush refuses.
PDEV* PdevOfTarget(SURFOBJ* pso) {
  if (!pso) return nullptr;
  if (DeviceSurface* record = RecordOf(pso)) return record->Pdev;
  return pso->dhpdev ? PdevOf(pso->dhpdev) : nullptr;
}

// Leaves the pattern and both colours unset for the caller to fill. The engine owns the memory, so
// later failure paths return without freeing it.
RealizedBrush* AllocBrush(BRUSHOBJ* pbo, const PDEV* pdev) {
  auto* brush = static_cast<RealizedBrush*>(BRUSHOBJ_pvAllocRbrush(pbo, RealizedBrushBytes(pdev)));
  if (!brush) return nullptr;
  brush->Flags = 0;
  brush->Reserved0 = 0;
  brush->OriginX = kNoOrigin;
  brush->OriginY = 0;
  brush->Reserved1 = 0;
  brush->Aligned = nullptr;
  return brush;
}

// The product is signed and 64 bits wide, so a bitmap with a negative lDelta steps backwards from
// pvScan0.
const BYTE* PatternRow(const SURFOBJ* pso, LONG y) {
  return static_cast<const BYTE*>(pso->pvScan0) + LONGLONG(y) * pso->lDelta;
}

// A 32-bpp 24 x 24 pattern that repeats every 8 pixels in both directions
// is taken as its top-left 8 x 8 cell.
bool Repeating24(const SURFOBJ* pso) {
  if (pso->iBitmapFormat != BMF_32BPP || pso->sizlBitmap.cx != 24 || pso->sizlBitmap.cy != 24)
    return false;
  auto pixel = [&](LONG row, LONG c) {
    ULONG v;
    memcpy(&v, PatternRow(pso, row) + 4 * c, 4);
    return v;
  };
  // Comparing columns 0-15 with those 8 further right covers the full width of the first 8 rows;
  // the next loop carries that down to row 23. Pixel (20, 19), as row and column, is thus tied
  // through (12, 19), (4, 19) and (4, 11) to (4, 3).
  for (LONG row = 0; row < 8; ++row)
    for (LONG c = 0; c < 16; ++c)
      if (pixel(row, c) != pixel(row, c + 8)) return false;
  for (LONG row = 0; row < 16; ++row)
    for (LONG c = 0; c < 24; ++c)
      if (pixel(row, c) != pixel(row + 8, c)) return false;
  return true;
}

// An index past the end of the table gives 0 instead of reading beyond it.
ULONG XlateEntry(const XLATEOBJ* pxlo, ULONG i) {
  return i < pxlo->cEntries ? pxlo->pulXlate[i] : 0;
}

}  // namespace

extern "C" BOOL DrvRealizeBrush(BRUSHOBJ* pbo, SURFOBJ* psoTarget, SURFOBJ* psoPattern, SURFOBJ*,
                                XLATEOBJ* pxlo, ULONG iHatch) {
  PDEV* pdev = PdevOfTarget(psoTarget);
  if (!pbo || !pdev || !(pdev->StateFlags & StateScratchArea)) return FALSE;
  const LONG bpp = pdev->BytesPerPixel;

  if (iHatch & RB_DITHERCOLOR) {
    // A dither is made of palette indices: only an 8-bpp mode can use it;
    // elsewhere the engine draws the solid colour.
    if (pdev->BitmapFormat != BMF_8BPP) return FALSE;
    RealizedBrush* brush = AllocBrush(pbo, pdev);
    if (!brush) return FALSE;
    DitherVertex list[4];
    DitherVertex* end = FindDitherVertices(iHatch & 0xFFFFFF, list);
    BuildDitherPattern(PatternOf(brush), list, end);
    return TRUE;
  }

  if (!psoPattern || !psoPattern->pvScan0) return FALSE;
  const bool cell8 = psoPattern->sizlBitmap.cx == 8 && psoPattern->sizlBitmap.cy == 8;
  // Shape is checked before allocation, so a refused pattern allocates nothing.
  if (!cell8 && !Repeating24(psoPattern)) return FALSE;
  RealizedBrush* brush = AllocBrush(pbo, pdev);
  if (!brush) return FALSE;

  const ULONG format = psoPattern->iBitmapFormat;
  if (format == pdev->BitmapFormat && TrivialXlate(pxlo)) {
    for (LONG r = 0; r < 8; ++r) memcpy(PatternOf(brush) + r * 8 * bpp, PatternRow(psoPattern, r), 8 * bpp);
    return TRUE;
  }
  if (format == BMF_1BPP) {
    if (!pxlo || !pxlo->pulXlate) return FALSE;
    // Row r goes to byte 2r, the spacing AlignBrush reads; the odd bytes stay unwritten.
    for (LONG r = 0; r < 8; ++r) PatternOf(brush)[2 * r] = PatternRow(psoPattern, r)[0];
    brush->Flags = RealizedMono;
    brush->Foreground = XlateEntry(pxlo, 1);
    brush->Background = XlateEntry(pxlo, 0);
    return TRUE;
  }
  if (format == BMF_4BPP && pdev->BitmapFormat == BMF_8BPP && pxlo && pxlo->pulXlate) {
    for (LONG r = 0; r < 8; ++r) {
      const BYTE* row = PatternRow(psoPattern, r);
      for (LONG i = 0; i < 4; ++i) {
        // The high nibble is the left pixel: byte 0x3A writes entry 3, then entry 10.
        PatternOf(brush)[r * 8 + 2 * i] = BYTE(XlateEntry(pxlo, row[i] >> 4));
        PatternOf(brush)[r * 8 + 2 * i + 1] = BYTE(XlateEntry(pxlo, row[i] & 0xF));
      }
    }
    return TRUE;
  }
  // Any other format: the engine converts the cell into the mode's format,
  // written through the scratch DIB pointed at the pattern.
  SURFOBJ* dib = pdev->ScreenDib;
  if (!dib) return FALSE;
  // The DIB belongs to the PDEV and is only borrowed. Its three changed fields are put back even
  // when the copy fails; otherwise it would keep pointing into this brush.
  const SURFOBJ saved = *dib;
  dib->pvScan0 = PatternOf(brush);
  dib->lDelta = 8 * bpp;
  dib->sizlBitmap = SIZEL{8, 8};
  RECTL cellRect = {0, 0, 8, 8};
  POINTL origin = {0, 0};
  const BOOL ok = EngCopyBits(dib, psoPattern, nullptr, pxlo, &cellRect, &origin);
  dib->pvScan0 = saved.pvScan0;
  dib->lDelta = saved.lDelta;
  dib->sizlBitmap = saved.sizlBitmap;
  return ok;
}

// Rotates from the untouched pattern into the separate aligned area, so repeated calls with new
// origins do not accumulate.
void AlignBrush(PDEV* pdev, RealizedBrush* brush, POINTL origin) {
  brush->OriginX = origin.x;
  brush->OriginY = origin.y;
  brush->Reserved0 = 0;
  brush->Aligned = AlignedArea(brush, pdev);
  // The unsigned conversion makes negative origins wrap properly: -3 gives 5.
  const ULONG xs = ULONG(origin.x) & 7, ys = ULONG(origin.y) & 7;
  BYTE* out = brush->Aligned;
  if (brush->Flags & RealizedMono) {
    // Bit 7 is the leftmost pixel: the pixels move xs places right.
    for (ULONG r = 0; r < 8; ++r) {
      const ULONG row = PatternOf(brush)[2 * r];
      // With xs 1, 0x81 becomes 0xC0: the rightmost pixel wraps to the left. Aligned rows are one
      // byte apart, not two.
      out[(r + ys) & 7] = BYTE((row >> xs) | (row << (8 - xs)));
    }
    return;
  }
  const ULONG bpp = ULONG(pdev->BytesPerPixel), rowBytes = 8 * bpp;
  for (ULONG r = 0; r < 8; ++r) {
    const BYTE* src = PatternOf(brush) + r * rowBytes;
    BYTE* dst = out + ((r + ys) & 7) * rowBytes;
    // At 2 bytes per pixel and xs 3, the first 5 pixels land at byte 6 and the last 3 wrap to byte
    // 0. With xs 0 the second copy has length zero.
    memcpy(dst + xs * bpp, src, (8 - xs) * bpp);
    memcpy(dst, src + (8 - xs) * bpp, xs * bpp);
  }
}
