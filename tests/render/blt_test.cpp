// EngBitBlt / EngCopyBits / EngStretchBlt / EngPaint on host bitmaps:
// formats and translation, orientation, overlap, clipping, bad input.
#include <random>
#include <vector>

#include "engine/brush.h"
#include "engine/clip.h"
#include "engine/xlate.h"
#include "render/test_bitmap.h"

namespace z9::render::test {
namespace {

const ULONG kFormats[] = {BMF_1BPP, BMF_4BPP, BMF_8BPP, BMF_16BPP, BMF_24BPP, BMF_32BPP};

// A table translation from a source of up to 8 bpp into distinct 32-bit
// colours; copying through it gives table[source pixel] at every pixel.
TEST(EngCopyBits, IndexedSourcesThroughATable) {
  std::mt19937 rng(3);
  for (ULONG format : {ULONG(BMF_1BPP), ULONG(BMF_4BPP), ULONG(BMF_8BPP)}) {
    for (Orientation o : {Orientation::kTopDown, Orientation::kBottomUp}) {
      TestBitmap src(37, 9, format, o), dst(40, 12, BMF_32BPP);
      ULONG entries = 1u << BitsPerPixel(format);
      std::vector<ULONG> table(entries);
      for (ULONG i = 0; i < entries; ++i) table[i] = 0xAB000000 | (i * 0x010203);
      XLATEOBJ xlo{1, XO_TABLE, PAL_INDEXED, PAL_RGB, entries, table.data()};
      for (LONG y = 0; y < src.cy(); ++y)
        for (LONG x = 0; x < src.cx(); ++x) src.Set(x, y, rng() % entries);
      RECTL trg{2, 1, 2 + 30, 1 + 8};
      POINTL from{5, 1};
      ASSERT_TRUE(EngCopyBits(dst.so(), src.so(), nullptr, &xlo, &trg, &from));
      for (LONG y = 0; y < dst.cy(); ++y) {
        for (LONG x = 0; x < dst.cx(); ++x) {
          bool inside = x >= trg.left && x < trg.right && y >= trg.top && y < trg.bottom;
          ULONG want = inside ? table[src.Get(x - 2 + 5, y - 1 + 1)] : 0;
          ASSERT_EQ(dst.Get(x, y), want) << format << " at " << x << "," << y;
        }
      }
    }
  }
}

// Same-format copies between top-down and bottom-up bitmaps of every format
// keep every pixel, including sub-byte pixels at odd offsets.
TEST(EngCopyBits, EveryFormatBothOrientations) {
  std::mt19937 rng(5);
  for (ULONG format : kFormats) {
    TestBitmap src(29, 7, format, Orientation::kBottomUp), dst(31, 7, format);
    ULONG mask = PixelMask(format);
    for (LONG y = 0; y < 7; ++y)
      for (LONG x = 0; x < 29; ++x) src.Set(x, y, rng() & mask);
    RECTL trg{3, 0, 3 + 25, 7};
    POINTL from{1, 0};
    ASSERT_TRUE(EngCopyBits(dst.so(), src.so(), nullptr, nullptr, &trg, &from));
    for (LONG y = 0; y < 7; ++y)
      for (LONG x = 0; x < 31; ++x)
        ASSERT_EQ(dst.Get(x, y), (x >= 3 && x < 28) ? src.Get(x - 2, y) : 0u) << format;
  }
}

// Overlapping source and target give the result of reading the whole
// source first, in every direction.
TEST(EngBitBlt, OverlappingCopyReadsTheSourceFirst) {
  const POINTL shifts[] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}, {3, 2}, {-2, -3}};
  for (ULONG format : {ULONG(BMF_4BPP), ULONG(BMF_32BPP)}) {
    for (const POINTL& d : shifts) {
      TestBitmap bmp(16, 16, format), before(16, 16, format);
      ULONG mask = PixelMask(format);
      for (LONG y = 0; y < 16; ++y)
        for (LONG x = 0; x < 16; ++x) {
          ULONG v = ULONG(x * 16 + y * 3) & mask;
          bmp.Set(x, y, v);
          before.Set(x, y, v);
        }
      RECTL trg{4 + d.x, 4 + d.y, 12 + d.x, 12 + d.y};
      POINTL from{4, 4};
      ASSERT_TRUE(EngCopyBits(bmp.so(), bmp.so(), nullptr, nullptr, &trg, &from));
      for (LONG y = 0; y < 16; ++y)
        for (LONG x = 0; x < 16; ++x) {
          bool inside = x >= trg.left && x < trg.right && y >= trg.top && y < trg.bottom;
          ULONG want = inside ? before.Get(x - d.x, y - d.y) : before.Get(x, y);
          ASSERT_EQ(bmp.Get(x, y), want) << d.x << "," << d.y;
        }
    }
  }
}

TEST(EngBitBlt, ComplexClipFillsOnlyTheRegion) {
  const RECTL parts[] = {{0, 0, 4, 4}, {6, 1, 9, 3}, {2, 6, 12, 8}, {10, 0, 12, 12}};
  z9::eng::Region region = z9::eng::Region::FromRects(parts);
  z9::eng::ClipObject clip(region);
  TestBitmap bmp(14, 14, BMF_16BPP);
  BRUSHOBJ brush{0x1234, nullptr, 0};
  RECTL trg{1, 1, 13, 13};
  ASSERT_TRUE(EngBitBlt(bmp.so(), nullptr, nullptr, clip.get(), nullptr, &trg, nullptr, nullptr,
                        &brush, nullptr, 0xF0F0));
  for (LONG y = 0; y < 14; ++y)
    for (LONG x = 0; x < 14; ++x) {
      bool in = region.Contains(x, y) && x >= 1 && y >= 1 && x < 13 && y < 13;
      ASSERT_EQ(bmp.Get(x, y), in ? 0x1234u : 0u) << x << "," << y;
    }
}

// Rectangles given right to left or bottom to top, rectangles outside the
// surface and clip regions without rectangles draw nothing.
TEST(EngBitBlt, BadInputDrawsNothing) {
  TestBitmap bmp(8, 8, BMF_8BPP);
  BRUSHOBJ brush{9, nullptr, 0};
  RECTL bad[] = {{5, 1, 2, 4}, {1, 5, 4, 2}, {3, 3, 3, 6}, {20, 20, 30, 30}, {-9, -9, -1, -1}};
  for (RECTL& r : bad) {
    EXPECT_TRUE(EngBitBlt(bmp.so(), nullptr, nullptr, nullptr, nullptr, &r, nullptr, nullptr,
                          &brush, nullptr, 0xF0F0));
  }
  z9::eng::ClipObject none{z9::eng::Region()};
  RECTL all{0, 0, 8, 8};
  EXPECT_TRUE(EngBitBlt(bmp.so(), nullptr, nullptr, none.get(), nullptr, &all, nullptr, nullptr,
                        &brush, nullptr, 0xF0F0));
  EXPECT_TRUE(bmp.PixelsEqual(9).empty());
  // A ROP that needs a source fails without one.
  EXPECT_FALSE(EngBitBlt(bmp.so(), nullptr, nullptr, nullptr, nullptr, &all, nullptr, nullptr,
                         &brush, nullptr, 0xCCCC));
}

TEST(EngPaint, MixOverTheClipRegion) {
  const RECTL parts[] = {{1, 1, 3, 3}, {5, 5, 7, 6}};
  z9::eng::ClipObject clip(z9::eng::Region::FromRects(parts));
  TestBitmap bmp(8, 8, BMF_8BPP);
  bmp.Fill(0x0F);
  BRUSHOBJ brush{0xFF, nullptr, 0};
  ASSERT_TRUE(EngPaint(bmp.so(), clip.get(), &brush, nullptr, R2_XORPEN | R2_XORPEN << 8));
  EXPECT_EQ(bmp.PixelsEqual(0xF0).size(), 6u);
  EXPECT_EQ(bmp.Get(1, 1), 0xF0u);
  EXPECT_EQ(bmp.Get(6, 5), 0xF0u);
  EXPECT_EQ(bmp.Get(4, 4), 0x0Fu);
}

// Nearest-pixel stretching: doubling repeats each pixel, halving keeps the
// pixel under each target centre, a reversed target rectangle mirrors.
TEST(EngStretchBlt, ColorOnColor) {
  TestBitmap src(4, 2, BMF_8BPP), dst(8, 4, BMF_8BPP), half(2, 1, BMF_8BPP), mir(4, 2, BMF_8BPP);
  for (LONG y = 0; y < 2; ++y)
    for (LONG x = 0; x < 4; ++x) src.Set(x, y, ULONG(1 + x + 4 * y));
  RECTL s{0, 0, 4, 2}, d{0, 0, 8, 4};
  ASSERT_TRUE(EngStretchBlt(dst.so(), src.so(), nullptr, nullptr, nullptr, nullptr, nullptr, &d,
                            &s, nullptr, COLORONCOLOR));
  for (LONG y = 0; y < 4; ++y)
    for (LONG x = 0; x < 8; ++x) ASSERT_EQ(dst.Get(x, y), src.Get(x / 2, y / 2));
  RECTL h{0, 0, 2, 1};
  ASSERT_TRUE(EngStretchBlt(half.so(), src.so(), nullptr, nullptr, nullptr, nullptr, nullptr, &h,
                            &s, nullptr, COLORONCOLOR));
  EXPECT_EQ(half.Get(0, 0), src.Get(1, 1));
  EXPECT_EQ(half.Get(1, 0), src.Get(3, 1));
  RECTL m{4, 0, 0, 2};
  ASSERT_TRUE(EngStretchBlt(mir.so(), src.so(), nullptr, nullptr, nullptr, nullptr, nullptr, &m,
                            &s, nullptr, COLORONCOLOR));
  for (LONG x = 0; x < 4; ++x) EXPECT_EQ(mir.Get(x, 0), src.Get(3 - x, 0));
}

// Shrinking with BLACKONWHITE keeps a one-pixel black line that nearest
// sampling would lose; WHITEONBLACK keeps a white one.
TEST(EngStretchBlt, BlackOnWhiteAndWhiteOnBlack) {
  TestBitmap src(8, 1, BMF_8BPP), dst(2, 1, BMF_8BPP);
  src.Fill(0xFF);
  src.Set(0, 0, 0x00);
  RECTL s{0, 0, 8, 1}, d{0, 0, 2, 1};
  ASSERT_TRUE(EngStretchBlt(dst.so(), src.so(), nullptr, nullptr, nullptr, nullptr, nullptr, &d,
                            &s, nullptr, BLACKONWHITE));
  EXPECT_EQ(dst.Get(0, 0), 0x00u);
  EXPECT_EQ(dst.Get(1, 0), 0xFFu);
  ASSERT_TRUE(EngStretchBlt(dst.so(), src.so(), nullptr, nullptr, nullptr, nullptr, nullptr, &d,
                            &s, nullptr, COLORONCOLOR));
  EXPECT_EQ(dst.Get(0, 0), 0xFFu);
  src.Fill(0x00);
  src.Set(6, 0, 0xFF);
  ASSERT_TRUE(EngStretchBlt(dst.so(), src.so(), nullptr, nullptr, nullptr, nullptr, nullptr, &d,
                            &s, nullptr, WHITEONBLACK));
  EXPECT_EQ(dst.Get(0, 0), 0x00u);
  EXPECT_EQ(dst.Get(1, 0), 0xFFu);
}

// Source pixels outside the source surface read as 0. A source rectangle
// far larger than the surface costs no more memory than the surface: one of
// 65536 x 65537 pixels (a count that wraps in 32 bits) is drawn like any
// other.
TEST(EngStretchBlt, SourceRectangleBeyondTheSourceSurface) {
  TestBitmap src(4, 2, BMF_8BPP), dst(8, 2, BMF_8BPP);
  for (LONG y = 0; y < 2; ++y)
    for (LONG x = 0; x < 4; ++x) src.Set(x, y, ULONG(1 + x + 4 * y));
  struct Case {
    RECTL source;
    ULONG (*want)(const TestBitmap& src, LONG x, LONG y);
  } cases[] = {
      // Half of the source left of the surface: the target's left half is 0.
      {{-4, 0, 4, 2}, [](const TestBitmap& s, LONG x, LONG y) { return x < 4 ? 0 : s.Get(x - 4, y); }},
      // Every target centre falls outside the surface.
      {{-65532, -65533, 4, 4}, [](const TestBitmap&, LONG, LONG) { return ULONG(0); }},
      {{0, 0, 65536, 65537},
       [](const TestBitmap& s, LONG x, LONG y) {
         // Column (2x + 1) * 65536 / 16 and row (2y + 1) * 65537 / 4 of the source.
         const LONGLONG sx = (2 * x + 1) * 65536LL / 16, sy = (2 * y + 1) * 65537LL / 4;
         return sx < 4 && sy < 2 ? s.Get(LONG(sx), LONG(sy)) : 0;
       }},
  };
  for (const Case& c : cases) {
    dst.Fill(0x55);
    RECTL s = c.source, d{0, 0, 8, 2};
    ASSERT_TRUE(EngStretchBlt(dst.so(), src.so(), nullptr, nullptr, nullptr, nullptr, nullptr, &d,
                              &s, nullptr, COLORONCOLOR));
    for (LONG y = 0; y < 2; ++y)
      for (LONG x = 0; x < 8; ++x)
        ASSERT_EQ(dst.Get(x, y), c.want(src, x, y)) << s.left << "," << s.top << " at " << x << "," << y;
  }
  // Combining modes over the huge rectangle: target pixel (0, 0) covers
  // source columns [0, 8192) and rows [0, 32768), the whole surface and
  // pixels beyond it; every other target pixel covers only pixels beyond it.
  for (ULONG mode : {ULONG(BLACKONWHITE), ULONG(WHITEONBLACK)}) {
    dst.Fill(0x55);
    RECTL s{0, 0, 65536, 65537}, d{0, 0, 8, 2};
    ASSERT_TRUE(EngStretchBlt(dst.so(), src.so(), nullptr, nullptr, nullptr, nullptr, nullptr, &d,
                              &s, nullptr, mode));
    const ULONG first = mode == WHITEONBLACK ? 1u | 2 | 3 | 4 | 5 | 6 | 7 | 8 : 0u;
    for (LONG y = 0; y < 2; ++y)
      for (LONG x = 0; x < 8; ++x)
        ASSERT_EQ(dst.Get(x, y), x == 0 && y == 0 ? first : 0u) << mode << " at " << x << "," << y;
  }
}

}  // namespace
}  // namespace z9::render::test

namespace z9::render::test {
namespace {

// Hatch brushes with the brush origin at (0, 0): horizontal is row 3 of
// each 8, vertical column 4, the forward diagonal (x - y) mod 8 = 0, the
// backward diagonal (x + y) mod 8 = 7; cross and diagonal cross are unions.
TEST(EngBitBlt, HatchBrushes) {
  auto horizontal = [](LONG, LONG y) { return y % 8 == 3; };
  auto vertical = [](LONG x, LONG) { return x % 8 == 4; };
  auto fdiag = [](LONG x, LONG y) { return ((x - y) % 8 + 8) % 8 == 0; };
  auto bdiag = [](LONG x, LONG y) { return (x + y) % 8 == 7; };
  struct Case {
    ULONG style;
    bool (*on)(LONG, LONG);
  } cases[] = {
      {HS_HORIZONTAL, +horizontal},
      {HS_VERTICAL, +vertical},
      {HS_FDIAGONAL, +fdiag},
      {HS_BDIAGONAL, +bdiag},
      {HS_CROSS, [](LONG x, LONG y) { return y % 8 == 3 || x % 8 == 4; }},
      {HS_DIAGCROSS,
       [](LONG x, LONG y) { return ((x - y) % 8 + 8) % 8 == 0 || (x + y) % 8 == 7; }},
  };
  for (const Case& c : cases) {
    TestBitmap bmp(20, 19, BMF_32BPP);
    z9::eng::BrushObject brush(z9::eng::BrushObject::Hatch{c.style, 0x00FF0000, 0x000000FF},
                               bmp.so());
    RECTL all{0, 0, 20, 19};
    POINTL org{0, 0};
    ASSERT_TRUE(EngBitBlt(bmp.so(), nullptr, nullptr, nullptr, nullptr, &all, nullptr, nullptr,
                          brush.get(), &org, 0xF0F0));
    for (LONG y = 0; y < 19; ++y)
      for (LONG x = 0; x < 20; ++x)
        ASSERT_EQ(bmp.Get(x, y), c.on(x, y) ? 0x00FF0000u : 0x000000FFu)
            << "style " << c.style << " at " << x << "," << y;
  }
}

// A pattern brush repeats from the brush origin.
TEST(EngBitBlt, PatternFollowsTheBrushOrigin) {
  TestBitmap pattern(8, 8, BMF_8BPP), bmp(24, 24, BMF_8BPP);
  for (LONG y = 0; y < 8; ++y)
    for (LONG x = 0; x < 8; ++x) pattern.Set(x, y, ULONG(x + 8 * y));
  z9::eng::BrushObject brush(pattern.so(), nullptr, nullptr, z9::eng::HS_DDI_MAX, bmp.so());
  RECTL r{1, 2, 23, 21};
  POINTL org{3, 5};
  ASSERT_TRUE(EngBitBlt(bmp.so(), nullptr, nullptr, nullptr, nullptr, &r, nullptr, nullptr,
                        brush.get(), &org, 0xF0F0));
  for (LONG y = 2; y < 21; ++y)
    for (LONG x = 1; x < 23; ++x)
      ASSERT_EQ(bmp.Get(x, y), ULONG(((x - 3 + 8) % 8) + 8 * ((y - 5 + 8) % 8)));
}

}  // namespace
}  // namespace z9::render::test

namespace z9::render::test {
namespace {

// Without a mask, a hatch is the mask of a ROP4 whose halves differ: a
// background mix of R2_NOP leaves the hatch's background pixels alone.
TEST(EngPaint, TransparentHatchBackground) {
  TestBitmap bmp(16, 16, BMF_32BPP);
  bmp.Fill(0x00777777);
  z9::eng::BrushObject brush(z9::eng::BrushObject::Hatch{HS_HORIZONTAL, 0x00FF0000, 0x000000FF},
                             bmp.so());
  const RECTL all[] = {{0, 0, 16, 16}};
  z9::eng::ClipObject clip(z9::eng::Region::FromRects(all));
  POINTL org{0, 0};
  ASSERT_TRUE(EngPaint(bmp.so(), clip.get(), brush.get(), &org, R2_COPYPEN | R2_NOP << 8));
  for (LONG y = 0; y < 16; ++y)
    for (LONG x = 0; x < 16; ++x)
      ASSERT_EQ(bmp.Get(x, y), y % 8 == 3 ? 0x00FF0000u : 0x00777777u) << x << "," << y;
  // A solid brush has no background: the foreground mix applies everywhere.
  BRUSHOBJ solid{0x00123456, nullptr, 0};
  ASSERT_TRUE(EngPaint(bmp.so(), clip.get(), &solid, &org, R2_COPYPEN | R2_NOP << 8));
  EXPECT_EQ(bmp.PixelsEqual(0x00123456).size(), 256u);
}

}  // namespace
}  // namespace z9::render::test

namespace z9::render::test {
namespace {

// Bit-field sources and targets translate through the engine's computed
// translation: 8-8-8 to 5-6-5 drops low bits, 5-6-5 to 8-8-8 widens them.
TEST(EngCopyBits, BitFieldFormats) {
  HPALETTE p32 = EngCreatePalette(PAL_BITFIELDS, 0, nullptr, 0xFF0000, 0x00FF00, 0x0000FF);
  HPALETTE p16 = EngCreatePalette(PAL_BITFIELDS, 0, nullptr, 0xF800, 0x07E0, 0x001F);
  {
    TestBitmap wide(2, 1, BMF_32BPP), narrow(2, 1, BMF_16BPP), back(2, 1, BMF_32BPP);
    wide.Set(0, 0, 0x00FF8040);
    wide.Set(1, 0, 0x00081018);
    z9::eng::XlateObject down(p32, p16), up(p16, p32);
    RECTL r{0, 0, 2, 1};
    POINTL zero{0, 0};
    ASSERT_TRUE(EngCopyBits(narrow.so(), wide.so(), nullptr, down.get(), &r, &zero));
    EXPECT_EQ(narrow.Get(0, 0), 0xFC08u);
    EXPECT_EQ(narrow.Get(1, 0), ULONG(1 << 11 | 4 << 5 | 3));
    ASSERT_TRUE(EngCopyBits(back.so(), narrow.so(), nullptr, up.get(), &r, &zero));
    EXPECT_EQ(back.Get(0, 0), 0x00FF8242u);
    EXPECT_EQ(back.Get(1, 0), 0x081018u);
  }
  EngDeletePalette(p32);
  EngDeletePalette(p16);
}

}  // namespace
}  // namespace z9::render::test
