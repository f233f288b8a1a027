// STROBJ as the engine builds it from glyph bitmaps and positions, and the
// GLYPHBITS records of 1-bpp glyphs.
//
// Positions: each glyph's ptl is its origin; its bitmap's top-left pixel is
// at ptl + ptlOrigin. With ulCharInc set (fixed pitch) glyph k of a batch is
// at the first position of the batch + k * ulCharInc in x; the engine fills
// every ptl all the same. rclBkGround is the union of the glyph bitmaps.
// pgp holds all glyphs when the string is delivered as an array
// (GlyphDelivery::Array), and is null when the driver must enumerate; the
// enumeration works either way, in batches of batchSize glyphs.
#pragma once

#include <memory>
#include <span>
#include <vector>

#include "ddi/winddi.h"

namespace z9::eng {

// A GLYPHBITS record with its bits, dword-aligned.
class GlyphBitmap {
 public:
  // rows: height rows of (width + 7) / 8 bytes, bit 7 leftmost. Missing
  // bytes read as 0.
  GlyphBitmap(POINTL origin, SIZEL size, std::span<const BYTE> rows);
  GLYPHBITS* bits() { return reinterpret_cast<GLYPHBITS*>(storage_.data()); }
  const GLYPHBITS* bits() const { return reinterpret_cast<const GLYPHBITS*>(storage_.data()); }
  // Byte size of the record as the driver may read it: 16 + bits rounded
  // up to a dword.
  ULONG byteSize() const { return static_cast<ULONG>(storage_.size() * 4); }
  bool Pixel(LONG x, LONG y) const;  // bit of the bitmap (x, y from its top-left)

 private:
  std::vector<ULONG> storage_;
};

enum class GlyphDelivery { Array, Enumerated };

struct GlyphPlacement {
  HGLYPH hg;
  const GlyphBitmap* glyph;  // must outlive the StrObject
  POINTL position;           // origin; for fixed pitch only the first counts
};

struct StrObject {
  static constexpr ULONG kDefaultBatch = 32;

  STROBJ so;  // first member: a STROBJ* is a StrObject*
  ULONG magic;
  std::vector<GLYPHPOS> glyphs;
  std::vector<GLYPHDEF> defs;
  ULONG batchSize;
  size_t next;  // enumeration position

  // charInc 0: proportional, each glyph at its own position; otherwise
  // glyph k is at the first position + k * charInc.
  StrObject(std::span<const GlyphPlacement> placements, ULONG charInc, GlyphDelivery delivery,
            ULONG batch = kDefaultBatch);
  ~StrObject();
  StrObject(const StrObject&) = delete;
  StrObject& operator=(const StrObject&) = delete;

  STROBJ* get() { return &so; }
};

// The engine record behind a STROBJ it made, or null.
StrObject* StrFromObject(STROBJ* pstro);

}  // namespace z9::eng
