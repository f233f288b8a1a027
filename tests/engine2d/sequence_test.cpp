// Command sequences as the drawing code sends them, relying on engine state
// that persists between commands and batches.
#include <gtest/gtest.h>

#include <set>
#include <utility>
#include <vector>

#include "fixture.h"

namespace z9::board::test {
namespace {

using Pixels = std::set<std::pair<int, int>>;

Pixels Drawn(const EngineFixture& f, const Bitmap& b, uint32_t w, uint32_t h, uint32_t colour) {
  Pixels out;
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x)
      if (f.Get(b, x, y) == colour) out.insert({int(x), int(y)});
  return out;
}

// Text on a device bitmap: the opaque rectangle loads the secondary
// descriptor, the glyph commands (in later batches) use it as it stands.
TEST(Engine2DSequence, TextOnADeviceBitmapKeepsTheSecondaryDescriptor) {
  EngineFixture f;
  f.SetScreen(64, 32);
  const Bitmap bmp{0x20000, 32, 4, false};
  EXPECT_EQ(0u, f.Run({0x4BCC9400, bmp.base, Desc(32, 32), 0x00101010, Pt(0, 0), Pt(16, 8)}));
  EXPECT_EQ(0u, f.Run({0x63CC9260, 0x00F0F0F0, Pt(2, 1), 0x02080000, 0x0000FF81}));
  EXPECT_EQ(0u, f.Run({0x63CC9260, 0x00F0F0F0, Pt(10, 5), 0x01030000, 0x000000A0}));
  for (uint32_t y = 0; y < 10; ++y)
    for (uint32_t x = 0; x < 20; ++x) {
      uint32_t want = x < 16 && y < 8 ? 0x00101010u : 0u;
      // Rows 0x81 then 0xFF (bytes in memory order).
      if (y == 1 && (x == 2 || x == 9)) want = 0x00F0F0F0;
      if (y == 2 && x >= 2 && x < 10) want = 0x00F0F0F0;
      if (y == 5 && (x == 10 || x == 12)) want = 0x00F0F0F0;
      ASSERT_EQ(want, f.Get(bmp, x, y)) << x << "," << y;
    }
  // Nothing reached the screen.
  for (uint32_t x = 0; x < 64; ++x) ASSERT_EQ(0u, f.Get(f.screen, x, 1));
}

// StripHorizontal, lengths 4, 4, 2 from (10, 20) downward: three commands;
// the batch ends at (20, 23).
TEST(Engine2DSequence, HorizontalStrips) {
  EngineFixture f;
  f.SetScreen(64, 32);
  const uint32_t c = 0x00ABCDEF;
  EXPECT_EQ(0u, f.Run({0x4BCC8000, c, 0x0014000A, 0x00010004, 0x4BCC8000, c, 0x0015000E,
                       0x00010004, 0x4BCC8000, c, 0x00160012, 0x00010002}));
  Pixels want;
  for (int x = 10; x < 14; ++x) want.insert({x, 20});
  for (int x = 14; x < 18; ++x) want.insert({x, 21});
  for (int x = 18; x < 20; ++x) want.insert({x, 22});
  EXPECT_EQ(want, Drawn(f, f.screen, 64, 32, c));
}

// StripVertical upward, lengths 2, 3 from (5, 10): the tiled-condition form
// (top-down rectangles from the last strip back) and the plain form (0x49,
// walking upward) cover the same pixels.
TEST(Engine2DSequence, UpwardVerticalStripsInBothForms) {
  const uint32_t c = 0x00FFFFFF;
  EngineFixture a, b;
  a.SetScreen(32, 32);
  b.SetScreen(32, 32);
  EXPECT_EQ(0u, a.Run({0x4BCC8000, c, Pt(6, 6), Pt(1, 3), 0x4BCC8000, c, Pt(5, 9), Pt(1, 2)}));
  EXPECT_EQ(0u, b.Run({0x49CC8000, c, Pt(5, 10), Pt(1, 2), 0x49CC8000, c, Pt(6, 8), Pt(1, 3)}));
  const Pixels want = {{5, 9}, {5, 10}, {6, 6}, {6, 7}, {6, 8}};
  EXPECT_EQ(want, Drawn(a, a.screen, 32, 16, c));
  EXPECT_EQ(want, Drawn(b, b.screen, 32, 16, c));
}

// A stroke on a bitmap: the first diagonal batch loads the secondary
// descriptor, its further strips and a second batch use it as it stands
// and reuse the colour.
TEST(Engine2DSequence, DiagonalStripsOnABitmapAcrossBatches) {
  EngineFixture f;
  f.SetScreen(64, 32);
  const Bitmap bmp{0x30000, 32, 2, false};
  const uint32_t c = 0x7E0;
  EXPECT_EQ(0u, f.Run({0x58CC9400, bmp.base, Desc(32, 16), c, Pt(0, 0), 0x00060000, 0x0002C003,
                       0x58CC1000, Pt(3, 2), 0x00060000, 0x0002C003}));
  EXPECT_EQ(0u, f.Run({0x58CC1000, Pt(6, 4), 0x00040000, 0x0001C002}));
  const Pixels want = {{0, 0}, {1, 1}, {2, 2}, {3, 2}, {4, 3}, {5, 4}, {6, 4}, {7, 5}};
  EXPECT_EQ(want, Drawn(f, bmp, 32, 8, c));
  EXPECT_EQ(Pixels{}, Drawn(f, f.screen, 64, 8, c));
}

// The 0xB8 fill as three commands: ((D xor P) and S') xor P, with S' the
// 1-bpp source expanded to all ones and zero: P where the source is 0, D
// where it is 1.
TEST(Engine2DSequence, MonoMaskFillB8) {
  EngineFixture f;
  f.SetScreen(64, 32);
  auto dest = [](uint32_t x, uint32_t y) { return 0x00010101u * (x + 2 * y); };
  f.FillBitmap(f.screen, 64, 8, [](uint32_t x, uint32_t y) { return 0x00010101u * (x + 2 * y); });
  const uint32_t p = 0x00C08040;
  const uint32_t bits = 0x0000A5F0;  // bytes F0 A5 for columns 0..15
  const std::vector<uint32_t> a = {0x4B5A8000, p, Pt(3, 2), Pt(10, 1)};
  EXPECT_EQ(0u, f.Run(a));
  EXPECT_EQ(0u, f.Run({0x4B88C060, Pt(3, 12), 0xFFFFFFFF, 0, Pt(0, 2), Pt(32, 1), bits}));
  EXPECT_EQ(0u, f.Run(a));
  const uint8_t bytes[2] = {0xF0, 0xA5};
  for (uint32_t x = 0; x < 20; ++x) {
    uint32_t want = dest(x, 2);
    if (x >= 3 && x < 13) want = ((bytes[x / 8] >> (7 - x % 8)) & 1) ? dest(x, 2) : p;
    ASSERT_EQ(want, f.Get(f.screen, x, 2)) << x;
  }
}

}  // namespace
}  // namespace z9::board::test
