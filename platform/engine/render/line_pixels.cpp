#include "engine/render/line_pixels.h"

#include <algorithm>
#include <cstdint>

namespace z9::render {
namespace {

using i64 = long long;
using u64 = unsigned long long;
using Slope = LineSegment::Slope;

i64 Abs(i64 v) { return v < 0 ? -v : v; }
i64 FloorDiv(i64 a, i64 b) {
  i64 q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

// A signed 128-bit value for the products of 33-bit differences.
struct Wide {
  bool negative;
  u64 hi, lo;  // magnitude
};

Wide Mul(i64 a, i64 b) {
  const bool negative = (a < 0) != (b < 0) && a != 0 && b != 0;
  const u64 x = u64(Abs(a)), y = u64(Abs(b));
  const u64 x0 = x & 0xFFFFFFFFu, x1 = x >> 32, y0 = y & 0xFFFFFFFFu, y1 = y >> 32;
  const u64 p00 = x0 * y0, p01 = x0 * y1, p10 = x1 * y0, p11 = x1 * y1;
  const u64 mid = (p00 >> 32) + (p01 & 0xFFFFFFFFu) + (p10 & 0xFFFFFFFFu);
  const u64 lo = (p00 & 0xFFFFFFFFu) | (mid << 32);
  const u64 hi = p11 + (p01 >> 32) + (p10 >> 32) + (mid >> 32);
  return Wide{negative, hi, lo};
}

bool MagnitudeLess(const Wide& a, const Wide& b) {
  return a.hi < b.hi || (a.hi == b.hi && a.lo < b.lo);
}

Wide Add(const Wide& a, const Wide& b) {
  if (a.negative == b.negative) {
    const u64 lo = a.lo + b.lo;
    return Wide{a.negative, a.hi + b.hi + (lo < a.lo ? 1 : 0), lo};
  }
  const Wide& big = MagnitudeLess(a, b) ? b : a;
  const Wide& small = MagnitudeLess(a, b) ? a : b;
  const u64 lo = big.lo - small.lo;
  const u64 hi = big.hi - small.hi - (big.lo < small.lo ? 1 : 0);
  return Wide{hi == 0 && lo == 0 ? false : big.negative, hi, lo};
}

bool IsZero(const Wide& w) { return w.hi == 0 && w.lo == 0; }

// |a * b + c * d| < limit (limit >= 0). Narrow: every operand is below
// 2^31, so that the sum fits 63 bits.
template <bool kWide>
bool SumBelow(i64 a, i64 b, i64 c, i64 d, i64 limit) {
  if constexpr (!kWide) {
    return Abs(a * b + c * d) < limit;
  } else {
    const Wide sum = Add(Mul(a, b), Mul(c, d));
    return sum.hi == 0 && sum.lo < u64(limit);
  }
}

// a * b + c * d == 0.
template <bool kWide>
bool SumZero(i64 a, i64 b, i64 c, i64 d) {
  if constexpr (!kWide) {
    return a * b + c * d == 0;
  } else {
    return IsZero(Add(Mul(a, b), Mul(c, d)));
  }
}

// floor(a * b / c) for c != 0, when the quotient fits 64 bits.
i64 FloorMulDiv(i64 a, i64 b, i64 c) {
  if (Abs(a) < (i64(1) << 31) && Abs(b) < (i64(1) << 31)) return FloorDiv(a * b, c);
  Wide n = Mul(a, b);
  const u64 den = u64(Abs(c));
  // Long division of the 128-bit magnitude.
  u64 q = 0, r = 0;
  for (int bit = 127; bit >= 0; --bit) {
    const u64 next = bit >= 64 ? (n.hi >> (bit - 64)) & 1 : (n.lo >> bit) & 1;
    r = (r << 1) | next;
    q <<= 1;
    if (r >= den) {
      r -= den;
      q |= 1;
    }
  }
  const bool negative = n.negative != (c < 0);
  i64 quotient = i64(q);
  if (negative) quotient = -quotient - (r != 0 ? 1 : 0);
  return quotient;
}

template <bool kWide>
bool OnSegment(const LineSegment& s, i64 pu, i64 pv) {
  if (!SumZero<kWide>(pu - s.ua, s.dv, -(pv - s.va), s.du)) return false;
  return pu >= std::min(s.ua, s.ub) && pu <= std::max(s.ua, s.ub) &&
         pv >= std::min(s.va, s.vb) && pv <= std::max(s.va, s.vb);
}

// Whether point (pu, pv) lies in the region of the pixel centred at (cu, cv).
bool InRegion(const LineSegment& s, i64 cu, i64 cv, i64 pu, i64 pv) {
  i64 du = pu - cu, dv = pv - cv;
  if (Abs(du) + Abs(dv) < 8) return true;
  if (du == 0 && dv == 8) return true;  // bottom corner
  if (s.slope == Slope::kPlusOne) {
    if (du == -8 && dv == 0) return true;                 // left corner
    if (dv - du == 8 && du >= -8 && du <= 0) return true;  // lower-left edge
  } else {
    if (du == 8 && dv == 0) return true;  // right corner
    if (s.slope == Slope::kMinusOne && du + dv == 8 && du >= 0 && du <= 8)
      return true;  // lower-right edge
  }
  return false;
}

// Whether the segment meets the region of the pixel centred at (cu, cv).
template <bool kWide>
bool Meets(const LineSegment& s, i64 cu, i64 cv) {
  // The open diamond: the distance |u - cu| + |v - cv| along the segment is
  // convex and piecewise linear, so its least value is at an end or where
  // u = cu or v = cv.
  if (Abs(s.ua - cu) + Abs(s.va - cv) < 8 || Abs(s.ub - cu) + Abs(s.vb - cv) < 8) return true;
  if (s.du != 0) {
    i64 n = cu - s.ua;  // t = n / du
    if ((n == 0 || (n > 0) == (s.du > 0)) && Abs(n) <= Abs(s.du)) {
      if (SumBelow<kWide>(s.va - cv, s.du, s.dv, n, 8 * Abs(s.du))) return true;
    }
  }
  if (s.dv != 0) {
    i64 n = cv - s.va;
    if ((n == 0 || (n > 0) == (s.dv > 0)) && Abs(n) <= Abs(s.dv)) {
      if (SumBelow<kWide>(s.ua - cu, s.dv, s.du, n, 8 * Abs(s.dv))) return true;
    }
  }
  // Corners and edges the pixel owns.
  if (OnSegment<kWide>(s, cu, cv + 8)) return true;
  if (s.slope == Slope::kPlusOne) {
    if (OnSegment<kWide>(s, cu - 8, cv)) return true;
    // The lower-left edge lies on v - u = cv - cu + 8 for u in [cu - 8, cu].
    if (s.va - s.ua == cv - cu + 8 && std::max(std::min(s.ua, s.ub), cu - 8) <=
                                          std::min(std::max(s.ua, s.ub), cu))
      return true;
  } else {
    if (OnSegment<kWide>(s, cu + 8, cv)) return true;
    if (s.slope == Slope::kMinusOne && s.ua + s.va == cu + cv + 8 &&
        std::max(std::min(s.ua, s.ub), cu) <= std::min(std::max(s.ua, s.ub), cu + 8))
      return true;
  }
  return false;
}

}  // namespace

LineWalk::LineWalk(POINTFIX a, POINTFIX b, const RECTL* window) {
  s_ = LineSegment{a.x, a.y, b.x, b.y, i64(b.x) - a.x, i64(b.y) - a.y, Slope::kOther};
  if (s_.du == 0 && s_.dv == 0) return;  // nothing: lo_ > hi_
  // End points within 2^29 of the origin keep every difference the tests
  // form (candidates lie within a few pixels of the segment) below 2^31, so
  // their products fit 64 bits; beyond that they are formed in 128 bits.
  constexpr i64 kNarrow = i64(1) << 29;
  wide_ = !(Abs(s_.ua) < kNarrow && Abs(s_.va) < kNarrow && Abs(s_.ub) < kNarrow &&
            Abs(s_.vb) < kNarrow);
  if (s_.du == s_.dv) s_.slope = Slope::kPlusOne;
  if (s_.du == -s_.dv) s_.slope = Slope::kMinusOne;
  yMajor_ = Abs(s_.dv) > Abs(s_.du);
  // Candidates: for each pixel index along the major axis, the few pixels
  // whose diamonds lie within reach of the segment there.
  ma_ = yMajor_ ? s_.va : s_.ua;
  const i64 mb = yMajor_ ? s_.vb : s_.ub;
  na_ = yMajor_ ? s_.ua : s_.va;
  const i64 nb = yMajor_ ? s_.ub : s_.vb;
  dm_ = mb - ma_;
  dn_ = nb - na_;
  lo_ = FloorDiv(std::min(ma_, mb), 16) - 1;
  hi_ = FloorDiv(std::max(ma_, mb), 16) + 1;
  if (window) {
    lo_ = std::max<i64>(lo_, yMajor_ ? window->top : window->left);
    hi_ = std::min<i64>(hi_, (yMajor_ ? window->bottom : window->right) - 1);
  }
  step_ = dm_ >= 0 ? 1 : -1;
  minorStep_ = dn_ >= 0 ? 1 : -1;
}

void LineWalk::StartStep() {
  M_ = step_ > 0 ? lo_ + k_ : hi_ - k_;
  const i64 mb = ma_ + dm_;
  const i64 m = std::clamp<i64>(16 * M_, std::min(ma_, mb), std::max(ma_, mb));
  const i64 minor = na_ + FloorMulDiv(dn_, m - ma_, dm_);
  base_ = FloorDiv(minor, 16);
  ++k_;
  j_ = 0;
}

template <bool kWide>
bool LineWalk::Walk(POINTL* pixel) {
  for (;;) {
    if (j_ > 4) {
      if (lo_ > hi_ || k_ > hi_ - lo_) return false;
      StartStep();
    }
    const int j = j_++;
    const i64 N = minorStep_ > 0 ? base_ - 2 + j : base_ + 2 - j;
    const i64 X = yMajor_ ? N : M_, Y = yMajor_ ? M_ : N;
    if (!Meets<kWide>(s_, 16 * X, 16 * Y)) continue;
    if (InRegion(s_, 16 * X, 16 * Y, s_.ub, s_.vb)) continue;
    *pixel = POINTL{LONG(X), LONG(Y)};
    return true;
  }
}

bool LineWalk::Next(POINTL* pixel) { return wide_ ? Walk<true>(pixel) : Walk<false>(pixel); }

std::vector<POINTL> LinePixels(POINTFIX a, POINTFIX b, const RECTL* window) {
  std::vector<POINTL> out;
  LineWalk walk(a, b, window);
  POINTL p;
  while (walk.Next(&p)) out.push_back(p);
  return out;
}

}  // namespace z9::render
