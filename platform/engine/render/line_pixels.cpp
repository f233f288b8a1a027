#include "engine/render/line_pixels.h"

#include <algorithm>

namespace z9::render {
namespace {

using i64 = long long;

i64 Abs(i64 v) { return v < 0 ? -v : v; }
i64 FloorDiv(i64 a, i64 b) {
  i64 q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

enum class Slope { kOther, kPlusOne, kMinusOne };

struct Segment {
  i64 ua, va, ub, vb, du, dv;
  Slope slope;
};

bool OnSegment(const Segment& s, i64 pu, i64 pv) {
  if ((pu - s.ua) * s.dv - (pv - s.va) * s.du != 0) return false;
  return pu >= std::min(s.ua, s.ub) && pu <= std::max(s.ua, s.ub) &&
         pv >= std::min(s.va, s.vb) && pv <= std::max(s.va, s.vb);
}

// Whether point (pu, pv) lies in the region of the pixel centred at (cu, cv).
bool InRegion(const Segment& s, i64 cu, i64 cv, i64 pu, i64 pv) {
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
bool Meets(const Segment& s, i64 cu, i64 cv) {
  // The open diamond: the distance |u - cu| + |v - cv| along the segment is
  // convex and piecewise linear, so its least value is at an end or where
  // u = cu or v = cv.
  if (Abs(s.ua - cu) + Abs(s.va - cv) < 8 || Abs(s.ub - cu) + Abs(s.vb - cv) < 8) return true;
  if (s.du != 0) {
    i64 n = cu - s.ua;  // t = n / du
    if ((n == 0 || (n > 0) == (s.du > 0)) && Abs(n) <= Abs(s.du)) {
      if (Abs((s.va - cv) * s.du + s.dv * n) < 8 * Abs(s.du)) return true;
    }
  }
  if (s.dv != 0) {
    i64 n = cv - s.va;
    if ((n == 0 || (n > 0) == (s.dv > 0)) && Abs(n) <= Abs(s.dv)) {
      if (Abs((s.ua - cu) * s.dv + s.du * n) < 8 * Abs(s.dv)) return true;
    }
  }
  // Corners and edges the pixel owns.
  if (OnSegment(s, cu, cv + 8)) return true;
  if (s.slope == Slope::kPlusOne) {
    if (OnSegment(s, cu - 8, cv)) return true;
    // The lower-left edge lies on v - u = cv - cu + 8 for u in [cu - 8, cu].
    if (s.va - s.ua == cv - cu + 8 && std::max(std::min(s.ua, s.ub), cu - 8) <=
                                          std::min(std::max(s.ua, s.ub), cu))
      return true;
  } else {
    if (OnSegment(s, cu + 8, cv)) return true;
    if (s.slope == Slope::kMinusOne && s.ua + s.va == cu + cv + 8 &&
        std::max(std::min(s.ua, s.ub), cu) <= std::min(std::max(s.ua, s.ub), cu + 8))
      return true;
  }
  return false;
}

}  // namespace

std::vector<POINTL> LinePixels(POINTFIX a, POINTFIX b, const RECTL* window) {
  std::vector<POINTL> out;
  Segment s{a.x, a.y, b.x, b.y, i64(b.x) - a.x, i64(b.y) - a.y, Slope::kOther};
  if (s.du == 0 && s.dv == 0) return out;
  if (s.du == s.dv) s.slope = Slope::kPlusOne;
  if (s.du == -s.dv) s.slope = Slope::kMinusOne;
  bool yMajor = Abs(s.dv) > Abs(s.du);
  // Candidates: for each pixel index along the major axis, the few pixels
  // whose diamonds lie within reach of the segment there.
  i64 ma = yMajor ? s.va : s.ua, mb = yMajor ? s.vb : s.ub;  // major
  i64 na = yMajor ? s.ua : s.va, nb = yMajor ? s.ub : s.vb;  // minor
  i64 dm = mb - ma, dn = nb - na;
  i64 lo = FloorDiv(std::min(ma, mb), 16) - 1, hi = FloorDiv(std::max(ma, mb), 16) + 1;
  if (window) {
    lo = std::max<i64>(lo, yMajor ? window->top : window->left);
    hi = std::min<i64>(hi, (yMajor ? window->bottom : window->right) - 1);
  }
  int step = dm >= 0 ? 1 : -1;
  int minorStep = dn >= 0 ? 1 : -1;
  for (i64 k = 0; k <= hi - lo && lo <= hi; ++k) {
    i64 M = step > 0 ? lo + k : hi - k;
    i64 m = std::clamp<i64>(16 * M, std::min(ma, mb), std::max(ma, mb));
    i64 minor = na + FloorDiv(dn * (m - ma), dm);
    i64 base = FloorDiv(minor, 16);
    for (int j = 0; j <= 4; ++j) {
      i64 N = minorStep > 0 ? base - 2 + j : base + 2 - j;
      i64 X = yMajor ? N : M, Y = yMajor ? M : N;
      if (!Meets(s, 16 * X, 16 * Y)) continue;
      if (InRegion(s, 16 * X, 16 * Y, s.ub, s.vb)) continue;
      out.push_back(POINTL{LONG(X), LONG(Y)});
    }
  }
  return out;
}

}  // namespace z9::render
