/*
 * Reads and writes pixel values of 1 to 32 bits in surface rows, singly or in runs. ScanLine finds
 * the row, and Decode and Encode unpack and pack the bits. For runs, SpanOf works out which bytes
 * are touched; a span on the bus then moves as one block through a staging buffer, while other
 * memory is handled in place. Coordinates and counts are not checked against the surface, so
 * callers must clip first.
 */
#include "engine/pixels.h"

#include <cstring>
#include <vector>

#include "ddi/bus.h"
#include "engine/bus_device.h"

namespace z9::eng {

ULONG BitsPerPixel(ULONG iBitmapFormat) {
  switch (iBitmapFormat) {
    case BMF_1BPP: return 1;
    case BMF_4BPP: return 4;
    case BMF_8BPP: return 8;
    case BMF_16BPP: return 16;
    case BMF_24BPP: return 24;
    case BMF_32BPP: return 32;
    default: return 0;
  }
}

ULONG RowBytes(ULONG iBitmapFormat, LONG width) {
  if (width <= 0) return 0;
  // Rounds up to whole bytes: 10 pixels at 1 bpp take 2. The product is 64-bit because width times
  // depth can pass 32 bits.
  return static_cast<ULONG>((static_cast<ULONGLONG>(width) * BitsPerPixel(iBitmapFormat) + 7) / 8);
}

ULONG AlignedRowBytes(ULONG iBitmapFormat, LONG width) {
  return (RowBytes(iBitmapFormat, width) + 3) & ~3u;
}

namespace {

// Pixel x of a row starting at row (bpp bits each).
inline ULONG Decode(const BYTE* row, LONG x, ULONG bpp) {
  switch (bpp) {
    // The leftmost pixel is the highest bit: x = 10 reads bit 5 of byte 1.
    case 1: return (row[x >> 3] >> (7 - (x & 7))) & 1;
    // Even pixels sit in the high half of the byte.
    case 4: return (row[x >> 1] >> ((x & 1) ? 0 : 4)) & 0xF;
    case 8: return row[x];
    case 16: return ULONG(row[2 * x]) | ULONG(row[2 * x + 1]) << 8;
    case 24: {
      const BYTE* p = row + 3 * x;
      return ULONG(p[0]) | ULONG(p[1]) << 8 | ULONG(p[2]) << 16;
    }
    case 32: {
      ULONG v;
      std::memcpy(&v, row + 4 * x, 4);
      return v;
    }
    default: return 0;
  }
}

// Below 8 bpp only the pixel's own bits of the byte change, so its neighbours survive. Bits of v
// above the depth are dropped.
inline void Encode(BYTE* row, LONG x, ULONG bpp, ULONG v) {
  switch (bpp) {
    case 1: {
      BYTE bit = BYTE(0x80 >> (x & 7));
      row[x >> 3] = (v & 1) ? (row[x >> 3] | bit) : (row[x >> 3] & ~bit);
      return;
    }
    case 4: {
      BYTE& b = row[x >> 1];
      b = (x & 1) ? BYTE((b & 0xF0) | (v & 0xF)) : BYTE((b & 0x0F) | (v & 0xF) << 4);
      return;
    }
    case 8: row[x] = BYTE(v); return;
    case 16: row[2 * x] = BYTE(v); row[2 * x + 1] = BYTE(v >> 8); return;
    case 24: {
      BYTE* p = row + 3 * x;
      p[0] = BYTE(v); p[1] = BYTE(v >> 8); p[2] = BYTE(v >> 16);
      return;
    }
    case 32: std::memcpy(row + 4 * x, &v, 4); return;
    default: return;
  }
}

// Byte span of pixels [x, x + count) and x relative to the span's first byte.
struct Span {
  ULONG first;
  ULONG bytes;
  LONG x;
};
// For x = 13 and count = 6 at 4 bpp, the bits run from 52 to 76, so first = 6, bytes = 10 - 6 = 4
// and x = 1, the low half of the span's first byte.
Span SpanOf(LONG x, ULONG count, ULONG bpp) {
  ULONGLONG startBit = static_cast<ULONGLONG>(x) * bpp;
  ULONGLONG endBit = startBit + static_cast<ULONGLONG>(count) * bpp;
  Span s;
  s.first = static_cast<ULONG>(startBit / 8);
  s.bytes = static_cast<ULONG>((endBit + 7) / 8 - s.first);
  s.x = static_cast<LONG>((startBit - s.first * 8ull) / bpp);
  return s;
}

bool OnBus(const void* address) {
  uint32_t offset;
  return z9::bus::Lookup(address, &offset) != nullptr;
}

}  // namespace

ULONG ReadPixel(const SURFOBJ* pso, LONG x, LONG y) {
  return Decode(ScanLine(pso, y), x, BitsPerPixel(pso->iBitmapFormat));
}

void WritePixel(SURFOBJ* pso, LONG x, LONG y, ULONG value) {
  Encode(ScanLine(pso, y), x, BitsPerPixel(pso->iBitmapFormat), value);
}

void ReadRow(const SURFOBJ* pso, LONG x, LONG y, ULONG count, ULONG* values) {
  const ULONG bpp = BitsPerPixel(pso->iBitmapFormat);
  if (count == 0 || bpp == 0) return;
  BYTE* row = ScanLine(pso, y);
  Span span = SpanOf(x, count, bpp);
  // Only the first byte's address is looked up, so a span must lie wholly on the bus or wholly off
  // it.
  if (OnBus(row + span.first)) {
    std::vector<BYTE> stage(span.bytes);
    READ_REGISTER_BUFFER_UCHAR(row + span.first, stage.data(), span.bytes);
    for (ULONG i = 0; i < count; ++i) values[i] = Decode(stage.data(), span.x + LONG(i), bpp);
    return;
  }
  for (ULONG i = 0; i < count; ++i) values[i] = Decode(row, x + LONG(i), bpp);
}

void WriteRow(SURFOBJ* pso, LONG x, LONG y, ULONG count, const ULONG* values) {
  const ULONG bpp = BitsPerPixel(pso->iBitmapFormat);
  if (count == 0 || bpp == 0) return;
  BYTE* row = ScanLine(pso, y);
  Span span = SpanOf(x, count, bpp);
  if (OnBus(row + span.first)) {
    std::vector<BYTE> stage(span.bytes);
    // Pixels smaller than a byte share their edge bytes with neighbours.
    if (bpp < 8) READ_REGISTER_BUFFER_UCHAR(row + span.first, stage.data(), span.bytes);
    // From 8 bpp up, these pixels fill every byte of the stage, so nothing had to be read
    // beforehand.
    for (ULONG i = 0; i < count; ++i) Encode(stage.data(), span.x + LONG(i), bpp, values[i]);
    WRITE_REGISTER_BUFFER_UCHAR(row + span.first, stage.data(), span.bytes);
    return;
  }
  for (ULONG i = 0; i < count; ++i) Encode(row, x + LONG(i), bpp, values[i]);
}

}  // namespace z9::eng
