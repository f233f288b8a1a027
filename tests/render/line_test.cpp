// Cosmetic lines by the grid-intersection rule, on lines whose pixels are
// worked out by hand, and EngLineTo with and without clipping.
#include <algorithm>
#include <cstdlib>
#include <optional>
#include <random>
#include <vector>

#include "engine/clip.h"
#include "engine/render/line_pixels.h"
#include "render/test_bitmap.h"

namespace z9::render::test {
namespace {

struct LineCase {
  const char* name;
  POINTFIX a, b;  // 28.4
  std::vector<POINTL> pixels;  // in the order the line runs
};

POINTFIX Px(LONG x, LONG y) { return POINTFIX{x * 16, y * 16}; }

const LineCase kCases[] = {
    {"horizontal right", Px(0, 0), Px(3, 0), {{0, 0}, {1, 0}, {2, 0}}},
    {"horizontal left", Px(3, 0), Px(0, 0), {{3, 0}, {2, 0}, {1, 0}}},
    {"vertical down", Px(0, 0), Px(0, 3), {{0, 0}, {0, 1}, {0, 2}}},
    {"vertical up", Px(0, 3), Px(0, 0), {{0, 3}, {0, 2}, {0, 1}}},
    {"45 down-right", Px(0, 0), Px(3, 3), {{0, 0}, {1, 1}, {2, 2}}},
    {"45 up-left", Px(3, 3), Px(0, 0), {{3, 3}, {2, 2}, {1, 1}}},
    {"45 up-right", Px(0, 3), Px(3, 0), {{0, 3}, {1, 2}, {2, 1}}},
    {"45 down-left", Px(3, 0), Px(0, 3), {{3, 0}, {2, 1}, {1, 2}}},
    // Ties halfway between two pixels take the smaller minor coordinate, in
    // every octant and either direction.
    {"shallow +x +y", Px(0, 0), Px(4, 2), {{0, 0}, {1, 0}, {2, 1}, {3, 1}}},
    {"shallow -x -y", Px(4, 2), Px(0, 0), {{4, 2}, {3, 1}, {2, 1}, {1, 0}}},
    {"shallow +x -y", Px(0, 4), Px(4, 2), {{0, 4}, {1, 3}, {2, 3}, {3, 2}}},
    {"shallow -x +y", Px(4, 2), Px(0, 4), {{4, 2}, {3, 2}, {2, 3}, {1, 3}}},
    {"steep +x +y", Px(0, 0), Px(2, 4), {{0, 0}, {0, 1}, {1, 2}, {1, 3}}},
    {"steep -x -y", Px(2, 4), Px(0, 0), {{2, 4}, {1, 3}, {1, 2}, {0, 1}}},
    {"steep -x +y", Px(2, 0), Px(0, 4), {{2, 0}, {1, 1}, {1, 2}, {0, 3}}},
    {"steep +x -y", Px(0, 4), Px(2, 0), {{0, 4}, {0, 3}, {1, 2}, {1, 1}}},
    // Slope 1/3 with no ties: y = x / 3 rounds to the nearest row.
    {"slope 1/3", Px(0, 0), Px(6, 2), {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 1}, {5, 2}}},
    // End points on half pixels: midway points belong to the upper and the
    // left pixel.
    {"along row boundary", POINTFIX{0, 8}, POINTFIX{48, 8}, {{0, 0}, {1, 0}, {2, 0}}},
    {"along column boundary", POINTFIX{8, 0}, POINTFIX{8, 48}, {{0, 0}, {0, 1}, {0, 2}}},
    {"from a right corner", POINTFIX{8, 0}, POINTFIX{56, 0}, {{0, 0}, {1, 0}, {2, 0}}},
    // Slope +1 along diamond edges: the corner midway between two pixels of a
    // row belongs to the right one, and the edge to the pixel owning both ends.
    {"slope +1 on edges", POINTFIX{8, 0}, POINTFIX{56, 48}, {{1, 0}, {2, 1}, {3, 2}}},
    {"slope -1 on edges", POINTFIX{8 + 160, 160}, POINTFIX{-40 + 160, 48 + 160},
     {{10, 10}, {9, 11}, {8, 12}}},
    // Starting inside a diamond lights it, ending inside does not.
    {"starts inside a diamond", POINTFIX{2, 1}, POINTFIX{9, 3}, {{0, 0}}},
    {"inside one diamond", POINTFIX{2, 1}, POINTFIX{4, 2}, {}},
    {"ends inside the next", POINTFIX{0, 0}, POINTFIX{18, 1}, {{0, 0}}},
    {"zero length", Px(2, 2), Px(2, 2), {}},
};

TEST(LinePixels, HandWorkedCases) {
  for (const LineCase& c : kCases) {
    EXPECT_EQ(LinePixels(c.a, c.b), c.pixels) << c.name;
  }
}

// One pixel per step along the major axis, first in, last out, for every
// integer line in a range of slopes.
TEST(LinePixels, OnePixelPerMajorStep) {
  for (LONG dx = -6; dx <= 6; ++dx) {
    for (LONG dy = -6; dy <= 6; ++dy) {
      if (!dx && !dy) continue;
      std::vector<POINTL> p = LinePixels(Px(20, 20), Px(20 + dx, 20 + dy));
      LONG major = std::max(std::abs(dx), std::abs(dy));
      ASSERT_EQ(LONG(p.size()), major) << dx << "," << dy;
      EXPECT_EQ(p.front(), (POINTL{20, 20}));
      for (LONG k = 0; k < major; ++k) {
        LONG along = std::abs(dx) >= std::abs(dy) ? p[size_t(k)].x - 20 : p[size_t(k)].y - 20;
        EXPECT_EQ(std::abs(along), k);
      }
    }
  }
}

TEST(EngLineTo, DrawsTheRulePixelsOnABitmap) {
  TestBitmap bmp(16, 16, BMF_8BPP);
  BRUSHOBJ pen{0x42, nullptr, 0};
  ASSERT_TRUE(EngLineTo(bmp.so(), nullptr, &pen, 1, 1, 9, 5, nullptr, R2_COPYPEN));
  std::vector<POINTL> want = LinePixels(Px(1, 1), Px(9, 5));
  std::sort(want.begin(), want.end(),
            [](const POINTL& a, const POINTL& b) { return a.y != b.y ? a.y < b.y : a.x < b.x; });
  EXPECT_EQ(bmp.PixelsEqual(0x42), want);
  EXPECT_EQ(want.size(), 8u);
}

// An end point that 28.4 coordinates cannot hold (beyond +-2^27 pixels) is
// refused and nothing is drawn, rather than wrapping to a point on screen:
// 0x10000001 pixels would wrap to pixel 1.
TEST(EngLineTo, EndPointsBeyondTheFixedPointRangeAreRefused) {
  const LONG far = 0x10000001;
  struct Case {
    LONG x1, y1, x2, y2;
  } cases[] = {{far, 1, 9, 5}, {1, far, 9, 5}, {1, 1, -far, 5}, {1, 1, 9, -far}};
  for (const Case& c : cases) {
    TestBitmap bmp(16, 16, BMF_8BPP);
    BRUSHOBJ pen{0x42, nullptr, 0};
    EXPECT_FALSE(EngLineTo(bmp.so(), nullptr, &pen, c.x1, c.y1, c.x2, c.y2, nullptr, R2_COPYPEN));
    EXPECT_TRUE(bmp.PixelsEqual(0x42).empty()) << c.x1 << "," << c.y1 << " " << c.x2 << "," << c.y2;
  }
  // The largest end points that fit are drawn: the line along row 2 from
  // far left to far right lights the whole row.
  TestBitmap bmp(16, 16, BMF_8BPP);
  BRUSHOBJ pen{0x42, nullptr, 0};
  ASSERT_TRUE(EngLineTo(bmp.so(), nullptr, &pen, -0x7FFFFFF, 2, 0x7FFFFFF, 2, nullptr, R2_COPYPEN));
  EXPECT_EQ(bmp.PixelsEqual(0x42).size(), 16u);
}

// A clipped line draws exactly the unclipped line's pixels inside the clip.
TEST(EngLineTo, ClippedLineIsTheUnclippedLineInsideTheClip) {
  const RECTL parts[] = {{0, 0, 5, 20}, {7, 3, 20, 6}, {9, 9, 12, 20}};
  z9::eng::Region region = z9::eng::Region::FromRects(parts);
  for (LONG x2 : {19, 13, 2}) {
    TestBitmap whole(20, 20, BMF_8BPP), clipped(20, 20, BMF_8BPP);
    BRUSHOBJ pen{7, nullptr, 0};
    ASSERT_TRUE(EngLineTo(whole.so(), nullptr, &pen, 0, 1, x2, 17, nullptr, R2_COPYPEN));
    z9::eng::ClipObject clip(region);
    ASSERT_TRUE(EngLineTo(clipped.so(), clip.get(), &pen, 0, 1, x2, 17, nullptr, R2_COPYPEN));
    std::vector<POINTL> want;
    for (const POINTL& p : whole.PixelsEqual(7))
      if (region.Contains(p.x, p.y)) want.push_back(p);
    EXPECT_FALSE(want.empty());
    EXPECT_EQ(clipped.PixelsEqual(7), want) << x2;
  }
}

TEST(EngLineTo, XorMixAndEmptyClip) {
  TestBitmap bmp(8, 4, BMF_8BPP);
  bmp.Fill(0x0F);
  BRUSHOBJ pen{0xFF, nullptr, 0};
  ASSERT_TRUE(EngLineTo(bmp.so(), nullptr, &pen, 0, 0, 4, 0, nullptr, R2_XORPEN));
  EXPECT_EQ(bmp.PixelsEqual(0xF0).size(), 4u);
  z9::eng::ClipObject none{z9::eng::Region()};
  ASSERT_TRUE(EngLineTo(bmp.so(), none.get(), &pen, 0, 2, 8, 2, nullptr, R2_COPYPEN));
  EXPECT_EQ(bmp.PixelsEqual(0xFF).size(), 0u);
}

}  // namespace
}  // namespace z9::render::test

namespace z9::render::test {
namespace {

// A window keeps exactly the line's pixels in its columns (rows for
// y-major lines), and a line far longer than the surface is cheap.
TEST(LinePixels, WindowKeepsThePixelsInItsRange) {
  POINTFIX a{-37, 5}, b{16 * 60 + 3, 16 * 23 + 9};
  RECTL window{10, 0, 20, 100};
  std::vector<POINTL> want;
  for (const POINTL& p : LinePixels(a, b))
    if (p.x >= 10 && p.x < 20) want.push_back(p);
  EXPECT_EQ(LinePixels(a, b, &window), want);
  EXPECT_EQ(want.size(), 10u);
  TestBitmap bmp(32, 32, BMF_8BPP);
  BRUSHOBJ pen{3, nullptr, 0};
  ASSERT_TRUE(EngLineTo(bmp.so(), nullptr, &pen, -100000000, 5, 100000000, 5, nullptr,
                        R2_COPYPEN));
  EXPECT_EQ(bmp.PixelsEqual(3).size(), 32u);
}

}  // namespace
}  // namespace z9::render::test

namespace z9::render::test {
namespace {

// An oracle of the rule written another way: classify points of the
// segment by the pixel region they lie in. The segment is cut where it
// crosses the lines that carry the diamonds' edges (u + v or u - v = 8
// mod 16); between two cuts it stays in one open diamond or one gap, so
// the cuts and the midpoints between them show every region it meets.
class RegionOracle {
 public:
  RegionOracle(POINTFIX a, POINTFIX b) : ua_(a.x), va_(a.y), du_(b.x - a.x), dv_(b.y - a.y) {
    plusOne_ = du_ == dv_;
    minusOne_ = du_ == -dv_;
  }

  std::vector<POINTL> Pixels() const {
    std::vector<std::pair<i64, i64>> cuts = {{0, 1}, {1, 1}};  // t = n / d
    for (int family = 0; family < 2; ++family) {
      i64 w0 = family == 0 ? ua_ + va_ : ua_ - va_;
      i64 dw = family == 0 ? du_ + dv_ : du_ - dv_;
      if (dw == 0) continue;
      i64 lo = std::min(w0, w0 + dw), hi = std::max(w0, w0 + dw);
      for (i64 c = lo - 40; c <= hi + 40; ++c) {
        if (((c - 8) % 16 + 16) % 16 != 0 || c < lo || c > hi) continue;
        i64 n = c - w0, d = dw;
        if (d < 0) n = -n, d = -d;
        cuts.push_back({n, d});
      }
    }
    std::sort(cuts.begin(), cuts.end(), [](auto x, auto y) { return x.first * y.second < y.first * x.second; });
    std::vector<std::pair<i64, i64>> points;
    for (size_t i = 0; i < cuts.size(); ++i) {
      points.push_back(cuts[i]);
      if (i + 1 < cuts.size())  // the midpoint
        points.push_back({cuts[i].first * cuts[i + 1].second + cuts[i + 1].first * cuts[i].second,
                          2 * cuts[i].second * cuts[i + 1].second});
    }
    std::optional<POINTL> end = Owner(1, 1);
    std::vector<POINTL> out;
    for (auto [n, d] : points) {
      std::optional<POINTL> p = Owner(n, d);
      if (!p || (end && *end == *p)) continue;
      if (std::find(out.begin(), out.end(), *p) == out.end()) out.push_back(*p);
    }
    return out;
  }

 private:
  using i64 = long long;
  // The pixel whose region holds the point at t = n / d, if any.
  std::optional<POINTL> Owner(i64 n, i64 d) const {
    i64 U = ua_ * d + du_ * n, V = va_ * d + dv_ * n;  // 28.4 times d
    i64 X0 = FloorDiv(U + 8 * d, 16 * d), Y0 = FloorDiv(V + 8 * d, 16 * d);
    for (i64 X = X0 - 1; X <= X0 + 1; ++X) {
      for (i64 Y = Y0 - 1; Y <= Y0 + 1; ++Y) {
        i64 eu = U - 16 * X * d, ev = V - 16 * Y * d;
        if (std::abs(eu) + std::abs(ev) < 8 * d) return POINTL{LONG(X), LONG(Y)};
        bool bottom = eu == 0 && ev == 8 * d;
        bool right = eu == 8 * d && ev == 0, left = eu == -8 * d && ev == 0;
        bool lowerRight = eu + ev == 8 * d && eu > 0 && ev > 0;
        bool lowerLeft = ev - eu == 8 * d && eu < 0 && ev > 0;
        if (bottom || (plusOne_ ? left : right) || (plusOne_ && lowerLeft) ||
            (minusOne_ && lowerRight))
          return POINTL{LONG(X), LONG(Y)};
      }
    }
    return std::nullopt;
  }
  static i64 FloorDiv(i64 a, i64 b) {
    i64 q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
  }

  i64 ua_, va_, du_, dv_;
  bool plusOne_ = false, minusOne_ = false;
};

TEST(LinePixels, AgreesWithTheRegionOracle) {
  std::mt19937 rng(1234);
  auto coord = [&](bool half) {
    LONG v = LONG(rng() % 161) - 80;
    return half ? v / 8 * 8 : v;
  };
  for (int i = 0; i < 4000; ++i) {
    bool grid = i % 3 == 0;  // end points on centres and half pixels
    POINTFIX a{coord(grid), coord(grid)}, b{coord(grid), coord(grid)};
    if (i % 7 == 0) b = POINTFIX{a.x + (b.y - a.y), b.y};  // slope +1
    if (i % 11 == 0) b = POINTFIX{a.x - (b.y - a.y), b.y};  // slope -1
    std::vector<POINTL> got = LinePixels(a, b), want = RegionOracle(a, b).Pixels();
    auto less = [](const POINTL& p, const POINTL& q) { return p.x != q.x ? p.x < q.x : p.y < q.y; };
    std::sort(got.begin(), got.end(), less);
    std::sort(want.begin(), want.end(), less);
    ASSERT_EQ(got, want) << "(" << a.x << "," << a.y << ")-(" << b.x << "," << b.y << ")";
  }
}

}  // namespace
}  // namespace z9::render::test
