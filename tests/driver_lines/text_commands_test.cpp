// Glyph commands word for word: the compact form on the screen and on a
// device bitmap, the clipped form, the shifted form for glyphs at or left of
// column 0, fixed-pitch placement, and the glyphs that cannot be sent.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "command_fixture.h"
#include "core/entry_points.h"
#include "engine/text.h"
#include "text/text.h"

namespace z9test {
namespace {

using Words = std::vector<ULONG>;
using z9::eng::GlyphBitmap;
using z9::eng::GlyphDelivery;
using z9::eng::GlyphPlacement;
using z9::eng::StrObject;

constexpr ULONG kBack = 0x00ABCDEF;

// A glyph of width cx and height cy whose row r has bytes r + 1, r + 2 ...
std::unique_ptr<GlyphBitmap> Glyph(LONG ox, LONG oy, LONG cx, LONG cy) {
  // Rows are padded to whole bytes and stored without gaps, and a negative height counts as none.
  // Byte i is 0x81 + 7 * i cut to eight bits, so a 5 x 7 glyph holds seven bytes, 0x81, 0x88 and
  // so on up to 0xAB.
  std::vector<BYTE> rows(size_t((cx + 7) / 8) * size_t(cy > 0 ? cy : 0));
  for (size_t i = 0; i < rows.size(); ++i) rows[i] = BYTE(0x81 + i * 7);
  return std::make_unique<GlyphBitmap>(POINTL{ox, oy}, SIZEL{cx, cy}, rows);
}

// Gives the glyph's bits as the words a command should end with. The byte count is rounded up to
// whole words: 5 x 7 is 7 bytes and so 2 words, 8 x 5 is 5 bytes and also 2 words.
Words BitsOf(const GlyphBitmap& g) {
  const GLYPHBITS* gb = g.bits();
  size_t n = ((size_t(gb->sizlBitmap.cx) + 7) / 8 * size_t(gb->sizlBitmap.cy) + 3) / 4;
  const ULONG* w = reinterpret_cast<const ULONG*>(gb->aj);
  return Words(w, w + n);
}

// Holds the solid brushes, font and brush origin that DrvTextOut takes by pointer, so that a test
// names just the surface, string, clip and opaque rectangle.
class TextWords : public CommandWords {
 protected:
  BRUSHOBJ fore{kColour, nullptr, 0};
  BRUSHOBJ back{kBack, nullptr, 0};
  FONTOBJ font{};
  POINTL org{0, 0};

  BOOL TextOut(SURFOBJ* so, StrObject& str, CLIPOBJ* pco, RECTL* opaque) {
    // Both mix bytes, foreground and background, are a plain copy.
    return DrvTextOut(so, str.get(), &font, pco, nullptr, opaque, &fore, &back, &org,
                      R2_COPYPEN | R2_COPYPEN << 8);
  }
  // Fills the text state in the device record by hand for the tests that call TextGlyphs or
  // TextGlyphsClipped without DrvTextOut. Base 0 goes with a zero descriptor, and TextDstSent is
  // cleared so that the target counts as not yet sent.
  void SetTextTarget(ULONG base) {
    pdev->TextDstBase = base;
    pdev->TextDstDescriptor = base ? kBitmapDescriptor : 0;
    pdev->TextForeColor = kColour;
    pdev->TextDstSent = 0;
  }
};

TEST_F(TextWords, GlyphsOnTheScreenWithoutClipping) {
  auto a = Glyph(1, -7, 5, 7), b = Glyph(-1, -5, 8, 5);
  GlyphPlacement p[] = {{1, a.get(), {10, 20}}, {2, b.get(), {17, 20}}};
  StrObject str(p, 0, GlyphDelivery::Array);
  ASSERT_TRUE(TextOut(&screen, str, nullptr, nullptr));
  // The third word is y above x with the vertical origin already added: 20 - 7 = 13 (0x0D) and x
  // 10. The horizontal origin is not added to x but travels in the low byte of the fourth word,
  // below width 5 and height 7.
  Words first{0x63CC8260, kColour, 0x000D000A, 0x07050001};
  Words second{0x63CC8260, kColour, 0x000F0011, 0x050800FF};  // origin -1 as 0xFF
  for (ULONG w : BitsOf(*a)) first.push_back(w);
  for (ULONG w : BitsOf(*b)) second.push_back(w);
  EXPECT_EQ(Batches(), (std::vector<Words>{first, second}));
}

TEST_F(TextWords, OnADeviceBitmapTheOpaqueRectangleLoadsTheDescriptor) {
  auto a = Glyph(0, -6, 4, 6);
  GlyphPlacement p[] = {{1, a.get(), {3, 8}}, {1, a.get(), {9, 8}}};
  StrObject str(p, 0, GlyphDelivery::Array);
  RECTL opaque{2, 1, 20, 10};
  ASSERT_TRUE(TextOut(&bitmap, str, nullptr, &opaque));
  std::vector<Words> b = Batches();
  ASSERT_EQ(b.size(), 3u);
  // The last two words are the top left corner (y 1, x 2) and the size (height 9, width 18) of the
  // opaque rectangle.
  EXPECT_EQ(b[0], (Words{0x4BCC9400, kBitmapBase, kBitmapDescriptor, kBack, 0x00010002,
                         0x00090012}));
  // The glyph commands go straight from header to colour, without base and descriptor, because the
  // rectangle's command has carried them.
  for (size_t i = 1; i < 3; ++i) {
    ASSERT_GE(b[i].size(), 4u);
    EXPECT_EQ(b[i][0], 0x63CC9260u);
    EXPECT_EQ(b[i][1], kColour);
  }
  // The second glyph sits at y 8 - 6 = 2 and x 9.
  EXPECT_EQ(b[2][2], 0x00020009u);
}

TEST_F(TextWords, FixedPitchGlyphsSitAtTheirOwnVerticalOrigin) {
  auto a = Glyph(0, -7, 6, 7), b = Glyph(1, -3, 5, 3), c = Glyph(0, -9, 6, 11);
  GlyphPlacement p[] = {{1, a.get(), {40, 30}}, {2, b.get(), {0, 0}}, {3, c.get(), {0, 0}}};
  // With a pitch of 12 the first position alone counts: the glyphs stand at x 40, 52 and 64 on
  // baseline 30, and the zero points of the second and third are ignored. Handing out two glyphs
  // at a time puts the third in a second batch, where the advance must carry on.
  StrObject str(p, 12, GlyphDelivery::Enumerated, 2);
  ASSERT_TRUE(TextOut(&screen, str, nullptr, nullptr));
  std::vector<Words> w = Batches();
  ASSERT_EQ(w.size(), 3u);
  EXPECT_EQ(w[0][2], 0x0017u << 16 | 40);  // 30 - 7
  EXPECT_EQ(w[1][2], 0x001Bu << 16 | 52);  // 30 - 3
  EXPECT_EQ(w[2][2], 0x0015u << 16 | 64);  // second batch: 30 - 9
}

TEST_F(TextWords, GlyphsTheCompactCommandCannotCarry) {
  SetTextTarget(0);
  // Each case breaks one limit. Width and height must fit a byte and the horizontal origin a
  // signed byte, x may not be negative even if the origin brings the pixels back on screen (-1 + 2
  // = 1), and y plus origin may not be negative (3 - 5 = -2). The last case has 32 bytes x 254
  // rows = 8128 bytes, or 2032 words.
  struct Case {
    const char* what;
    LONG x, y, ox, oy, cx, cy;
  } cases[] = {
      {"256 wide", 10, 40, 0, -5, 256, 5},
      {"256 high", 10, 300, 0, -256, 8, 256},
      {"origin -129", 200, 40, -129, -5, 8, 5},
      {"origin 128", 10, 40, 128, -5, 8, 5},
      {"left of column 0", -1, 40, 2, -5, 8, 5},
      {"above row 0", 10, 3, 0, -5, 8, 5},
      {"2032 words of bits", 10, 300, 0, -254, 255, 254},
  };
  for (const Case& c : cases) {
    Forget();
    auto ok = Glyph(0, -5, 8, 5), bad = Glyph(c.ox, c.oy, c.cx, c.cy);
    GlyphPlacement p[] = {{1, ok.get(), {100, 40}}, {2, bad.get(), {c.x, c.y}}};
    StrObject str(p, 0, GlyphDelivery::Array);
    EXPECT_FALSE(TextGlyphs(pdev, str.get(), kGlyphHeader)) << c.what;
    // The glyph before it was sent; nothing of the refused one.
    EXPECT_EQ(Sent().size(), 4u + BitsOf(*ok).size()) << c.what;
  }
  Forget();
  // The largest glyph tried that still fits: 32 bytes x 253 rows = 8096 bytes, or 2024 words.
  auto empty = Glyph(0, 0, 0, 7), big = Glyph(0, -253, 255, 253);
  GlyphPlacement p[] = {{1, empty.get(), {0, 0}}, {2, big.get(), {10, 300}}};
  StrObject str(p, 0, GlyphDelivery::Array);
  EXPECT_TRUE(TextGlyphs(pdev, str.get(), kGlyphHeader));
  std::vector<Words> w = Batches();
  ASSERT_EQ(w.size(), 1u);  // the empty glyph is skipped
  EXPECT_EQ(w[0].size(), 4u + 2024u);
}

TEST_F(TextWords, ClippedGlyphsPlainAndShifted) {
  SetTextTarget(0);
  auto g = [](LONG ox) { return Glyph(ox, -3, 10, 3); };
  // The shifted form is used when x is at or left of column 0 or the glyph's left edge is
  // negative. For x -3 and origin 1 the left edge is -2, so two columns are dropped and the glyph
  // starts at column 0. Eight of its ten columns remain, and right edge 7 hides the two stale
  // columns after them.
  struct Case {
    const char* what;
    LONG x, ox;
    ULONG point, br;  // point word and the right edge sent
    LONG shift;       // -1: plain form
  } cases[] = {
      {"left of column 0", -3, 1, 0x00140000, 7, 2},
      {"at column 0 with a right origin", 0, 2, 0x00140002, 13, 0},
      {"left edge negative at x 2", 2, -4, 0x00140000, 7, 2},
      {"right of column 0", 5, 1, 0x00140005, 99, -1},
  };
  for (const Case& c : cases) {
    Forget();
    auto glyph = g(c.ox);
    GlyphPlacement p[] = {{1, glyph.get(), {c.x, 20}}};
    StrObject str(p, 0, GlyphDelivery::Array);
    CLIPOBJ co{};
    co.iDComplexity = DC_RECT;
    co.rclBounds = RECTL{0, 0, 100, 50};
    ASSERT_TRUE(TextGlyphsClipped(pdev, str.get(), &co, kGlyphHeader | kGlyphClippedBits))
        << c.what;
    Words w = Sent();
    ASSERT_EQ(w.size(), 9u + 2u) << c.what;  // 6 bytes of bits
    EXPECT_EQ(w[0], 0x67CCE260u) << c.what;
    EXPECT_EQ(w[1], 0u) << c.what;
    // The clip corner is inclusive, so a bottom of 50 is sent as 49, and a right of 100 as 99 in
    // the plain form.
    EXPECT_EQ(w[2], 49u << 16 | c.br) << c.what;
    EXPECT_EQ(w[3], kColour) << c.what;
    EXPECT_EQ(w[4], c.point) << c.what;
    // In the shifted form the point already includes the horizontal origin, so zero is sent for
    // it. The vertical origin stays a word of its own, and the point keeps the baseline, 20
    // (0x14).
    EXPECT_EQ(w[5], c.shift < 0 ? ULONG(c.ox) : 0u) << c.what;
    EXPECT_EQ(w[6], ULONG(-3)) << c.what;
    EXPECT_EQ(w[7], 10u) << c.what;
    EXPECT_EQ(w[8], 3u) << c.what;
    Words expected(2);
    // Shifting runs over the six bytes as one stream, not row by row. The expected words come from
    // the same function, whose results GlyphShift checks against literal bytes.
    ShiftGlyphBits(glyph->bits()->aj, 6, ULONG(c.shift < 0 ? 0 : c.shift), expected.data(), 2);
    EXPECT_EQ((Words{w[9], w[10]}), expected) << c.what;
  }
}

TEST(GlyphShift, BitsMoveLeftAcrossBytesAndWords) {
  const BYTE bits[] = {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC};
  // Bits run from the top of each byte, in memory order. A shift of 33 drops four bytes and one
  // bit: 0x9A, 0xBC becomes 0x35, 0x78, with zeros after them.
  struct Case {
    ULONG s;
    BYTE out[8];
  } cases[] = {
      {0, {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0, 0}},
      {4, {0x23, 0x45, 0x67, 0x89, 0xAB, 0xC0, 0, 0}},
      {8, {0x34, 0x56, 0x78, 0x9A, 0xBC, 0, 0, 0}},
      {33, {0x35, 0x78, 0, 0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    // Filled with ones so that tail bytes left unwritten would show.
    ULONG out[2] = {0xFFFFFFFF, 0xFFFFFFFF};
    ShiftGlyphBits(bits, sizeof(bits), c.s, out, 2);
    EXPECT_EQ(0, std::memcmp(out, c.out, 8)) << "shift " << c.s;
  }
}

TEST_F(TextWords, ClippedGlyphsAboveTheSurfaceAndTooLarge) {
  SetTextTarget(0);
  CLIPOBJ co{};
  co.iDComplexity = DC_RECT;
  co.rclBounds = RECTL{0, 0, 100, 50};
  // A baseline above the surface: a glyph that still shows is refused, one
  // that misses the clip rectangle is skipped.
  auto shows = Glyph(0, -2, 8, 6), hidden = Glyph(0, -6, 8, 4);
  // Rows -7 to -4, wholly above the clip rectangle.
  GlyphPlacement above[] = {{1, hidden.get(), {10, -1}}};
  StrObject skipped(above, 0, GlyphDelivery::Array);
  EXPECT_TRUE(TextGlyphsClipped(pdev, skipped.get(), &co, kGlyphHeader | kGlyphClippedBits));
  EXPECT_TRUE(Sent().empty());
  // Rows -3 to 2, so three rows would show, yet the baseline of -1 makes the call fail before a
  // word is sent.
  GlyphPlacement showing[] = {{1, shows.get(), {10, -1}}};
  StrObject refused(showing, 0, GlyphDelivery::Array);
  EXPECT_FALSE(TextGlyphsClipped(pdev, refused.get(), &co, kGlyphHeader | kGlyphClippedBits));
  EXPECT_TRUE(Sent().empty());
  // Glyphs of no width or height send nothing.
  auto flat = Glyph(0, -5, 0, 5), thin = Glyph(0, -5, 8, 0);
  GlyphPlacement empty[] = {{1, flat.get(), {10, 20}}, {2, thin.get(), {-4, 20}}};
  StrObject nothing(empty, 0, GlyphDelivery::Array);
  EXPECT_TRUE(TextGlyphsClipped(pdev, nothing.get(), &co, kGlyphHeader | kGlyphClippedBits));
  EXPECT_TRUE(Sent().empty());
  // 2028 words of bits fit with the setup words; 2029 do not.
  for (LONG cy : {8112, 8113}) {
    Forget();
    // One byte a row, so 8112 rows are exactly 2028 words and one row more starts word 2029. The
    // rows far below the clip rectangle count too, as the bits are sent whole.
    auto tall = Glyph(0, 0, 8, cy);
    GlyphPlacement p[] = {{1, tall.get(), {10, 5}}};
    StrObject str(p, 0, GlyphDelivery::Array);
    EXPECT_EQ(TextGlyphsClipped(pdev, str.get(), &co, kGlyphHeader | kGlyphClippedBits),
              cy == 8112 ? TRUE : FALSE);
    EXPECT_EQ(Sent().size(), cy == 8112 ? 9u + 2028u : 0u);
  }
}

}  // namespace
}  // namespace z9test
