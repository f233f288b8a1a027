/*
 * Translates source pixel words to target pixel words in place: the constructor settles once
 * whether words pass through, go by table or need a call each, and Apply runs that choice, masking
 * each result.
 */
#include "engine/render/xlate.h"

#include "engine/render/pixels.h"

namespace z9::render {

Translator::Translator(XLATEOBJ* pxlo, ULONG srcFormat, ULONG dstFormat)
    : pxlo_(pxlo), mask_(PixelMask(dstFormat)) {
  if (!pxlo || (pxlo->flXlate & XO_TRIVIAL)) return;
  ULONG bpp = BitsPerPixel(srcFormat);
  // Every word a shallow source can hold gets an entry, 16 at 4 bpp, and entries past cEntries
  // become 0.
  if (bpp && bpp <= 8) {
    kind_ = Kind::kTable;
    table_.resize(size_t(1) << bpp);
    for (ULONG i = 0; i < table_.size(); ++i) {
      if ((pxlo->flXlate & XO_TABLE) && pxlo->pulXlate)
        table_[i] = i < pxlo->cEntries ? pxlo->pulXlate[i] : 0;
      else
        table_[i] = XLATEOBJ_iXlate(pxlo, i);
    }
    return;
  }
  if ((pxlo->flXlate & XO_TABLE) && pxlo->pulXlate) {
    // A table for a deep source: indices beyond it translate to 0.
    kind_ = Kind::kTable;
    table_.assign(pxlo->pulXlate, pxlo->pulXlate + pxlo->cEntries);
    return;
  }
  // Apply calls pxlo again in this mode, so the XLATEOBJ must outlive the translator.
  kind_ = Kind::kService;
}

void Translator::Apply(ULONG* words, LONG count) const {
  switch (kind_) {
    case Kind::kIdentity:
      for (LONG i = 0; i < count; ++i) words[i] &= mask_;
      return;
    case Kind::kTable:
      for (LONG i = 0; i < count; ++i)
        words[i] = (words[i] < table_.size() ? table_[words[i]] : 0) & mask_;
      return;
    case Kind::kService:
      for (LONG i = 0; i < count; ++i) words[i] = XLATEOBJ_iXlate(pxlo_, words[i]) & mask_;
      return;
  }
}

}  // namespace z9::render
