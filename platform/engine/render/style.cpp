/*
 * Tracks a position along a figure and decides pixel by pixel whether it falls on a dash or a gap.
 * Next must be called once for every pixel in drawing order, clipped ones included, or the pattern
 * shifts.
 */
#include "engine/render/style.h"

namespace z9::render {

LineStyle::LineStyle(const LINEATTRS* pla, const StyleSteps& steps) : steps_(steps) {
  if (!pla) return;
  start_ = (pla->elStyleState.l >> 16) * steps.den + (pla->elStyleState.l & 0xFFFF);
  if (pla->fl & LA_ALTERNATE) {
    kind_ = Kind::kAlternate;
  } else if (pla->pstyle && pla->cstyle) {
    LONG sum = 0;
    for (ULONG i = 0; i < pla->cstyle; ++i) {
      LONG e = pla->pstyle[i].l;
      sum += (e > 0 ? e : 0) * steps.den;
      // Entries 2 and 1 with den 3 give bounds 6 and 9; at step 1 that is six pixels on, three
      // off.
      bounds_.push_back(sum);
    }
    if (sum > 0) {
      kind_ = Kind::kStyled;
      period_ = sum;
      startGap_ = (pla->fl & LA_STARTGAP) != 0;
    }
  }
  pos_ = start_;
}

void LineStyle::Restart() { pos_ = start_; }

bool LineStyle::Next(bool yMajor) {
  bool on = true;
  switch (kind_) {
    case Kind::kSolid:
      break;
    case Kind::kAlternate:
      on = (pos_ & 1) == 0;
      ++pos_;
      return on;
    case Kind::kStyled: {
      LONG p = pos_ % period_;
      size_t entry = 0;
      while (entry < bounds_.size() && p >= bounds_[entry]) ++entry;
      // Even entries are dashes, odd ones gaps (reversed with LA_STARTGAP);
      // an odd count of entries repeats with the roles swapped, as the
      // pattern runs on.
      bool even = (entry % 2) == 0;
      // With the single bound 9, positions 0 to 8 are a dash and 9 to 17 a gap.
      if (bounds_.size() % 2 == 1 && (pos_ / period_) % 2 == 1) even = !even;
      on = even != startGap_;
      break;
    }
  }
  pos_ += yMajor ? steps_.y : steps_.x;
  return on;
}

LONG LineStyle::Packed() const {
  LONG den = steps_.den > 0 ? steps_.den : 1;
  // With den 3, position 7 packs as 2 whole units and remainder 1.
  return ((pos_ / den) << 16) | (pos_ % den);
}

}  // namespace z9::render
