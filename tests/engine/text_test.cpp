/*
 * Checks glyph bitmaps and the string objects that hand them out through the STROBJ enumeration
 * calls. Glyphs builds bitmaps, placements point at them, StrObject lays them out, and Enumerate
 * collects the batches for comparison with the expected handles, bitmaps and positions. Placements
 * hold raw pointers, so the glyph list must be complete before they are made and must stay put
 * afterwards.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "ddi/winddi.h"
#include "engine/text.h"
#include "fixture.h"

namespace z9::eng {
namespace {

using TextTest = test::EngineTest;

TEST_F(TextTest, GlyphBitsRecord) {
  // A 10 x 3 glyph: rows of 2 bytes, 6 bytes rounded up to 8.
  const BYTE rows[] = {0xFF, 0xC0, 0x80, 0x40, 0x01, 0x00};
  GlyphBitmap g(POINTL{-1, -3}, SIZEL{10, 3}, rows);
  const GLYPHBITS* gb = g.bits();
  EXPECT_EQ(gb->ptlOrigin.x, -1);
  EXPECT_EQ(gb->ptlOrigin.y, -3);
  EXPECT_EQ(gb->sizlBitmap.cx, 10);
  EXPECT_EQ(gb->sizlBitmap.cy, 3);
  EXPECT_EQ(g.byteSize(), 16u + 8u);
  EXPECT_EQ(std::memcmp(gb->aj, rows, sizeof(rows)), 0);
  EXPECT_EQ(gb->aj[6], 0);  // padding is zero
  // Bits run from the top of each byte, so column 9 is mask 0x40 of a row's second byte: set in
  // 0xC0 and in 0x40. Column 10 is past the width.
  EXPECT_TRUE(g.Pixel(9, 0));
  EXPECT_TRUE(g.Pixel(0, 1));
  EXPECT_FALSE(g.Pixel(1, 1));
  EXPECT_TRUE(g.Pixel(9, 1));
  EXPECT_TRUE(g.Pixel(7, 2));
  EXPECT_FALSE(g.Pixel(10, 0));
  // An empty glyph (a space) still has a record, with no pixels.
  GlyphBitmap space(POINTL{0, 0}, SIZEL{0, 0}, {});
  EXPECT_EQ(space.bits()->sizlBitmap.cx, 0);
  EXPECT_FALSE(space.Pixel(0, 0));
  // Rows shorter than the bitmap read as zeros.
  const BYTE one[] = {0xFF};
  GlyphBitmap partial(POINTL{0, 0}, SIZEL{8, 2}, one);
  EXPECT_TRUE(partial.Pixel(7, 0));
  EXPECT_FALSE(partial.Pixel(0, 1));
}

std::vector<GlyphBitmap> Glyphs(int n) {
  std::vector<GlyphBitmap> list;
  for (int i = 0; i < n; ++i) {
    const BYTE row[] = {BYTE(0x80 >> (i % 8))};
    list.emplace_back(POINTL{i % 3, -5}, SIZEL{1 + i % 4, 1}, std::span<const BYTE>(row, 1));
  }
  return list;
}

struct Batch {
  ULONG count;
  GLYPHPOS* first;
  BOOL more;
};

// Collects batches until the call reports no more; the cap of 100 ends the loop if it never does.
// The pointers are read after the enumeration has finished, so batches must stay valid across
// later calls.
std::vector<Batch> Enumerate(STROBJ* pstro) {
  std::vector<Batch> out;
  STROBJ_vEnumStart(pstro);
  BOOL more;
  do {
    ULONG c = 0xDEAD;
    GLYPHPOS* p = nullptr;
    more = STROBJ_bEnum(pstro, &c, &p);
    out.push_back(Batch{c, p, more});
  } while (more && out.size() < 100);
  return out;
}

TEST_F(TextTest, ProportionalAndFixedPitchInBatches) {
  std::vector<GlyphBitmap> glyphs = Glyphs(11);
  std::vector<GlyphPlacement> places;
  for (int i = 0; i < 11; ++i)
    places.push_back(GlyphPlacement{HGLYPH(100 + i), &glyphs[i], POINTL{10 + 7 * i + i * i, 50 - i}});
  struct Case {
    ULONG charInc;
    GlyphDelivery delivery;
    ULONG batch;
  } cases[] = {{0, GlyphDelivery::Array, 4}, {0, GlyphDelivery::Enumerated, 4},
               {9, GlyphDelivery::Array, 3}, {9, GlyphDelivery::Enumerated, 11},
               {9, GlyphDelivery::Enumerated, 50}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "inc " << c.charInc << " batch " << c.batch);
    StrObject str(places, c.charInc, c.delivery, c.batch);
    EXPECT_EQ(str.so.cGlyphs, 11u);
    EXPECT_EQ(str.so.ulCharInc, c.charInc);
    if (c.delivery == GlyphDelivery::Array) {
      ASSERT_NE(str.so.pgp, nullptr);
    } else {
      EXPECT_EQ(str.so.pgp, nullptr);
    }
    std::vector<Batch> batches = Enumerate(str.get());
    // Rounds up: 11 glyphs in batches of 4 take 14 / 4 = 3 calls, and a batch of 50 takes one.
    ASSERT_EQ(batches.size(), (11 + c.batch - 1) / c.batch);
    int k = 0;
    for (size_t b = 0; b < batches.size(); ++b) {
      EXPECT_EQ(batches[b].more, b + 1 < batches.size() ? TRUE : FALSE);
      for (ULONG i = 0; i < batches[b].count; ++i, ++k) {
        const GLYPHPOS& gp = batches[b].first[i];
        EXPECT_EQ(gp.hg, HGLYPH(100 + k));
        EXPECT_EQ(gp.pgdf->pgb, glyphs[k].bits());
        // A nonzero increment spaces glyphs from the first position and ignores the others: glyph
        // 3 goes to (10 + 27, 50) = (37, 50), while its placement says (40, 47).
        const POINTL want = c.charInc ? POINTL{10 + 9 * k, 50} : places[k].position;
        EXPECT_EQ(gp.ptl.x, want.x) << k;
        EXPECT_EQ(gp.ptl.y, want.y) << k;
        // With array delivery the batches must point into the pgp array itself, not at a copy.
        if (c.delivery == GlyphDelivery::Array) {
          EXPECT_EQ(&gp, &str.so.pgp[k]);
        }
      }
    }
    EXPECT_EQ(k, 11);
  }
}

TEST_F(TextTest, BackgroundBoundsTheGlyphBitmaps) {
  const BYTE rows[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  GlyphBitmap a(POINTL{1, -6}, SIZEL{5, 8}, rows);
  GlyphBitmap b(POINTL{0, -2}, SIZEL{3, 4}, rows);
  GlyphPlacement places[] = {{1, &a, POINTL{10, 20}}, {2, &b, POINTL{30, 20}}};
  StrObject str(places, 0, GlyphDelivery::Array);
  // Each bitmap spans position plus origin to that plus size: a covers (11, 14) to (16, 22), b
  // covers (30, 18) to (33, 22), and the background is their union.
  EXPECT_EQ(str.so.rclBkGround.left, 11);
  EXPECT_EQ(str.so.rclBkGround.top, 14);
  EXPECT_EQ(str.so.rclBkGround.right, 33);
  EXPECT_EQ(str.so.rclBkGround.bottom, 22);
}

TEST_F(TextTest, EmptyStringsAndBadArguments) {
  StrObject empty(std::span<const GlyphPlacement>(), 0, GlyphDelivery::Array);
  EXPECT_EQ(empty.so.pgp, nullptr);
  ULONG c = 5;
  GLYPHPOS* p = reinterpret_cast<GLYPHPOS*>(1);
  // The count starts at 5, so reading 0 afterwards proves the call wrote it even though it
  // returned FALSE.
  EXPECT_FALSE(STROBJ_bEnum(empty.get(), &c, &p));
  EXPECT_EQ(c, 0u);
  EXPECT_FALSE(STROBJ_bEnum(nullptr, &c, &p));
  EXPECT_FALSE(STROBJ_bEnum(empty.get(), nullptr, &p));
  EXPECT_FALSE(STROBJ_bEnum(empty.get(), &c, nullptr));
  EXPECT_EQ(c, 0u);
}

}  // namespace
}  // namespace z9::eng
