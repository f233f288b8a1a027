// Pixel words of every bitmap format and row access to them. A pixel word
// is the pixel's bits as a ULONG: a palette index at 1, 4 and 8 bpp, the
// 16-bit word at 16 bpp, 0x00RRGGBB at 24 bpp and the whole dword at 32 bpp.
#pragma once

#include "ddi/winddi.h"
#include "engine/pixels.h"

namespace z9::render {

// Bits per pixel of a BMF_* format; 0 for formats that are not drawn.
using z9::eng::BitsPerPixel;
// The bits a pixel word of the format can hold (0xFFFFFFFF at 32 bpp).
ULONG PixelMask(ULONG iBitmapFormat);

// Reads count pixel words of a row starting at pixel x (row points at the
// row's first byte). The format must have BitsPerPixel != 0.
void ReadPixels(const BYTE* row, ULONG iBitmapFormat, LONG x, LONG count, ULONG* out);
// Writes count pixel words; other pixels sharing a byte are kept.
void WritePixels(BYTE* row, ULONG iBitmapFormat, LONG x, LONG count, const ULONG* in);

}  // namespace z9::render
