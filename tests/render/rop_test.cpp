// Raster operations: the truth table of every ROP3 and of masked ROP4s,
// through EngBitBlt on real bitmaps, and the binary mixes.
#include <random>

#include "engine/brush.h"
#include "engine/render/rop.h"
#include "render/test_bitmap.h"

namespace z9::render::test {
namespace {

// Named ROP3s and the formula each computes.
struct NamedRop {
  ULONG rop3;
  ULONG (*formula)(ULONG p, ULONG s, ULONG d);
};
const NamedRop kNamedRops[] = {
    {0x00, [](ULONG, ULONG, ULONG) { return 0u; }},
    {0x11, [](ULONG, ULONG s, ULONG d) { return ~(s | d); }},
    {0x33, [](ULONG, ULONG s, ULONG) { return ~s; }},
    {0x44, [](ULONG, ULONG s, ULONG d) { return s & ~d; }},
    {0x55, [](ULONG, ULONG, ULONG d) { return ~d; }},
    {0x5A, [](ULONG p, ULONG, ULONG d) { return p ^ d; }},
    {0x66, [](ULONG, ULONG s, ULONG d) { return s ^ d; }},
    {0x88, [](ULONG, ULONG s, ULONG d) { return s & d; }},
    {0xB8, [](ULONG p, ULONG s, ULONG d) { return (s & d) | (~s & p); }},
    {0xBB, [](ULONG, ULONG s, ULONG d) { return ~s | d; }},
    {0xC0, [](ULONG p, ULONG s, ULONG) { return p & s; }},
    {0xCC, [](ULONG, ULONG s, ULONG) { return s; }},
    {0xE2, [](ULONG p, ULONG s, ULONG d) { return (s & p) | (~s & d); }},
    {0xEE, [](ULONG, ULONG s, ULONG d) { return s | d; }},
    {0xF0, [](ULONG p, ULONG, ULONG) { return p; }},
    {0xFB, [](ULONG p, ULONG s, ULONG d) { return p | ~s | d; }},
    {0xFF, [](ULONG, ULONG, ULONG) { return 0xFFFFFFFFu; }},
};

TEST(Rop, NamedRopsOnWholeWords) {
  std::mt19937 rng(7);
  for (const NamedRop& n : kNamedRops) {
    for (int i = 0; i < 50; ++i) {
      ULONG p = rng(), s = rng(), d = rng();
      EXPECT_EQ(ApplyRop3(n.rop3, p, s, d), n.formula(p, s, d)) << std::hex << n.rop3;
    }
  }
}

// For every ROP3, eight pixels hold the eight combinations of pattern,
// source and destination bits (all bits of a pixel alike); the result pixel
// must be all ones exactly where the ROP's bit for that combination is set.
class EveryRop3 : public ::testing::TestWithParam<ULONG> {};

TEST_P(EveryRop3, TruthTableThroughEngBitBlt) {
  ULONG format = GetParam();
  ULONG ones = PixelMask(format);
  TestBitmap src(4, 1, format), dst(4, 1, format), pattern(8, 8, format);
  // Pattern bits 1 come from a pattern brush (at 32 bpp no solid colour can
  // be all ones), pattern bits 0 from a solid brush.
  pattern.Fill(ones);
  z9::eng::BrushObject onesBrush(pattern.so(), nullptr, nullptr, z9::eng::HS_DDI_MAX, dst.so());
  z9::eng::BrushObject zeroBrush(0, dst.so());
  for (ULONG rop3 = 0; rop3 < 256; ++rop3) {
    for (ULONG p = 0; p < 2; ++p) {
      for (ULONG i = 0; i < 4; ++i) {
        src.Set(LONG(i), 0, (i & 2) ? ones : 0);
        dst.Set(LONG(i), 0, (i & 1) ? ones : 0);
      }
      RECTL trg{0, 0, 4, 1};
      POINTL at{0, 0};
      ASSERT_TRUE(EngBitBlt(dst.so(), src.so(), nullptr, nullptr, nullptr, &trg, &at, nullptr,
                            p ? onesBrush.get() : zeroBrush.get(), &at, rop3 | rop3 << 8));
      for (ULONG i = 0; i < 4; ++i) {
        ULONG bit = (rop3 >> (p << 2 | i)) & 1;
        EXPECT_EQ(dst.Get(LONG(i), 0), bit ? ones : 0)
            << "rop3 " << std::hex << rop3 << " p " << p << " s " << (i >> 1) << " d " << (i & 1);
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Formats, EveryRop3,
                         ::testing::Values(ULONG(BMF_1BPP), ULONG(BMF_4BPP), ULONG(BMF_8BPP), ULONG(BMF_16BPP),
                                           ULONG(BMF_24BPP), ULONG(BMF_32BPP)),
                         [](const auto& info) { return "Format" + std::to_string(info.param); });

// A masked ROP4: the foreground ROP3 (low byte) where the mask bit is 1, the
// background ROP3 where it is 0.
TEST(Rop, MaskedRop4SelectsByMaskBit) {
  std::mt19937 rng(11);
  TestBitmap src(8, 1, BMF_8BPP), dst(8, 1, BMF_8BPP), mask(8, 1, BMF_1BPP);
  for (int round = 0; round < 300; ++round) {
    ULONG fore = rng() & 0xFF, back = rng() & 0xFF, p = rng() & 1;
    for (ULONG i = 0; i < 8; ++i) {
      mask.Set(LONG(i), 0, (i >> 2) & 1);
      src.Set(LONG(i), 0, (i & 2) ? 0xFF : 0);
      dst.Set(LONG(i), 0, (i & 1) ? 0xFF : 0);
    }
    BRUSHOBJ brush{p ? 0xFFu : 0u, nullptr, 0};
    RECTL trg{0, 0, 8, 1};
    POINTL at{0, 0};
    ASSERT_TRUE(EngBitBlt(dst.so(), src.so(), mask.so(), nullptr, nullptr, &trg, &at, &at, &brush,
                          &at, fore | back << 8));
    for (ULONG i = 0; i < 8; ++i) {
      ULONG rop3 = (i & 4) ? fore : back;
      ULONG bit = (rop3 >> (p << 2 | (i & 3))) & 1;
      EXPECT_EQ(dst.Get(LONG(i), 0), bit ? 0xFFu : 0u)
          << std::hex << "fore " << fore << " back " << back << " pixel " << i;
    }
  }
}

// A mask smaller than the target rectangle, or placed beyond the mask
// surface, selects nothing where it has no bits: those target pixels are
// left alone, as pixels without source are, and nothing is read outside
// the mask bitmap.
TEST(Rop, MaskedRop4DrawsOnlyWhereTheMaskExists) {
  TestBitmap src(8, 8, BMF_8BPP), dst(8, 8, BMF_8BPP), mask(4, 4, BMF_1BPP);
  src.Fill(0x11);
  for (LONG y = 0; y < 4; ++y)
    for (LONG x = 0; x < 4; ++x) mask.Set(x, y, (x + y) & 1);
  struct Case {
    POINTL maskAt;
    bool (*copied)(LONG x, LONG y);
  } cases[] = {
      {{0, 0}, [](LONG x, LONG y) { return x < 4 && y < 4 && ((x + y) & 1) != 0; }},
      {{2, 1}, [](LONG x, LONG y) { return x < 2 && y < 3 && ((x + 2 + y + 1) & 1) != 0; }},
      {{0, 0x10000000}, [](LONG, LONG) { return false; }},
      {{-0x10000000, 0}, [](LONG, LONG) { return false; }},
  };
  for (const Case& c : cases) {
    dst.Fill(0x99);
    RECTL trg{0, 0, 8, 8};
    POINTL at{0, 0}, maskAt = c.maskAt;
    // SRCCOPY where the mask is 1, the destination kept where it is 0.
    ASSERT_TRUE(EngBitBlt(dst.so(), src.so(), mask.so(), nullptr, nullptr, &trg, &at, &maskAt,
                          nullptr, nullptr, 0xAACC));
    for (LONG y = 0; y < 8; ++y)
      for (LONG x = 0; x < 8; ++x)
        ASSERT_EQ(dst.Get(x, y), c.copied(x, y) ? 0x11u : 0x99u)
            << "mask at " << c.maskAt.x << "," << c.maskAt.y << " pixel " << x << "," << y;
  }
}

TEST(Rop, MixesAsRop3) {
  struct Case {
    ULONG mix, rop3;
  } cases[] = {{R2_BLACK, 0x00},   {R2_NOTMERGEPEN, 0x05}, {R2_MASKNOTPEN, 0x0A},
               {R2_NOTCOPYPEN, 0x0F}, {R2_MASKPENNOT, 0x50}, {R2_NOT, 0x55},
               {R2_XORPEN, 0x5A},  {R2_NOTMASKPEN, 0x5F}, {R2_MASKPEN, 0xA0},
               {R2_NOTXORPEN, 0xA5}, {R2_NOP, 0xAA},       {R2_MERGENOTPEN, 0xAF},
               {R2_COPYPEN, 0xF0}, {R2_MERGEPENNOT, 0xF5}, {R2_MERGEPEN, 0xFA},
               {R2_WHITE, 0xFF},   {0, 0xFF}};
  for (const Case& c : cases) EXPECT_EQ(Rop3FromMix(c.mix), c.rop3) << c.mix;
  EXPECT_EQ(Rop4FromMix(R2_COPYPEN | R2_NOP << 8), 0xAAF0u);
  EXPECT_EQ(Rop4FromMix(R2_XORPEN), 0x5A5Au);
}

// At 32 bpp a ROP acts on the byte above the colour channels too.
TEST(Rop, TopByteAt32Bpp) {
  TestBitmap dst(2, 1, BMF_32BPP);
  dst.Set(0, 0, 0x00123456);
  dst.Set(1, 0, 0x00123456);
  RECTL one{0, 0, 1, 1}, two{1, 0, 2, 1};
  ASSERT_TRUE(EngBitBlt(dst.so(), nullptr, nullptr, nullptr, nullptr, &one, nullptr, nullptr,
                        nullptr, nullptr, 0xFFFF));
  ASSERT_TRUE(EngBitBlt(dst.so(), nullptr, nullptr, nullptr, nullptr, &two, nullptr, nullptr,
                        nullptr, nullptr, 0x5555));
  EXPECT_EQ(dst.Get(0, 0), 0xFFFFFFFFu);
  EXPECT_EQ(dst.Get(1, 0), 0xFFEDCBA9u);
}

}  // namespace
}  // namespace z9::render::test

namespace z9::render::test {
namespace {

// The mask form of the pixel loops agrees with the truth table for every ROP.
TEST(Rop, EvaluatorMatchesTheTruthTable) {
  std::mt19937 rng(13);
  for (ULONG rop3 = 0; rop3 < 256; ++rop3) {
    Rop3Eval eval(rop3);
    for (int i = 0; i < 8; ++i) {
      ULONG p = rng(), s = rng(), d = rng();
      ASSERT_EQ(eval(p, s, d), ApplyRop3(rop3, p, s, d)) << rop3;
    }
  }
}

}  // namespace
}  // namespace z9::render::test
