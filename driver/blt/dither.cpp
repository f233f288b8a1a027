#include "blt/dither.h"

#include "core/pdev.h"

// The order in which the 64 cells of an 8 x 8 block turn on: the recursive
// Bayer index matrix built from [0 2; 3 1].
const BYTE DitherOrder[64] = {0,  36, 4,  32, 18, 54, 22, 50, 2,  38, 6,  34, 16, 52, 20, 48,
                              9,  45, 13, 41, 27, 63, 31, 59, 11, 47, 15, 43, 25, 61, 29, 57,
                              1,  37, 5,  33, 19, 55, 23, 51, 3,  39, 7,  35, 17, 53, 21, 49,
                              8,  44, 12, 40, 26, 62, 30, 58, 10, 46, 14, 42, 24, 60, 28, 56};

// Vertex (bit 0 red, bit 1 green, bit 2 blue, bit 3 full intensity; 7 mid
// grey, 8 light grey) to its index in the default palette.
const BYTE DitherPaletteIndex[16] = {0, 1, 2, 3, 4, 5, 6, 248, 7, 249, 250, 251, 252, 253, 254, 255};

namespace {

// A canonical vertex (bit 0 the largest channel, bit 1 the middle, bit 2 the
// smallest, bit 3 full intensity) to the real one, by channel order.
const BYTE kChannelPermutation[8][16] = {
    {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15},
    {0, 2, 1, 3, 4, 6, 5, 7, 8, 10, 9, 11, 12, 14, 13, 15},
    {0, 1, 4, 5, 2, 3, 6, 7, 8, 9, 12, 13, 10, 11, 14, 15},
    {0, 4, 1, 5, 2, 6, 3, 7, 8, 12, 9, 13, 10, 14, 11, 15},
    {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15},
    {0, 2, 4, 6, 1, 3, 5, 7, 8, 10, 12, 14, 9, 11, 13, 15},
    {0, 4, 1, 5, 2, 6, 3, 7, 8, 12, 9, 13, 10, 14, 11, 15},
    {0, 1, 4, 5, 2, 3, 6, 7, 8, 9, 12, 13, 10, 11, 14, 15},
};

inline void Swap(LONG& a, LONG& b) {
  LONG t = a;
  a = b;
  b = t;
}

}  // namespace

DitherVertex* FindDitherVertices(ULONG rgb, DitherVertex* list) {
  LONG a = LONG(rgb & 0xFF), b = LONG((rgb >> 16) & 0xFF), c = LONG((rgb >> 8) & 0xFF);
  ULONG row = 0;
  if (b > a) {
    Swap(a, b);
    row = 4;
  }
  if (b > c) {
    Swap(b, c);
    row += 2;
  }
  if (c > a) {
    Swap(c, a);
    row += 1;
  }
  const LONG max = a, mid = c, min = b;
  const BYTE* t = kChannelPermutation[row];
  const LONG vmax = (max + 1) / 4, vmid = (mid + 1) / 4, vmin = (min + 1) / 4;
  LONG counts[4];
  ULONG vertices[4];
  if (max + mid <= 256) {
    if (max <= 128) {
      counts[0] = 64 - 2 * vmax, vertices[0] = t[0];
      counts[1] = 2 * (vmax - vmid), vertices[1] = t[1];
      counts[2] = 2 * (vmid - vmin), vertices[2] = t[3];
      counts[3] = 2 * vmin, vertices[3] = t[7];
    } else {
      counts[0] = 128 - 2 * (vmid + vmax), vertices[0] = t[1];
      counts[2] = 2 * vmin, vertices[2] = t[7];
      counts[3] = 2 * vmax - 64, vertices[3] = t[9];
      counts[1] = 64 - counts[0] - counts[2] - counts[3], vertices[1] = t[3];
    }
  } else if (max + min <= 256) {
    counts[1] = 2 * vmin, vertices[1] = t[7];
    counts[2] = vmax - vmid, vertices[2] = t[9];
    counts[3] = vmid + vmax - 64, vertices[3] = t[11];
    counts[0] = 64 - counts[1] - counts[2] - counts[3], vertices[0] = t[3];
  } else {
    counts[0] = 128 - 2 * vmax, vertices[0] = t[7];
    counts[2] = vmid - vmin, vertices[2] = t[11];
    counts[3] = vmax + vmin - 64, vertices[3] = t[15];
    counts[1] = 64 - counts[0] - counts[2] - counts[3], vertices[1] = t[9];
  }
  for (int i = 0; i < 4; ++i) {
    if (counts[i] <= 0) continue;
    list->Count = ULONG(counts[i]);
    list->Vertex = vertices[i];
    ++list;
  }
  return list;
}

void BuildDitherPattern(BYTE* pattern64, const DitherVertex* list, const DitherVertex* end) {
  const LONG n = LONG(end - list);
  if (n <= 0) return;
  const DitherVertex* filler = list;
  if (n == 2) {
    filler = list[1].Count > list[0].Count ? &list[1] : &list[0];
  } else if (n == 3) {
    filler = list[2].Count > list[1].Count ? &list[2] : &list[1];
    if (list[0].Count > filler->Count) filler = &list[0];
  } else if (n >= 4) {
    filler = list[3].Count > list[2].Count ? &list[3] : &list[2];
    if (list[1].Count > filler->Count) filler = &list[1];
    if (list[0].Count > filler->Count) filler = &list[0];
  }
  const BYTE fill = DitherPaletteIndex[filler->Vertex & 15];
  for (int i = 0; i < 64; ++i) pattern64[i] = fill;
  ULONG k = 0;
  for (const DitherVertex* e = list; e != end; ++e) {
    if (e != filler) {
      const BYTE index = DitherPaletteIndex[e->Vertex & 15];
      for (ULONG i = 0; i < e->Count && k + i < 64; ++i) pattern64[DitherOrder[k + i]] = index;
    }
    k += e->Count;
  }
}

extern "C" ULONG DrvDitherColor(DHPDEV dhpdev, ULONG iMode, ULONG rgb, ULONG* pul) {
  const LONG r = LONG(rgb & 0xFF), g = LONG((rgb >> 8) & 0xFF), b = LONG((rgb >> 16) & 0xFF);
  if (iMode == DM_MONOCHROME) {
    for (int i = 0; i < 8; ++i) pul[i] = 0;
    const LONG grey = (77 * r + 151 * g + 28 * b) / 256;
    const LONG on = (grey + 1) / 4;
    for (LONG i = 0; i < on; ++i) {
      const ULONG p = DitherOrder[i];
      pul[p / 8] |= 0x80u >> (p % 8);
    }
    return DCR_DRIVER;
  }
  // The cell holds palette indices: only an 8-bpp mode can show it.
  PDEV* pdev = PdevOf(dhpdev);
  if (!pdev || pdev->BitmapFormat != BMF_8BPP) return DCR_SOLID;
  DitherVertex list[4];
  DitherVertex* end = FindDitherVertices(rgb, list);
  BuildDitherPattern(reinterpret_cast<BYTE*>(pul), list, end);
  return DCR_DRIVER;
}
