// Line commands: the driver's two forms, all octants against a closed-form
// reference, clipping.
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <utility>
#include <vector>

#include "fixture.h"

namespace z9::board::test {
namespace {

using Pixels = std::set<std::pair<int, int>>;

Pixels Drawn(const EngineFixture& f, uint32_t w, uint32_t h, uint32_t colour) {
  Pixels out;
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x)
      if (f.Get(f.screen, x, y) == colour) out.insert({int(x), int(y)});
  return out;
}

TEST(Engine2DLine, HorizontalLineToOfTenPixels) {
  EngineFixture f;
  f.SetScreen(32, 32);
  EXPECT_EQ(0u, f.Run({0x58F08000, 0x00C0FFEE, 0x00000000, 0x0000FFF6, 0xFFFAC00A}));
  Pixels want;
  for (int x = 0; x < 10; ++x) want.insert({x, 0});
  EXPECT_EQ(want, Drawn(f, 32, 4, 0x00C0FFEE));
}

TEST(Engine2DLine, DiagonalStripsReuseTheColourOfTheFirstCommand) {
  EngineFixture f;
  f.SetScreen(32, 32);
  EXPECT_EQ(0u, f.Run({0x58CC8000, 0x00ABCDEF, 0x00000000, 0x00060000, 0x0002C003, 0x58CC0000,
                       0x00020003, 0x00060000, 0x0002C003}));
  const Pixels want = {{0, 0}, {1, 1}, {2, 2}, {3, 2}, {4, 3}, {5, 4}};
  EXPECT_EQ(want, Drawn(f, 32, 8, 0x00ABCDEF));
  // Nothing else was touched.
  EXPECT_EQ(want.size(), Drawn(f, 32, 8, 0x00ABCDEF).size());
  EXPECT_EQ(32u * 8 - want.size(), Drawn(f, 32, 8, 0).size());
}

// The line word as DrvLineTo builds it for any segment, and the pixels of
// the same segment by the rounding rule, in closed form: pixel i along the
// major axis is floor((2 i minor + major - bias) / (2 major)) minor steps
// away from the start.
constexpr int kBias[8] = {0, 0, 0, 1, 1, 1, 0, 1};
constexpr uint32_t kDirection[8] = {0x0000, 0x4000, 0x2000, 0x6000,
                                    0x8000, 0xC000, 0xA000, 0xE000};

struct Segment {
  int x1, y1, x2, y2;
};

std::vector<uint32_t> LineWords(const Segment& s, uint32_t colour) {
  int dx = s.x2 - s.x1, code = 5;
  if (dx < 0) dx = -dx, code = 4;
  int dy = s.y2 - s.y1;
  if (dy < 0) dy = -dy, code &= ~4;
  int major = dx, minor = dy;
  if (dy > dx) major = dy, minor = dx, code |= 2;
  const uint32_t step = (uint32_t(minor - major) & 0xFFFF) | uint32_t(minor) << 16;
  const uint32_t line = ((uint32_t(2 * minor - kBias[code] - major) << 15) & 0xFFFF0000u) |
                        kDirection[code] | uint32_t(major);
  return {0x58F08000, colour, Pt(s.x1, s.y1), step, line};
}

Pixels Reference(const Segment& s) {
  const int dx = std::abs(s.x2 - s.x1), dy = std::abs(s.y2 - s.y1);
  const int sx = s.x2 >= s.x1 ? 1 : -1, sy = s.y2 >= s.y1 ? 1 : -1;
  const bool yMajor = dy > dx;
  const int major = yMajor ? dy : dx, minor = yMajor ? dx : dy;
  int code = (sx > 0 ? 1 : 0) | (yMajor ? 2 : 0) | (sy > 0 ? 4 : 0);
  const int bias = kBias[code];
  Pixels out;
  for (int i = 0; i < major; ++i) {
    const int j = (2 * i * minor + major - bias) / (2 * major);
    out.insert(yMajor ? std::make_pair(s.x1 + sx * j, s.y1 + sy * i)
                      : std::make_pair(s.x1 + sx * i, s.y1 + sy * j));
  }
  return out;
}

TEST(Engine2DLine, EveryOctantMatchesTheRoundingRule) {
  std::vector<Segment> segments;
  const int c = 20;
  const int ends[][2] = {{7, 3}, {3, 7}, {5, 5}, {8, 0}, {0, 8}, {9, 2}, {2, 9}, {6, 3}, {4, 2}};
  for (const auto& e : ends)
    for (int sx : {1, -1})
      for (int sy : {1, -1}) segments.push_back({c, c, c + sx * e[0], c + sy * e[1]});
  for (const Segment& s : segments) {
    SCOPED_TRACE(testing::Message() << "(" << s.x1 << "," << s.y1 << ")-(" << s.x2 << ","
                                    << s.y2 << ")");
    EngineFixture f;
    f.SetScreen(64, 32);
    ASSERT_EQ(0u, f.Run(LineWords(s, 0x00FFFFFF)));
    EXPECT_EQ(Reference(s), Drawn(f, 64, 48, 0x00FFFFFF));
  }
}

TEST(Engine2DLine, ClipRectangleAndBitmapEdgeLimitThePixels) {
  EngineFixture f;
  f.SetScreen(32, 32);
  // From (-4, 3) to the right, 20 pixels, clipped to columns 2..9 and rows
  // 0..5. Negative start coordinates travel as 16-bit two's complement.
  const uint32_t start = (uint32_t(-4) & 0xFFFF) | 3u << 16;
  EXPECT_EQ(0u, f.Run({0x58F0E000, Pt(2, 0), Pt(9, 5), 0x00000077, start, 0x0000FFEC,
                       0xFFF5C014}));
  Pixels want;
  for (int x = 2; x <= 9; ++x) want.insert({x, 3});
  EXPECT_EQ(want, Drawn(f, 32, 8, 0x77));
}

TEST(Engine2DLine, BitmapDestinationThroughThePrimaryDescriptorWithRop) {
  EngineFixture f;
  f.SetScreen(32, 32);
  const Bitmap bmp{0x8000, 16, 2, false};
  for (uint32_t x = 0; x < 16; ++x) f.Set(bmp, x, 2, 0x0F0F);
  // Vertical line downward, R2_XORPEN (pattern ROP 0x5A), 4 pixels at x = 3.
  EXPECT_EQ(0u, f.Run({0x585A8C00, bmp.base, Desc(16, 16), 0xFFFF, Pt(3, 1), 0x0000FFFC,
                       0xFFFDE004}));
  for (uint32_t y = 0; y < 8; ++y) {
    const uint32_t before = y == 2 ? 0x0F0F : 0;
    EXPECT_EQ(y >= 1 && y <= 4 ? before ^ 0xFFFF : before, f.Get(bmp, 3, y)) << y;
  }
  EXPECT_EQ(0u, f.Get(f.screen, 3, 1));
}

}  // namespace
}  // namespace z9::board::test
