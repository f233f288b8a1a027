/*
 * Translates pixel values from one palette or format to another. The constructors choose the
 * cheapest form that fits: identity, a lookup table, a comparison with the background for mono, or
 * conversion channel by channel. They record the choice in flXlate, and Translate follows it.
 * Palette contents are copied or precomputed at construction, so later palette changes do not
 * reach an existing object.
 */
#include "engine/xlate.h"

#include <algorithm>
#include <bit>

#include "engine/ledger.h"
#include "engine/objects/registry.h"
#include "engine/palette.h"

namespace z9::eng {
namespace {

constexpr ULONG kXlateMagic = 0x5A39584C;

ObjectRegistry<XlateObject>& Xlates() {
  static auto* registry = new ObjectRegistry<XlateObject>;
  return *registry;
}

bool SamePixels(const Palette& a, const Palette& b) {
  if (a.mode != b.mode) return false;
  switch (a.mode) {
    case PAL_INDEXED: return a.colors == b.colors;
    case PAL_BITFIELDS:
      return a.masks[0] == b.masks[0] && a.masks[1] == b.masks[1] && a.masks[2] == b.masks[2];
    // The remaining modes have a fixed layout, so equal modes already mean equal pixels.
    default: return true;
  }
}

// The three channel masks of a non-indexed format.
void MasksOf(ULONG mode, const FLONG* masks, FLONG out[3]) {
  switch (mode) {
    case PAL_RGB: out[0] = 0x0000FF; out[1] = 0x00FF00; out[2] = 0xFF0000; return;
    case PAL_BGR: out[0] = 0xFF0000; out[1] = 0x00FF00; out[2] = 0x0000FF; return;
    default: std::copy(masks, masks + 3, out); return;
  }
}

XlateObject::Channel MakeChannel(FLONG mask) {
  // A zero mask gets shift 0 because counting its trailing zeros would give 32, too far to shift a
  // 32-bit value. For 0xF800 the shift is 11 and the width 5. The width is a bit count, so a
  // mask's bits must be adjacent.
  XlateObject::Channel c{mask, mask ? std::countr_zero(mask) : 0, std::popcount(mask), {}};
  // The palette's own widening, value by value.
  const FLONG red[3] = {mask, 0, 0};
  static const std::vector<ULONG> kNone;
  // Wider channels get no table, as Translate reduces them by shifting. A channel with no bits
  // keeps its zeroed table and reads as 0.
  if (c.bits > 0 && c.bits <= 8) {
    // The mask sits in the red slot whatever channel it belongs to, so RedOf reads the widened
    // value back. For 5 bits, 31 becomes 0xFF.
    for (ULONG v = 0; v < (1u << c.bits); ++v)
      c.widen[v] = RedOf(FormatToRgb(PAL_BITFIELDS, red, kNone, v << c.shift));
  }
  return c;
}

}  // namespace

XlateObject::XlateObject()
    : xo{}, magic(kXlateMagic), srcMode(0), dstMode(0), srcMasks{}, dstMasks{}, monoBackground(0) {
  // Identity is the starting state, so a constructor that returns early because a palette is
  // missing leaves pixels unchanged.
  xo.flXlate = XO_TRIVIAL;
  Xlates().Add(this);
}

XlateObject::XlateObject(HPALETTE src, HPALETTE dst) : XlateObject() {
  const Palette* s = PaletteFromHandle(src);
  const Palette* d = PaletteFromHandle(dst);
  if (!s || !d) return;
  xo.iSrcType = static_cast<USHORT>(s->mode);
  xo.iDstType = static_cast<USHORT>(d->mode);
  if (s == d || SamePixels(*s, *d)) return;  // trivial
  if (s->mode == PAL_INDEXED) {
    table.resize(s->colors.size());
    // An indexed source has few enough values to convert in advance, whatever the destination is.
    for (size_t i = 0; i < table.size(); ++i) table[i] = d->FromRgb(s->colors[i]);
    xo.flXlate = XO_TABLE;
    xo.cEntries = static_cast<ULONG>(table.size());
    xo.pulXlate = table.data();
    return;
  }
  // With no flag set, Translate falls through to the channel conversion.
  xo.flXlate = 0;
  srcMode = s->mode;
  dstMode = d->mode;
  std::copy(s->masks, s->masks + 3, srcMasks);
  std::copy(d->masks, d->masks + 3, dstMasks);
  if (d->mode == PAL_INDEXED) dstColors = d->colors;
  FLONG sm[3], dm[3];
  MasksOf(s->mode, s->masks, sm);
  // An indexed destination has no channel masks, so PAL_RGB fills the slots; Translate searches
  // dstColors in that case and does not use them.
  MasksOf(d->mode == PAL_INDEXED ? PAL_RGB : d->mode, d->masks, dm);
  for (int c = 0; c < 3; ++c) {
    srcChannels[c] = MakeChannel(sm[c]);
    dstChannels[c] = MakeChannel(dm[c]);
  }
}

XlateObject::XlateObject(std::vector<ULONG> entries) : XlateObject() {
  table = std::move(entries);
  xo.flXlate = XO_TABLE;
  xo.iSrcType = PAL_INDEXED;
  xo.iDstType = PAL_INDEXED;
  xo.cEntries = static_cast<ULONG>(table.size());
  xo.pulXlate = table.empty() ? nullptr : table.data();
}

XlateObject::XlateObject(HPALETTE src, MonoTarget mono) : XlateObject() {
  xo.flXlate = XO_TO_MONO;
  xo.iDstType = PAL_INDEXED;
  // Kept for sources without a table, where Translate compares raw pixel values.
  monoBackground = mono.background;
  const Palette* s = PaletteFromHandle(src);
  if (!s) return;
  xo.iSrcType = static_cast<USHORT>(s->mode);
  if (s->mode == PAL_INDEXED) {
    // Every entry of the background's colour becomes 1.
    const ULONG bg = s->ToRgb(mono.background);
    table.resize(s->colors.size());
    for (size_t i = 0; i < table.size(); ++i) table[i] = s->colors[i] == bg ? 1 : 0;
    xo.flXlate |= XO_TABLE;
    xo.cEntries = static_cast<ULONG>(table.size());
    xo.pulXlate = table.data();
  }
}

XlateObject::~XlateObject() {
  Xlates().Remove(this);
  magic = 0;
}

ULONG XlateObject::Translate(ULONG pixel) const {
  // The table is tested first because an indexed mono translation has both flags set. An index
  // past its end gives 0.
  if (xo.flXlate & XO_TABLE) return pixel < table.size() ? table[pixel] : 0;
  if (xo.flXlate & XO_TO_MONO) return pixel == monoBackground ? 1 : 0;
  if (xo.flXlate & XO_TRIVIAL) return pixel;
  // The source's channels widened to 8 bits.
  ULONG rgb8[3];
  for (int c = 0; c < 3; ++c) {
    const Channel& ch = srcChannels[c];
    const ULONG v = (pixel & ch.mask) >> ch.shift;
    // A channel wider than 8 bits keeps its top 8, so a 10-bit value is shifted right by 2.
    rgb8[c] = ch.bits <= 8 ? ch.widen[v] : (v >> (ch.bits - 8)) & 0xFF;
  }
  if (dstMode != PAL_INDEXED) {
    ULONG out = 0;
    for (int c = 0; c < 3; ++c) {
      const Channel& ch = dstChannels[c];
      if (ch.bits == 0) continue;
      // Narrowing drops low bits, so 0xFF becomes 0x1F for 5 bits. With a source red mask of
      // 0xF800, pixel 0xF800 widens to red 0xFF and lands in PAL_BGR as 0xFF0000.
      const ULONG v = ch.bits >= 8 ? rgb8[c] << (ch.bits - 8) : rgb8[c] >> (8 - ch.bits);
      out |= (v << ch.shift) & ch.mask;
    }
    return out;
  }
  constexpr size_t kCacheSize = 4096;
  // Allocated on first use, since only indexed destinations need it to avoid repeating the
  // nearest-colour search.
  if (cache.empty()) cache.assign(kCacheSize, CacheEntry{0, 0, false});
  // The top 12 bits of the 32-bit product select one of the 4096 slots.
  CacheEntry& e = cache[(pixel * 2654435761u) >> 20 & (kCacheSize - 1)];
  // Different pixels can share a slot, so the stored pixel is compared and a newcomer replaces the
  // old entry. The used flag keeps an untouched slot from passing for pixel 0.
  if (!e.used || e.pixel != pixel) {
    e = CacheEntry{pixel,
                   FormatFromRgb(PAL_INDEXED, dstMasks, dstColors,
                                 RgbValue(BYTE(rgb8[0]), BYTE(rgb8[1]), BYTE(rgb8[2]))),
                   true};
  }
  return e.result;
}

XlateObject* XlateFromObject(XLATEOBJ* pxlo) {
  if (!pxlo || !Xlates().Contains(pxlo)) return nullptr;
  return reinterpret_cast<XlateObject*>(pxlo);
}

}  // namespace z9::eng

using namespace z9::eng;

extern "C" ULONG XLATEOBJ_iXlate(XLATEOBJ* pxlo, ULONG iColor) {
  // A null object means no translation and is not counted as an unknown handle.
  if (!pxlo) return iColor;
  const XlateObject* x = XlateFromObject(pxlo);
  if (!x) {
    CountUnknownHandle();
    return iColor;
  }
  return x->Translate(iColor);
}

extern "C" ULONG* XLATEOBJ_piVector(XLATEOBJ* pxlo) {
  const XlateObject* x = XlateFromObject(pxlo);
  if (!x) {
    if (pxlo) CountUnknownHandle();
    return nullptr;
  }
  // The pointer leads into the object's own table and lasts as long as the object. Without a table
  // the result is null, and colours have to go through XLATEOBJ_iXlate.
  return (x->xo.flXlate & XO_TABLE) ? x->xo.pulXlate : nullptr;
}
