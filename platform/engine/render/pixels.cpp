/*
 * Converts between the packed pixels of a bitmap row and an array of ULONGs, one word per pixel.
 * ReadPixels and WritePixels mirror each other case by case, so a change to the layout of one
 * format has to be made in both. Neither checks x or count against the row's length; the caller
 * keeps them in range.
 */
#include "engine/render/pixels.h"

#include <bit>
#include <cstring>

namespace z9::render {

static_assert(std::endian::native == std::endian::little, "32-bpp pixel words are copied as dwords");

ULONG PixelMask(ULONG iBitmapFormat) {
  ULONG bpp = BitsPerPixel(iBitmapFormat);
  // The test keeps the shift below 32, where shifting a 32-bit value would be undefined. 4 bpp
  // gives 0x0F, and a format with 0 bits gives 0.
  return bpp >= 32 ? 0xFFFFFFFFu : (1u << bpp) - 1;
}

void ReadPixels(const BYTE* row, ULONG iBitmapFormat, LONG x, LONG count, ULONG* out) {
  switch (iBitmapFormat) {
    case BMF_1BPP:
      for (LONG i = 0; i < count; ++i) {
        LONG p = x + i;
        // The leftmost pixel is the byte's high bit: pixel 10 is in byte 1, shifted down by 5.
        out[i] = (row[p >> 3] >> (7 - (p & 7))) & 1;
      }
      return;
    case BMF_4BPP:
      for (LONG i = 0; i < count; ++i) {
        LONG p = x + i;
        // Even pixels lie in the high nibble, so pixel 5 is the low nibble of byte 2.
        out[i] = (p & 1) ? (row[p >> 1] & 0x0F) : (row[p >> 1] >> 4);
      }
      return;
    case BMF_8BPP:
      for (LONG i = 0; i < count; ++i) out[i] = row[x + i];
      return;
    case BMF_16BPP: {
      const BYTE* b = row + 2 * x;
      // Assembled from bytes, low byte first, so the row needs no 2-byte alignment.
      for (LONG i = 0; i < count; ++i, b += 2) out[i] = b[0] | (ULONG(b[1]) << 8);
      return;
    }
    case BMF_24BPP: {
      const BYTE* b = row + 3 * x;
      for (LONG i = 0; i < count; ++i, b += 3)
        out[i] = b[0] | (ULONG(b[1]) << 8) | (ULONG(b[2]) << 16);
      return;
    }
    case BMF_32BPP:
      // A pixel word is the dword as it lies in memory (little-endian). One
      // pixel (lines, text) is a plain load, not a call.
      if (count == 1)
        std::memcpy(out, row + 4 * x, 4);
      else if (count > 1)
        std::memcpy(out, row + 4 * x, size_t(count) * 4);
      return;
    default:
      for (LONG i = 0; i < count; ++i) out[i] = 0;
      return;
  }
}

void WritePixels(BYTE* row, ULONG iBitmapFormat, LONG x, LONG count, const ULONG* in) {
  switch (iBitmapFormat) {
    case BMF_1BPP:
      for (LONG i = 0; i < count; ++i) {
        LONG p = x + i;
        BYTE bit = BYTE(0x80 >> (p & 7));
        // Read, change and store the byte, so that its seven other pixels survive.
        row[p >> 3] = (in[i] & 1) ? BYTE(row[p >> 3] | bit) : BYTE(row[p >> 3] & ~bit);
      }
      return;
    case BMF_4BPP:
      for (LONG i = 0; i < count; ++i) {
        LONG p = x + i;
        BYTE v = BYTE(in[i] & 0x0F);
        BYTE& b = row[p >> 1];
        b = (p & 1) ? BYTE((b & 0xF0) | v) : BYTE((b & 0x0F) | (v << 4));
      }
      return;
    case BMF_8BPP:
      for (LONG i = 0; i < count; ++i) row[x + i] = BYTE(in[i]);
      return;
    case BMF_16BPP: {
      BYTE* b = row + 2 * x;
      for (LONG i = 0; i < count; ++i, b += 2) {
        // Bits of the word above the format's width are dropped here.
        b[0] = BYTE(in[i]);
        b[1] = BYTE(in[i] >> 8);
      }
      return;
    }
    case BMF_24BPP: {
      BYTE* b = row + 3 * x;
      for (LONG i = 0; i < count; ++i, b += 3) {
        b[0] = BYTE(in[i]);
        b[1] = BYTE(in[i] >> 8);
        b[2] = BYTE(in[i] >> 16);
      }
      return;
    }
    case BMF_32BPP:
      if (count == 1)
        std::memcpy(row + 4 * x, in, 4);
      else if (count > 1)
        std::memcpy(row + 4 * x, in, size_t(count) * 4);
      return;
    default:
      return;
  }
}

}  // namespace z9::render
