/*
 * Packs glyph bitmaps into the driver's GLYPHBITS layout and lays out strings of them. StrObject
 * computes positions and the ink rectangle once, then offers the glyphs either as a whole array
 * through pgp or in batches through STROBJ_bEnum. The glyph entries point into defs, and those
 * into the GlyphBitmap storage, so the bitmaps must outlive the string and defs must not be
 * resized.
 */
#include "engine/text.h"

#include <algorithm>
#include <cstring>

#include "engine/ledger.h"
#include "engine/objects/registry.h"

namespace z9::eng {
namespace {

constexpr ULONG kStrMagic = 0x5A395354;
constexpr ULONG kHeaderDwords = 4;  // ptlOrigin and sizlBitmap

ObjectRegistry<StrObject>& Strings() {
  static auto* registry = new ObjectRegistry<StrObject>;
  return *registry;
}

}  // namespace

GlyphBitmap::GlyphBitmap(POINTL origin, SIZEL size, std::span<const BYTE> rows) {
  size.cx = std::max<LONG>(size.cx, 0);
  size.cy = std::max<LONG>(size.cy, 0);
  // Rows are padded to whole bytes, so a glyph 10 pixels wide takes 2 bytes per row.
  const size_t rowBytes = (static_cast<size_t>(size.cx) + 7) / 8;
  const size_t dataBytes = rowBytes * static_cast<size_t>(size.cy);
  // Data is rounded up to whole dwords, with at least one even for a blank glyph. A 10 by 3 glyph
  // has 6 bytes, so 2 dwords follow the header.
  storage_.assign(kHeaderDwords + std::max<size_t>((dataBytes + 3) / 4, 1), 0);
  GLYPHBITS* gb = bits();
  gb->ptlOrigin = origin;
  gb->sizlBitmap = size;
  // Input that is too short leaves the remaining pixels at zero, and surplus bytes are ignored.
  const size_t given = std::min(dataBytes, rows.size());
  if (given) std::memcpy(gb->aj, rows.data(), given);
}

bool GlyphBitmap::Pixel(LONG x, LONG y) const {
  const GLYPHBITS* gb = bits();
  if (x < 0 || y < 0 || x >= gb->sizlBitmap.cx || y >= gb->sizlBitmap.cy) return false;
  const size_t rowBytes = (static_cast<size_t>(gb->sizlBitmap.cx) + 7) / 8;
  // The leftmost pixel is the top bit of its byte: x = 10 reads byte 1 of the row, shifted right
  // by 5.
  return (gb->aj[y * rowBytes + x / 8] >> (7 - (x & 7))) & 1;
}

StrObject::StrObject(std::span<const GlyphPlacement> placements, ULONG charInc,
                     GlyphDelivery delivery, ULONG batch)
    : so{}, magic(kStrMagic), batchSize(std::max<ULONG>(batch, 1)), next(0) {
  const size_t n = placements.size();
  // Sized before the loop because the glyph entries store addresses of elements in defs.
  defs.resize(n);
  glyphs.resize(n);
  bool any = false;
  RECTL bounds{0, 0, 0, 0};
  for (size_t i = 0; i < n; ++i) {
    const GlyphPlacement& g = placements[i];
    POINTL pos = g.position;
    // A fixed increment overrides the given positions after the first: a start of 5 and an
    // increment of 8 give 5, 13, 21, all on the first glyph's baseline.
    if (charInc != 0 && i > 0) {
      pos.x = placements[0].position.x + static_cast<LONG>(i * charInc);
      pos.y = placements[0].position.y;
    }
    defs[i].pgb = const_cast<GLYPHBITS*>(g.glyph->bits());
    glyphs[i] = GLYPHPOS{g.hg, &defs[i], pos};
    const GLYPHBITS* gb = g.glyph->bits();
    // Glyphs without pixels, such as spaces, stay in the list but do not widen the background
    // rectangle. A string with no ink keeps a zero one.
    if (gb->sizlBitmap.cx > 0 && gb->sizlBitmap.cy > 0) {
      // The bitmap's origin is relative to the pen: position (100, 50), origin (1, -9) and size 6
      // by 9 cover (101, 41) to (107, 50).
      RECTL r{pos.x + gb->ptlOrigin.x, pos.y + gb->ptlOrigin.y,
              pos.x + gb->ptlOrigin.x + gb->sizlBitmap.cx, pos.y + gb->ptlOrigin.y + gb->sizlBitmap.cy};
      if (!any) {
        bounds = r;
        any = true;
      }
      bounds.left = std::min(bounds.left, r.left);
      bounds.top = std::min(bounds.top, r.top);
      bounds.right = std::max(bounds.right, r.right);
      bounds.bottom = std::max(bounds.bottom, r.bottom);
    }
  }
  so.cGlyphs = static_cast<ULONG>(n);
  so.ulCharInc = charInc;
  so.rclBkGround = bounds;
  // A null pgp tells the driver that it has to fetch the glyphs through STROBJ_bEnum.
  so.pgp = (delivery == GlyphDelivery::Array && n > 0) ? glyphs.data() : nullptr;
  Strings().Add(this);
}

StrObject::~StrObject() {
  Strings().Remove(this);
  magic = 0;
}

StrObject* StrFromObject(STROBJ* pstro) {
  if (!pstro || !Strings().Contains(pstro)) return nullptr;
  return reinterpret_cast<StrObject*>(pstro);
}

}  // namespace z9::eng

using namespace z9::eng;

extern "C" void STROBJ_vEnumStart(STROBJ* pstro) {
  StrObject* str = StrFromObject(pstro);
  if (!str) {
    if (pstro) CountUnknownHandle();
    return;
  }
  str->next = 0;
}

extern "C" BOOL STROBJ_bEnum(STROBJ* pstro, ULONG* pc, GLYPHPOS** ppgpos) {
  StrObject* str = StrFromObject(pstro);
  if (!str || !pc || !ppgpos) {
    if (pstro && !str) CountUnknownHandle();
    if (pc) *pc = 0;
    if (ppgpos) *ppgpos = nullptr;
    return FALSE;
  }
  const size_t remaining = str->glyphs.size() - str->next;
  // The batch size is at least 1, so the cursor moves while glyphs remain. Ten glyphs in batches
  // of 4 arrive as 4, 4 and 2, the last with FALSE.
  const size_t n = std::min<size_t>(str->batchSize, remaining);
  *pc = static_cast<ULONG>(n);
  *ppgpos = n ? str->glyphs.data() + str->next : nullptr;
  str->next += n;
  return str->next < str->glyphs.size() ? TRUE : FALSE;
}
