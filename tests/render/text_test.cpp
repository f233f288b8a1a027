// EngTextOut: glyph placement (negative origins included), fixed pitch,
// opaque and extra rectangles, clipping, glyphs of size 0.
#include <vector>

#include "engine/clip.h"
#include "engine/text.h"
#include "render/test_bitmap.h"

namespace z9::render::test {
namespace {

using z9::eng::GlyphBitmap;
using z9::eng::GlyphDelivery;
using z9::eng::GlyphPlacement;
using z9::eng::StrObject;

// A 3 x 2 glyph: row 0 is X.X, row 1 is .X.
const BYTE kGlyphRows[] = {0xA0, 0x40};

TEST(EngTextOut, GlyphWithNegativeOriginLandsAboveAndLeft) {
  GlyphBitmap glyph(POINTL{-2, -5}, SIZEL{3, 2}, kGlyphRows);
  // Both ways of delivering the glyphs must give the same pixels. Each pass gets a fresh bitmap,
  // so pixels drawn by the first cannot satisfy the check of the second.
  for (GlyphDelivery delivery : {GlyphDelivery::Array, GlyphDelivery::Enumerated}) {
    TestBitmap bmp(16, 16, BMF_8BPP);
    GlyphPlacement at{1, &glyph, POINTL{6, 9}};
    StrObject str(std::span(&at, 1), 0, delivery);
    BRUSHOBJ fore{0x33, nullptr, 0};
    ASSERT_TRUE(EngTextOut(bmp.so(), str.get(), nullptr, nullptr, nullptr, nullptr, &fore, nullptr,
                           nullptr, R2_COPYPEN | R2_COPYPEN << 8));
    // Top-left of the bitmap at (6 - 2, 9 - 5) = (4, 4).
    std::vector<POINTL> want = {{4, 4}, {6, 4}, {5, 5}};
    // PixelsEqual scans row by row, and the vector comparison depends on order, so the expected
    // points are listed top row first.
    EXPECT_EQ(bmp.PixelsEqual(0x33), want);
  }
}

TEST(EngTextOut, FixedPitchOpaqueRectangleAndClip) {
  GlyphBitmap glyph(POINTL{0, 0}, SIZEL{3, 2}, kGlyphRows);
  GlyphPlacement at[3] = {{1, &glyph, POINTL{1, 1}}, {1, &glyph, POINTL{0, 0}},
                          {1, &glyph, POINTL{0, 0}}};
  // With a pitch of 4 only the first placement's position counts: the other two hold (0, 0), yet
  // the glyphs are expected at x = 1, 1 + 4 = 5 and 5 + 4 = 9.
  StrObject str(at, 4, GlyphDelivery::Enumerated, 2);
  const RECTL parts[] = {{0, 0, 7, 16}};
  z9::eng::ClipObject clip(z9::eng::Region::FromRects(parts));
  TestBitmap bmp(16, 4, BMF_8BPP);
  BRUSHOBJ fore{0x33, nullptr, 0}, back{0x77, nullptr, 0};
  RECTL opaque{0, 0, 14, 3};
  ASSERT_TRUE(EngTextOut(bmp.so(), str.get(), nullptr, clip.get(), nullptr, &opaque, &fore, &back,
                         nullptr, R2_COPYPEN | R2_COPYPEN << 8));
  // Glyphs at x = 1, 5 and 9; the clip stops at x = 7.
  std::vector<POINTL> want = {{1, 1}, {3, 1}, {5, 1}, {2, 2}, {6, 2}};
  // The second glyph loses its pixel at (7, 1) to the clip, whose right edge is exclusive, and the
  // third lies wholly outside.
  EXPECT_EQ(bmp.PixelsEqual(0x33), want);
  // The opaque rectangle is cut from 14 to 7 columns over 3 rows, 21 pixels, of which the glyphs
  // cover 5.
  EXPECT_EQ(bmp.PixelsEqual(0x77).size(), size_t(7 * 3 - 5));
  // This pixel is inside the opaque rectangle but right of the clip, so it must be untouched.
  EXPECT_EQ(bmp.Get(8, 1), 0u);
}

TEST(EngTextOut, ExtraRectanglesAndEmptyGlyphs) {
  GlyphBitmap empty(POINTL{0, 0}, SIZEL{0, 0}, std::span<const BYTE>());
  GlyphPlacement at{1, &empty, POINTL{2, 2}};
  StrObject str(std::span(&at, 1), 0, GlyphDelivery::Array);
  TestBitmap bmp(8, 8, BMF_8BPP);
  BRUSHOBJ fore{0x33, nullptr, 0};
  // The list has no count; the all-zero rectangle ends it. The first one covers x 1 to 4 on row 6,
  // since right and bottom are exclusive.
  RECTL extra[] = {{1, 6, 5, 7}, {0, 0, 0, 0}};
  ASSERT_TRUE(EngTextOut(bmp.so(), str.get(), nullptr, nullptr, extra, nullptr, &fore, nullptr,
                         nullptr, R2_COPYPEN | R2_COPYPEN << 8));
  // Exactly the 4 pixels of the extra rectangle: the glyph of size 0 adds none.
  EXPECT_EQ(bmp.PixelsEqual(0x33).size(), 4u);
  EXPECT_EQ(bmp.Get(1, 6), 0x33u);
}

}  // namespace
}  // namespace z9::render::test
