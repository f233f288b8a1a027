// Colour translation of source pixel words into target pixel words.
#pragma once

#include <vector>

#include "ddi/winddi.h"

namespace z9::render {

class Translator {
 public:
  // pxlo may be null (words are taken as they are, cut to the target).
  Translator(XLATEOBJ* pxlo, ULONG srcFormat, ULONG dstFormat);
  void Apply(ULONG* words, LONG count) const;
  // Whether Apply only cuts words to the target's bits.
  bool identity() const { return kind_ == Kind::kIdentity; }

 private:
  enum class Kind { kIdentity, kTable, kService };
  Kind kind_ = Kind::kIdentity;
  XLATEOBJ* pxlo_ = nullptr;
  ULONG mask_ = 0xFFFFFFFF;
  std::vector<ULONG> table_;  // for sources of at most 8 bpp
};

}  // namespace z9::render
