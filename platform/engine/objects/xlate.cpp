#include "engine/xlate.h"

#include <algorithm>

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
    default: return true;
  }
}

}  // namespace

XlateObject::XlateObject()
    : xo{}, magic(kXlateMagic), srcMode(0), dstMode(0), srcMasks{}, dstMasks{}, monoBackground(0) {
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
    for (size_t i = 0; i < table.size(); ++i) table[i] = d->FromRgb(s->colors[i]);
    xo.flXlate = XO_TABLE;
    xo.cEntries = static_cast<ULONG>(table.size());
    xo.pulXlate = table.data();
    return;
  }
  xo.flXlate = 0;
  srcMode = s->mode;
  dstMode = d->mode;
  std::copy(s->masks, s->masks + 3, srcMasks);
  std::copy(d->masks, d->masks + 3, dstMasks);
  if (d->mode == PAL_INDEXED) dstColors = d->colors;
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
  if (xo.flXlate & XO_TABLE) return pixel < table.size() ? table[pixel] : 0;
  if (xo.flXlate & XO_TO_MONO) return pixel == monoBackground ? 1 : 0;
  if (xo.flXlate & XO_TRIVIAL) return pixel;
  static const std::vector<ULONG> kNoColors;
  if (dstMode != PAL_INDEXED)
    return FormatFromRgb(dstMode, dstMasks, dstColors, FormatToRgb(srcMode, srcMasks, kNoColors, pixel));
  constexpr size_t kCacheSize = 4096;
  if (cache.empty()) cache.assign(kCacheSize, CacheEntry{0, 0, false});
  CacheEntry& e = cache[(pixel * 2654435761u) >> 20 & (kCacheSize - 1)];
  if (!e.used || e.pixel != pixel) {
    e = CacheEntry{pixel, FormatFromRgb(dstMode, dstMasks, dstColors,
                                        FormatToRgb(srcMode, srcMasks, kNoColors, pixel)),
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
  return (x->xo.flXlate & XO_TABLE) ? x->xo.pulXlate : nullptr;
}
