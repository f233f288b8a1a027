// Reading and writing pixels of a bitmap in any of the engine's formats.
// Values are the surface's own: a palette index at 1, 4 and 8 bpp, the packed
// pixel at 16, 24 (byte 0 in bits 0-7) and 32 bpp. At 1 bpp bit 7 of a byte
// is the leftmost pixel; at 4 bpp the high nibble is.
//
// The row helpers go through the register-access routines when the row lies
// in a range a bus device has registered (video memory behind a window), so
// they also serve surfaces whose bits are on the board. The single-pixel
// helpers touch memory directly; they are for host bitmaps and tests.
#pragma once

#include "ddi/winddi.h"

namespace z9::eng {

// Bits per pixel of a BMF_* format; 0 for formats without a fixed size.
ULONG BitsPerPixel(ULONG iBitmapFormat);
// Bytes that hold width pixels of the format (no padding).
ULONG RowBytes(ULONG iBitmapFormat, LONG width);
// Bytes per row of an engine-allocated bitmap: RowBytes rounded up to a dword.
ULONG AlignedRowBytes(ULONG iBitmapFormat, LONG width);

// Address of the first byte of row y (no bounds check).
inline BYTE* ScanLine(const SURFOBJ* pso, LONG y) {
  return static_cast<BYTE*>(pso->pvScan0) + static_cast<ptrdiff_t>(y) * pso->lDelta;
}

// Inside the bitmap?
inline bool InBitmap(const SURFOBJ* pso, LONG x, LONG y) {
  return x >= 0 && y >= 0 && x < pso->sizlBitmap.cx && y < pso->sizlBitmap.cy;
}

ULONG ReadPixel(const SURFOBJ* pso, LONG x, LONG y);
void WritePixel(SURFOBJ* pso, LONG x, LONG y, ULONG value);

// count pixels of row y from column x. The caller keeps x .. x + count - 1
// inside the bitmap.
void ReadRow(const SURFOBJ* pso, LONG x, LONG y, ULONG count, ULONG* values);
void WriteRow(SURFOBJ* pso, LONG x, LONG y, ULONG count, const ULONG* values);

}  // namespace z9::eng
