// XLATEOBJ: translation of source pixel values into destination ones, built
// from the source and destination palettes.
//
// XO_TRIVIAL when the two palettes describe the same pixels (the same
// palette, or equal content); XO_TABLE with pulXlate (cEntries = the source
// entries) when the source is indexed; otherwise a computed translation
// (bit-fields, RGB and BGR sources) that only XLATEOBJ_iXlate gives.
// XO_TO_MONO translates to a 1-bpp destination: the background colour
// becomes 1, every other colour 0.
#pragma once

#include <array>
#include <vector>

#include "ddi/winddi.h"

namespace z9::eng {

struct Palette;

struct XlateObject {
  XLATEOBJ xo;  // first member: an XLATEOBJ* is an XlateObject*
  ULONG magic;
  std::vector<ULONG> table;
  // For computed translations: copies of the palettes' pixel formats.
  ULONG srcMode, dstMode;
  FLONG srcMasks[3], dstMasks[3];
  std::vector<ULONG> dstColors;  // indexed destination entries
  ULONG monoBackground;          // XO_TO_MONO: source pixel value that maps to 1
  // Computed translations remember recent results (a nearest-colour search
  // or a channel repack per pixel would be slow).
  struct CacheEntry {
    ULONG pixel, result;
    bool used;
  };
  mutable std::vector<CacheEntry> cache;
  // Non-indexed formats as three channel masks (PAL_RGB and PAL_BGR are
  // bit fields of 8 bits each), with the widening of each source channel.
  struct Channel {
    FLONG mask;
    int shift;
    int bits;
    std::array<BYTE, 256> widen;  // channel value -> 8 bits, for bits <= 8
  };
  std::array<Channel, 3> srcChannels, dstChannels;

  // A trivial translation.
  XlateObject();
  // Between two palettes; a null or unknown palette makes it trivial.
  XlateObject(HPALETTE src, HPALETTE dst);
  // A table translation from explicit entries (a monochrome pattern's two
  // colours, for example).
  explicit XlateObject(std::vector<ULONG> entries);
  // Colour source to 1 bpp: pixels equal to background (a source pixel
  // value) become 1, others 0.
  struct MonoTarget {
    ULONG background;
  };
  XlateObject(HPALETTE src, MonoTarget mono);
  ~XlateObject();
  XlateObject(const XlateObject&) = delete;
  XlateObject& operator=(const XlateObject&) = delete;

  XLATEOBJ* get() { return &xo; }
  ULONG Translate(ULONG pixel) const;
};

// The engine record behind an XLATEOBJ it made, or null.
XlateObject* XlateFromObject(XLATEOBJ* pxlo);

}  // namespace z9::eng
