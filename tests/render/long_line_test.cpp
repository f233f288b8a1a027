// Styled lines and clip-line runs are drawn as they are walked: memory does
// not grow with a line's length, the result equals drawing the listed
// pixels in order, and the arithmetic holds for 28.4 points 2^32 apart.
#include <atomic>
#include <climits>
#include <memory>
#include <cstdlib>
#include <random>
#include <vector>

#include "engine/clip.h"
#include "engine/path.h"
#include "engine/render/clip.h"
#include "engine/render/line_pixels.h"
#include "engine/render/style.h"
#include "render/peak_heap.h"
#include "render/test_bitmap.h"

namespace z9::render::test {
namespace {

POINTFIX Fix(LONG x, LONG y) { return POINTFIX{x * 16, y * 16}; }

std::unique_ptr<z9::eng::PathObject> Polyline(const std::vector<POINTFIX>& points,
                                              bool closed = false) {
  return std::make_unique<z9::eng::PathObject>(std::vector<z9::eng::PathFigure>{z9::eng::PathFigure{
      points, closed ? z9::eng::FigureEnd::Closed : z9::eng::FigureEnd::Open}});
}

// A styled line of 2^18 pixels across a small bitmap: the old routine
// listed every pixel first (megabytes); now the heap stays small.
TEST(LongStyledLine, MemoryDoesNotGrowWithTheLength) {
  TestBitmap bmp(64, 64, BMF_32BPP);
  const LONG half = 1 << 17;
  auto path = Polyline({Fix(-half, -half + 40), Fix(half, half + 40)});
  FLOAT_LONG dashes[] = {{3}, {2}};
  LINEATTRS la{};
  la.pstyle = dashes;
  la.cstyle = 2;
  BRUSHOBJ brush{0x00FFFFFF, nullptr, 0};
  long long strokePeak = 0, clipPeak = 0;
  {
    PeakHeap heap;
    ASSERT_TRUE(EngStrokePath(bmp.so(), path->get(), nullptr, nullptr, &brush, nullptr, &la,
                              R2_COPYPEN));
    strokePeak = heap.peak();
  }
  {
    PeakHeap heap;
    PATHOBJ_vEnumStartClipLines(path->get(), nullptr, bmp.so(), &la);
    struct {
      CLIPLINE cl;
      RUN more[15];
    } buffer;
    int calls = 0;
    while (PATHOBJ_bEnumClipLines(path->get(), sizeof(buffer), &buffer.cl) && calls < 1000) ++calls;
    clipPeak = heap.peak();
  }
  EXPECT_LT(strokePeak, 200 * 1024);
  EXPECT_LT(clipPeak, 200 * 1024);
  // The dashes that fall on the bitmap are there: the line y = x + 40.
  EXPECT_FALSE(bmp.PixelsEqual(0x00FFFFFF).empty());
  for (const POINTL& p : bmp.PixelsEqual(0x00FFFFFF)) ASSERT_EQ(p.y, p.x + 40);
}

// Random styled polylines through a complex clip, drawn with XOR so that
// order and repeats matter, equal the pixels listed segment by segment with
// the style advanced per pixel and XOR applied in order.
TEST(LongStyledLine, EqualsTheListedPixelsOnRandomLines) {
  std::mt19937 rng(19);
  const RECTL parts[] = {{0, 0, 30, 20}, {35, 5, 60, 50}, {10, 30, 25, 64}};
  z9::eng::Region region = z9::eng::Region::FromRects(parts);
  for (int n = 0; n < 60; ++n) {
    TestBitmap got(64, 64, BMF_16BPP), want(64, 64, BMF_16BPP);
    std::vector<POINTFIX> points;
    for (int i = 0, count = 2 + int(rng() % 4); i < count; ++i)
      points.push_back(POINTFIX{LONG(rng() % 1400) - 200, LONG(rng() % 1400) - 200});
    const bool closed = rng() % 2;
    auto path = Polyline(points, closed);
    FLOAT_LONG dashes[] = {{LONG(1 + rng() % 4)}, {LONG(1 + rng() % 3)}, {LONG(1 + rng() % 5)}};
    LINEATTRS la{};
    la.pstyle = dashes;
    la.cstyle = 1 + rng() % 3;
    la.elStyleState.l = LONG(rng() % 3);
    z9::eng::ClipObject clip(region, RECTL{0, 0, 64, 64});
    BRUSHOBJ brush{0x1234, nullptr, 0};
    ASSERT_TRUE(EngStrokePath(got.so(), path->get(), clip.get(), nullptr, &brush, nullptr, &la,
                              R2_XORPEN));
    LineStyle style(&la, StyleSteps{});
    const size_t segments = closed ? points.size() : points.size() - 1;
    for (size_t i = 0; i < segments; ++i) {
      POINTFIX a = points[i], b = points[(i + 1) % points.size()];
      for (const POINTL& p : LinePixels(a, b)) {
        if (!style.Next(IsYMajor(a, b))) continue;
        if (p.x < 0 || p.y < 0 || p.x >= 64 || p.y >= 64 || !region.Contains(p.x, p.y)) continue;
        want.Set(p.x, p.y, want.Get(p.x, p.y) ^ 0x1234);
      }
    }
    for (LONG y = 0; y < 64; ++y)
      for (LONG x = 0; x < 64; ++x)
        ASSERT_EQ(got.Get(x, y), want.Get(x, y)) << n << " " << x << "," << y;
  }
}

// Points at the two ends of the 28.4 range: extents of 2^32 - 64 in both
// axes, where 32-bit extents and 64-bit products of them overflow.
TEST(LinePixels, WholeFixedPointRange) {
  const POINTFIX a{LONG_MIN + 48, LONG_MIN}, b{LONG_MAX - 15, LONG_MAX - 63};
  EXPECT_FALSE(IsYMajor(a, b));  // equal extents
  EXPECT_FALSE(IsYMajor(POINTFIX{LONG_MIN, 0}, POINTFIX{LONG_MAX, 16}));
  EXPECT_TRUE(IsYMajor(POINTFIX{0, LONG_MIN}, POINTFIX{16, LONG_MAX}));
  // The line v = u - 48 through pixel centres (X, X - 3).
  const RECTL window{0, 0, 64, 64};
  std::vector<POINTL> want;
  for (LONG x = 0; x < 64; ++x) want.push_back(POINTL{x, x - 3});
  EXPECT_EQ(LinePixels(a, b, &window), want);
}

}  // namespace
}  // namespace z9::render::test
