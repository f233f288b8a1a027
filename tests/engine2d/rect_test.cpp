// Rectangle commands drawn on small bitmaps and compared with pixels computed
// here.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine2d/commands.h"
#include "fixture.h"

namespace z9::board::test {
namespace {

uint32_t Unique(uint32_t x, uint32_t y) { return 0x01000000u + (y << 8) + x; }

struct DepthCase {
  uint32_t bpp;
  uint32_t colour;
  uint32_t background;  // what the memory holds before (bytes of 0xEE)
};

class Engine2DSolidFill : public testing::TestWithParam<DepthCase> {};

TEST_P(Engine2DSolidFill, FourWordScreenFillCoversExactlyTheRectangle) {
  const DepthCase dc = GetParam();
  EngineFixture f(64 * 1024, 0xEE);
  f.SetScreen(64, dc.bpp);
  EXPECT_EQ(0u, f.Run({0x4BCC8000, dc.colour, Pt(3, 2), Pt(5, 4)}));
  for (uint32_t y = 0; y < 10; ++y)
    for (uint32_t x = 0; x < 64; ++x) {
      const bool inside = x >= 3 && x < 8 && y >= 2 && y < 6;
      ASSERT_EQ(inside ? dc.colour : dc.background, f.Get(f.screen, x, y)) << x << "," << y;
    }
}

INSTANTIATE_TEST_SUITE_P(Depths, Engine2DSolidFill,
                         testing::Values(DepthCase{8, 0x5A, 0xEE}, DepthCase{16, 0xF81F, 0xEEEE},
                                         DepthCase{32, 0x00123456, 0xEEEEEEEE}),
                         [](const auto& info) { return std::to_string(info.param.bpp) + "bpp"; });

TEST(Engine2DRect, SixWordDeviceBitmapFillLoadsThePrimaryDescriptor) {
  EngineFixture f;
  f.SetScreen(64, 32);
  const Bitmap bmp{0x10000, 32, 4, false};
  EXPECT_EQ(0u, f.Run({0x4BCC8C00, 0x10000, Desc(32, 32), 0x00ABCDEF, Pt(1, 1), Pt(30, 2)}));
  for (uint32_t y = 0; y < 4; ++y)
    for (uint32_t x = 0; x < 32; ++x) {
      const bool inside = x >= 1 && x < 31 && y >= 1 && y < 3;
      ASSERT_EQ(inside ? 0x00ABCDEFu : 0u, f.Get(bmp, x, y)) << x << "," << y;
    }
  // The screen is untouched and the primary descriptor stays loaded.
  for (uint32_t x = 0; x < 64; ++x) ASSERT_EQ(0u, f.Get(f.screen, x, 1));
  EXPECT_EQ(0x10000u, f.engine.Primary().base);
  EXPECT_EQ(32u, f.engine.Primary().pitchPixels);
}

TEST(Engine2DRect, WidthAndPitchAreClippedToTheBitmapColumns) {
  EngineFixture f(64 * 1024, 0);
  f.SetScreen(16, 32);
  // Columns 12..19 asked for; 16..19 lie past the pitch and are dropped.
  EXPECT_EQ(0u, f.Run({0x4BCC8000, 7, Pt(12, 0), Pt(8, 2)}));
  for (uint32_t x = 0; x < 16; ++x) EXPECT_EQ(x >= 12 ? 7u : 0u, f.Get(f.screen, x, 0));
  // Nothing spilled into row 1's first columns (what a row wrap would hit).
  for (uint32_t x = 0; x < 4; ++x) EXPECT_EQ(0u, f.Get(f.screen, x, 2));
}

// The copy from (10,10)-(30,30) to (15,12): the source is left of and above
// the target, so the engine walks right to left and bottom to top.
TEST(Engine2DRect, OverlappingCopyInTheRightDirectionReadsTheWholeSourceFirst) {
  EngineFixture f;
  f.SetScreen(64, 32);
  f.FillBitmap(f.screen, 64, 64, Unique);
  EXPECT_EQ(0u, f.Run({0x48CC0020, Pt(29, 29), Pt(34, 31), Pt(20, 20)}));
  for (uint32_t y = 0; y < 64; ++y)
    for (uint32_t x = 0; x < 64; ++x) {
      const bool inside = x >= 15 && x < 35 && y >= 12 && y < 32;
      const uint32_t want = inside ? Unique(x - 5, y - 2) : Unique(x, y);
      ASSERT_EQ(want, f.Get(f.screen, x, y)) << x << "," << y;
    }
}

// Reference for a copy walked pixel by pixel in the given directions.
void WalkCopy(std::vector<uint32_t>& px, uint32_t pitch, int sx, int sy, int dx, int dy, int w,
              int h, bool xInc, bool yInc) {
  for (int j = 0; j < h; ++j) {
    const int row = yInc ? j : h - 1 - j;
    for (int i = 0; i < w; ++i) {
      const int col = xInc ? i : w - 1 - i;
      px[(dy + row) * pitch + dx + col] = px[(sy + row) * pitch + sx + col];
    }
  }
}

TEST(Engine2DRect, OverlappingCopiesComeOutAsAPixelWalkInTheGivenDirections) {
  struct Case {
    const char* name;
    uint32_t header;  // direction bits
    int sx, sy, dx, dy;
    bool wrong;  // walks towards the source, so pixels already written are read again
  };
  const Case cases[] = {
      {"down-right over source above-left", 0x4BCC0020, 10, 10, 15, 12, true},
      {"same row, walking right", 0x4BCC0020, 10, 20, 13, 20, true},
      {"same row, walking left", 0x48CC0020, 13, 20, 10, 20, true},
      {"same column, walking up", 0x49CC0020, 20, 13, 20, 10, true},
      {"scroll up, walking down", 0x4BCC0020, 5, 9, 5, 4, false},
      {"scroll down, walking up", 0x49CC0020, 5, 4, 5, 9, false},
      {"same row to the left, walking right", 0x4BCC0020, 13, 20, 10, 20, false},
      {"same row to the right, walking left", 0x4ACC0020, 10, 20, 13, 20, false},
      {"source a full height below, walking up", 0x49CC0020, 3, 25, 3, 5, false},
      {"source beside, same rows", 0x4BCC0020, 0, 3, 30, 3, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EngineFixture f;
    f.SetScreen(64, 32);
    f.FillBitmap(f.screen, 64, 64, Unique);
    std::vector<uint32_t> walk(64 * 64), right(64 * 64);
    for (uint32_t y = 0; y < 64; ++y)
      for (uint32_t x = 0; x < 64; ++x) walk[y * 64 + x] = right[y * 64 + x] = Unique(x, y);
    const bool xInc = c.header & GE_XINC, yInc = c.header & GE_YINC;
    const int w = 20, h = 20;
    WalkCopy(walk, 64, c.sx, c.sy, c.dx, c.dy, w, h, xInc, yInc);
    // What a correct copy would give: the whole source read first.
    for (int j = 0; j < h; ++j)
      for (int i = 0; i < w; ++i)
        right[(c.dy + j) * 64 + c.dx + i] = Unique(c.sx + i, c.sy + j);
    if (c.wrong)
      ASSERT_NE(walk, right);
    else
      ASSERT_EQ(walk, right);
    const uint32_t sp = Pt(xInc ? c.sx : c.sx + w - 1, yInc ? c.sy : c.sy + h - 1);
    const uint32_t dp = Pt(xInc ? c.dx : c.dx + w - 1, yInc ? c.dy : c.dy + h - 1);
    EXPECT_EQ(0u, f.Run({c.header, sp, dp, Pt(w, h)}));
    for (uint32_t y = 0; y < 64; ++y)
      for (uint32_t x = 0; x < 64; ++x)
        ASSERT_EQ(walk[y * 64 + x], f.Get(f.screen, x, y)) << x << "," << y;
  }
}

// The same walks with a ROP that reads D, and at 16 bpp through a tiled
// bitmap, where overlapping rows take the row-by-row path.
TEST(Engine2DRect, OverlappingXorCopyOnATiledBitmapFollowsThePixelWalk) {
  for (const bool yInc : {true, false}) {
    SCOPED_TRACE(yInc);
    EngineFixture f(256 * 1024, 0);
    f.SetScreen(64, 32);
    const Bitmap bmp{0x10000, 128, 2, true};
    std::vector<uint32_t> ref(128 * 48);
    for (uint32_t y = 0; y < 48; ++y)
      for (uint32_t x = 0; x < 128; ++x) {
        const uint32_t v = (x * 7 + y * 131) & 0xFFFF;
        f.Set(bmp, x, y, v);
        ref[y * 128 + x] = v;
      }
    // Copy (50,3) 30x20 to (58,5) with ROP 0x66 (S xor D), walking right
    // (towards the source) and down or up.
    const int sx = 50, sy = 3, dx = 58, dy = 5, w = 30, h = 20;
    for (int j = 0; j < h; ++j) {
      const int row = yInc ? j : h - 1 - j;
      for (int i = 0; i < w; ++i)
        ref[(dy + row) * 128 + dx + i] ^= ref[(sy + row) * 128 + sx + i];
    }
    const uint32_t header = yInc ? 0x4B660C80u : 0x49660C80u;  // primary bitmap to itself
    const uint32_t sp = Pt(sx, yInc ? sy : sy + h - 1), dp = Pt(dx, yInc ? dy : dy + h - 1);
    EXPECT_EQ(0u, f.Run({header, bmp.base, 0x12100000 | 128, sp, dp, Pt(w, h)}));
    for (uint32_t y = 0; y < 48; ++y)
      for (uint32_t x = 0; x < 128; ++x)
        ASSERT_EQ(ref[y * 128 + x], f.Get(bmp, x, y)) << x << "," << y;
  }
}

TEST(Engine2DRect, CopyBetweenBitmapsSendsSourceDescriptorFirst) {
  EngineFixture f;
  f.SetScreen(64, 32);
  const Bitmap src{0x10000, 16, 4, false}, dst{0x20000, 32, 4, false};
  f.FillBitmap(src, 16, 8, Unique);
  EXPECT_EQ(0u, f.Run({0x4BCC0D40, src.base, Desc(16, 32), dst.base, Desc(32, 32), Pt(2, 1),
                       Pt(5, 3), Pt(6, 4)}));
  for (uint32_t y = 0; y < 10; ++y)
    for (uint32_t x = 0; x < 32; ++x) {
      const bool inside = x >= 5 && x < 11 && y >= 3 && y < 7;
      ASSERT_EQ(inside ? Unique(x - 3, y - 2) : 0u, f.Get(dst, x, y)) << x << "," << y;
    }
}

// Mono pattern rows: 0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81 (an X).
constexpr uint8_t kCross[8] = {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81};
uint32_t PatWord(int half) {
  uint32_t w = 0;
  for (int i = 0; i < 4; ++i) w |= uint32_t{kCross[half * 4 + i]} << (8 * i);
  return w;
}
bool CrossBit(uint32_t x, uint32_t y) { return (kCross[y & 7] >> (7 - (x & 7))) & 1; }

TEST(Engine2DRect, MonoPatternIsAnchoredAtTheBitmapOrigin) {
  struct Case {
    uint32_t bpp, rop, w, h;  // small rectangles and large ones take different paths
  };
  const Case cases[] = {{32, 0xF0, 13, 11}, {32, 0xF0, 45, 21}, {16, 0xF0, 45, 21},
                        {32, 0x5A, 13, 11}, {16, 0x5A, 45, 21}, {8, 0xA5, 45, 21}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.bpp << " bpp rop " << c.rop << " " << c.w << "x" << c.h);
    EngineFixture f(64 * 1024, 0x11);
    f.SetScreen(64, c.bpp);
    const uint32_t mask = c.bpp == 32 ? ~0u : (1u << c.bpp) - 1;
    const uint32_t fg = 0xFF0000 & mask ? 0xFF0000 & mask : 0xF0, bg = 0x0000FF;
    EXPECT_EQ(0u, f.Run({0x4B008003 | c.rop << 16, fg, bg, Pt(3, 5), Pt(c.w, c.h), PatWord(0),
                         PatWord(1)}));
    const uint32_t d = 0x11111111 & mask;
    for (uint32_t y = 0; y < 30; ++y)
      for (uint32_t x = 0; x < 60; ++x) {
        const bool inside = x >= 3 && x < 3 + c.w && y >= 5 && y < 5 + c.h;
        const uint32_t p = CrossBit(x, y) ? fg : bg;
        uint32_t want = d;
        if (inside) want = c.rop == 0xF0 ? p : c.rop == 0x5A ? p ^ d : ~(p ^ d) & mask;
        ASSERT_EQ(want, f.Get(f.screen, x, y)) << x << "," << y;
      }
  }
}

TEST(Engine2DRect, TransparentMonoPatternLeavesZeroBitsAlone) {
  EngineFixture f(64 * 1024, 0x11);
  f.SetScreen(64, 16);
  // PATINVERT through a transparent pattern: one colour word only.
  EXPECT_EQ(0u, f.Run({0x4B5A8013, 0xFFFF, Pt(2, 1), Pt(10, 9), PatWord(0), PatWord(1)}));
  for (uint32_t y = 0; y < 12; ++y)
    for (uint32_t x = 0; x < 14; ++x) {
      const bool inside = x >= 2 && x < 12 && y >= 1 && y < 10;
      const uint32_t want = inside && CrossBit(x, y) ? 0x1111u ^ 0xFFFFu : 0x1111u;
      ASSERT_EQ(want, f.Get(f.screen, x, y)) << x << "," << y;
    }
}

uint32_t PatternPixel(uint32_t x, uint32_t y) { return 0x00100000u * (y + 1) + 0x100u * x + 7; }

// The colour-pattern fill: upload the pattern through the secondary
// descriptor, then fill reading it through the same descriptor.
TEST(Engine2DRect, ColorPatternThroughTheSecondaryDescriptorIsAnchored) {
  for (const bool large : {false, true}) {
    SCOPED_TRACE(large);
    EngineFixture f;
    f.SetScreen(64, 32);
    const uint32_t scratch = 0x30000;
    std::vector<uint32_t> words = {0x4BCC1440, scratch, Desc(8, 32), Pt(0, 0), 0x00080008};
    for (uint32_t y = 0; y < 8; ++y)
      for (uint32_t x = 0; x < 8; ++x) words.push_back(PatternPixel(x, y));
    EXPECT_EQ(0u, f.Run(words));
    const uint32_t w = large ? 40 : 13, h = large ? 30 : 11;
    // The 32-bpp form that splits a 5-wide rectangle into 3 + 2 in one command.
    EXPECT_EQ(0u, f.Run({0x4BF00008, Pt(5, 3), Pt(w, h), Pt(51, 2), Pt(3, 4), Pt(54, 2),
                         Pt(2, 4)}));
    for (uint32_t y = 0; y < 40; ++y)
      for (uint32_t x = 0; x < 64; ++x) {
        const bool a = x >= 5 && x < 5 + w && y >= 3 && y < 3 + h;
        const bool b = x >= 51 && x < 56 && y >= 2 && y < 6;
        ASSERT_EQ(a || b ? PatternPixel(x & 7, y & 7) : 0u, f.Get(f.screen, x, y))
            << x << "," << y;
      }
  }
}

// A 1-bpp upload as DrvBitBlt sends it: the row starts on a 32-pixel source
// boundary and the clip word removes the extra pixels.
TEST(Engine2DRect, MonoHostUploadExpandsBitsThroughTheClipWord) {
  EngineFixture f(64 * 1024, 0x22);
  f.SetScreen(128, 32);
  const uint32_t bits[2] = {0x0F0055AAu, 0xFF00F00Fu};  // bytes AA 55 00 0F, 0F F0 00 FF
  EXPECT_EQ(0u, f.Run({0x4BCCC060, Pt(5, 44), 0xFFFFFF, 0x000000, Pt(0, 3), Pt(64, 1), bits[0],
                       bits[1]}));
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(bits);
  for (uint32_t x = 0; x < 70; ++x) {
    uint32_t want = 0x22222222;
    if (x >= 5 && x <= 44) want = (bytes[x / 8] >> (7 - x % 8)) & 1 ? 0xFFFFFF : 0;
    ASSERT_EQ(want, f.Get(f.screen, x, 3)) << x;
  }
  for (uint32_t x = 0; x < 70; ++x) ASSERT_EQ(0x22222222u, f.Get(f.screen, x, 2));
}

// The same form for a source starting at x = 37 drawn to x = 100: the row
// is sent from x = 95 (source x 32, byte 4 of the source row) and the clip
// word starts at 100.
TEST(Engine2DRect, MonoHostUploadFromAnUnalignedSourceColumn) {
  EngineFixture f(64 * 1024, 0x22);
  f.SetScreen(256, 32);
  uint8_t source[16];
  for (int i = 0; i < 16; ++i) source[i] = uint8_t(0x3B * i + 0x15);
  auto srcBit = [&](int x) { return (source[x / 8] >> (7 - x % 8)) & 1; };
  const int left = 100, right = 150, sx = 37;
  const int L = left - (sx % 32);                  // 95
  const int W = (right - L + 31) / 32 * 32;        // 64
  std::vector<uint32_t> words = {0x4BCCC060, Pt(left, right - 1), 0x00FFFFFF, 0x00000000,
                                 Pt(L, 7), Pt(W, 1)};
  for (int i = 0; i < W / 32; ++i) {
    uint32_t w = 0;
    std::memcpy(&w, source + (sx - sx % 32) / 8 + 4 * i, 4);
    words.push_back(w);
  }
  EXPECT_EQ(0u, f.Run(words));
  for (int x = 80; x < 170; ++x) {
    uint32_t want = 0x22222222;
    if (x >= left && x < right) want = srcBit(x - left + sx) ? 0x00FFFFFF : 0;
    ASSERT_EQ(want, f.Get(f.screen, x, 7)) << x;
  }
}

TEST(Engine2DRect, TransparentMonoUploadSendsOnlyTheForeground) {
  EngineFixture f(64 * 1024, 0x22);
  f.SetScreen(64, 32);
  // Two rows of 8 pixels, one word each: 0xC3 and 0x3C.
  EXPECT_EQ(0u, f.Run({0x4BCC8260, 0x00ABCDEF, Pt(4, 1), Pt(8, 2), 0xC3, 0x3C}));
  const uint8_t rows[2] = {0xC3, 0x3C};
  for (uint32_t y = 0; y < 4; ++y)
    for (uint32_t x = 0; x < 16; ++x) {
      const bool inside = x >= 4 && x < 12 && y >= 1 && y < 3;
      const bool on = inside && ((rows[y - 1] >> (7 - (x - 4))) & 1);
      ASSERT_EQ(on ? 0x00ABCDEFu : 0x22222222u, f.Get(f.screen, x, y)) << x << "," << y;
    }
}

struct HostColorCase {
  uint32_t bpp;
  std::vector<uint32_t> data;     // 2 rows of 3 pixels, each row padded to words
  std::vector<uint32_t> pixels;   // the 6 pixels, row by row
};

TEST(Engine2DRect, HostColorRowsArePaddedToWholeWords) {
  const HostColorCase cases[] = {
      {8, {0x00332211, 0x00665544}, {0x11, 0x22, 0x33, 0x44, 0x55, 0x66}},
      {16, {0x22221111, 0x00003333, 0x55554444, 0x00006666},
       {0x1111, 0x2222, 0x3333, 0x4444, 0x5555, 0x6666}},
      {32, {1, 2, 3, 4, 5, 6}, {1, 2, 3, 4, 5, 6}},
  };
  for (const HostColorCase& c : cases) {
    SCOPED_TRACE(c.bpp);
    EngineFixture f;
    f.SetScreen(32, c.bpp);
    std::vector<uint32_t> words = {0x4BCC0040, Pt(2, 1), Pt(3, 2)};
    words.insert(words.end(), c.data.begin(), c.data.end());
    EXPECT_EQ(0u, f.Run(words));
    for (uint32_t y = 0; y < 4; ++y)
      for (uint32_t x = 0; x < 8; ++x) {
        const bool inside = x >= 2 && x < 5 && y >= 1 && y < 3;
        ASSERT_EQ(inside ? c.pixels[(y - 1) * 3 + x - 2] : 0u, f.Get(f.screen, x, y))
            << x << "," << y;
      }
  }
}

// The DirectDraw keyed copy: both descriptor pairs, the key as colour word.
TEST(Engine2DRect, ColourKeyedCopyLeavesKeyPixelsAlone) {
  EngineFixture f(256 * 1024, 0);
  f.SetScreen(64, 32);
  const Bitmap src{0x10000, 32, 4, true}, dst{0x20000, 32, 4, true};
  const uint32_t key = 0x00FF00FF;
  auto srcPixel = [&](uint32_t x, uint32_t y) { return (x + y) % 3 == 0 ? key : Unique(x, y); };
  for (uint32_t y = 0; y < 20; ++y)
    for (uint32_t x = 0; x < 32; ++x) {
      f.Set(src, x, y, srcPixel(x, y));
      f.Set(dst, x, y, 0x00777777);
    }
  EXPECT_EQ(0u, f.Run({0x4BCC8F40, src.base, 0x13200000 | 32, dst.base, 0x13200000 | 32, key,
                       Pt(1, 2), Pt(4, 10), Pt(20, 9)}));
  for (uint32_t y = 0; y < 20; ++y)
    for (uint32_t x = 0; x < 32; ++x) {
      const bool inside = x >= 4 && x < 24 && y >= 10 && y < 19;
      uint32_t want = 0x00777777;
      if (inside && srcPixel(x - 3, y - 8) != key) want = srcPixel(x - 3, y - 8);
      ASSERT_EQ(want, f.Get(dst, x, y)) << x << "," << y;
    }
}

}  // namespace
}  // namespace z9::board::test

namespace z9::board::test {
namespace {

// The mode set writes the screen descriptor OR 9 to the register: the pitch
// survives for every screen pitch (multiples of 16 pixels), and the command
// descriptors keep their full pitch (multiples of 8).
TEST(Engine2DDescriptor, GlobalRegisterControlBitsDoNotChangeThePitch) {
  EngineFixture f;
  for (uint32_t pitch : {640u, 800u, 1024u, 1152u, 1280u, 1600u, 2048u})
    for (uint32_t bpp : {8u, 16u, 32u}) {
      f.engine.SetGlobalDescriptor(0, Desc(pitch, bpp) | 9);
      EXPECT_EQ(pitch, f.engine.Global().pitchPixels) << pitch << " " << bpp;
      EXPECT_EQ(bpp / 8, f.engine.Global().bytesPerPixel);
    }
  EXPECT_EQ(808u, DecodeDescriptor(0, Desc(808, 32)).pitchPixels);
  EXPECT_EQ(808u, DecodeDescriptor(0, Desc(808, 32) | 7).pitchPixels);
  EXPECT_EQ(2u, DecodeDescriptor(0, 0x000F0000 | 64).bytesPerPixel);  // 15 bpp
  EXPECT_TRUE(DecodeDescriptor(0, 0x02100000 | 64).valid);           // tiled 16, no flag
  EXPECT_FALSE(DecodeDescriptor(0, 0x04100000 | 64).valid);          // unknown tiling
  EXPECT_FALSE(DecodeDescriptor(0, 0x00180000 | 64).valid);          // 24 bpp
}

}  // namespace
}  // namespace z9::board::test
