/*
 * Checks the engine's palettes and the translations between them. Palettes are made from handles,
 * either as colour tables or as channel masks, and their ToRgb and FromRgb serve as the reference
 * for the faster paths: whole rows, and translation objects that work from a table or compute each
 * pixel. Expected values are worked out by hand for a few pixels, and long runs of others are
 * compared with that reference. The driver's view through PALOBJ and XLATEOBJ calls is tested on
 * the same palettes, including null and out of range arguments. Palettes are deleted by the test
 * that made them, as the base class checks for leftovers.
 */
#include <gtest/gtest.h>

#include <vector>

#include "ddi/winddi.h"
#include "engine/palette.h"
#include "engine/xlate.h"
#include "fixture.h"

namespace z9::eng {
namespace {

using PaletteTest = test::EngineTest;

// For n up to 16 the entries are all different, so a copy from the wrong index shows. Entry 2, for
// example, is red 32, green 223, blue 10.
std::vector<ULONG> Ramp(int n) {
  std::vector<ULONG> colors;
  for (int i = 0; i < n; ++i) colors.push_back(RgbValue(BYTE(i * 16), BYTE(255 - i * 16), BYTE(i * 5)));
  return colors;
}

TEST_F(PaletteTest, CreationChecksItsArguments) {
  std::vector<ULONG> colors = Ramp(4);
  // An indexed palette needs both a count and a table, and masks have to be separate, unbroken and
  // not empty: 0xF800 and 0x0FE0 share bit 0x0800. A mode has to be exactly one of the kinds, so
  // none at all and two together both fail.
  struct Case {
    ULONG mode;
    ULONG count;
    ULONG* colors;
    FLONG r, g, b;
    bool ok;
  } cases[] = {
      {PAL_INDEXED, 4, colors.data(), 0, 0, 0, true},
      {PAL_INDEXED, 0, colors.data(), 0, 0, 0, false},
      {PAL_INDEXED, 4, nullptr, 0, 0, 0, false},
      {PAL_BITFIELDS, 0, nullptr, 0xF800, 0x07E0, 0x001F, true},
      {PAL_BITFIELDS, 0, nullptr, 0xF800, 0x0FE0, 0x001F, false},  // overlap
      {PAL_BITFIELDS, 0, nullptr, 0xF00F, 0x0FF0, 0x0000, false},  // split and empty
      {PAL_RGB, 0, nullptr, 0, 0, 0, true},
      {PAL_BGR, 0, nullptr, 0, 0, 0, true},
      {0, 0, nullptr, 0, 0, 0, false},
      {PAL_INDEXED | PAL_BITFIELDS, 4, colors.data(), 0xFF, 0xFF00, 0xFF0000, false},
  };
  for (const Case& c : cases) {
    HPALETTE h = EngCreatePalette(c.mode, c.count, c.colors, c.r, c.g, c.b);
    EXPECT_EQ(h != nullptr, c.ok) << "mode " << c.mode << " count " << c.count;
    if (h) {
      EXPECT_TRUE(EngDeletePalette(h));
    }
  }
  // Deleting a null handle reports failure and does nothing else.
  EXPECT_FALSE(EngDeletePalette(nullptr));
}

TEST_F(PaletteTest, ColoursOfPixelFormats) {
  HPALETTE p565 = EngCreatePalette(PAL_BITFIELDS, 0, nullptr, 0xF800, 0x07E0, 0x001F);
  HPALETTE p888 = EngCreatePalette(PAL_BITFIELDS, 0, nullptr, 0xFF0000, 0x00FF00, 0x0000FF);
  HPALETTE bgr = EngCreatePalette(PAL_BGR, 0, nullptr, 0, 0, 0);
  const Palette* a = PaletteFromHandle(p565);
  const Palette* b = PaletteFromHandle(p888);
  ASSERT_TRUE(a && b);
  // Narrow channels widen by repeating their top bits below, so full red, 11111, becomes 0xFF and
  // not 0xF8.
  EXPECT_EQ(a->ToRgb(0xF800), RgbValue(0xFF, 0, 0));
  EXPECT_EQ(a->ToRgb(0x8000), RgbValue(0x84, 0, 0));  // 10000 widens to 10000100
  EXPECT_EQ(a->ToRgb(0x07E0), RgbValue(0, 0xFF, 0));
  // 00001 becomes 00001000: its top bits are zero, so nothing is added below.
  EXPECT_EQ(a->ToRgb(0x0001), RgbValue(0, 0, 0x08));
  // The way back cuts low bits off without rounding: 0x80 >> 2 = 0x20 for the six green bits, and
  // 0x0F >> 3 = 1 for blue.
  EXPECT_EQ(a->FromRgb(RgbValue(0xFF, 0x80, 0x0F)), 0xF800u | (0x20u << 5) | 0x01u);
  EXPECT_EQ(b->ToRgb(0x123456), RgbValue(0x12, 0x34, 0x56));
  EXPECT_EQ(b->FromRgb(RgbValue(0x12, 0x34, 0x56)), 0x123456u);
  // PAL_BGR keeps red in the high byte of the three, so red 1, green 2, blue 3 reads as 0x010203.
  EXPECT_EQ(PaletteFromHandle(bgr)->FromRgb(RgbValue(1, 2, 3)), 0x010203u);
  EngDeletePalette(p565);
  EngDeletePalette(p888);
  EngDeletePalette(bgr);
}

// A row converted at once equals the pixels converted one by one, for
// every palette mode, narrow, wide, odd and empty channels included.
TEST_F(PaletteTest, RowConversionEqualsPixelConversion) {
  std::vector<ULONG> sixteen(16);
  // The largest entry is 15 * 0x0F0E0D = 0xE1D2C3, so no byte carries into the next.
  for (ULONG i = 0; i < 16; ++i) sixteen[i] = i * 0x0F0E0D;
  struct Case {
    ULONG mode;
    FLONG r, g, b;
  } cases[] = {
      {PAL_INDEXED, 0, 0, 0},           {PAL_BITFIELDS, 0xF800, 0x07E0, 0x001F},
      {PAL_BITFIELDS, 0x7C00, 0x03E0, 0x001F}, {PAL_BITFIELDS, 0xFF0000, 0x00FF00, 0x0000FF},
      {PAL_BITFIELDS, 0x3FF00000, 0x000FFC00, 0x000003FF},
      {PAL_BITFIELDS, 0x00000007, 0x00000018, 0x000000E0}, {PAL_BITFIELDS, 0x0000000C, 0x30, 0x1},
      {PAL_BITFIELDS, 0x0000FF, 0x00FF00, 0xFF0000}, {PAL_RGB, 0, 0, 0}, {PAL_BGR, 0, 0, 0},
  };
  // A fixed start makes the same pixels on each run, so a failure can be repeated.
  ULONG seed = 12345;
  std::vector<ULONG> pixels(300), rgb(300);
  for (ULONG& p : pixels) {
    seed = seed * 1103515245 + 12345;
    // The right shift leaves the top three bits empty, and the left shift fills them, so the wide
    // formats get values in their high bits too.
    p = (seed >> 3) ^ (seed << 17);
  }
  // The table has 16 entries, so 0 to 15 are in it and 16 to 19 are past its end.
  for (ULONG i = 0; i < 20; ++i) pixels[i] = i;  // indices in and past the table
  for (const Case& c : cases) {
    HPALETTE h = EngCreatePalette(c.mode, c.mode == PAL_INDEXED ? 16 : 0,
                                  c.mode == PAL_INDEXED ? sixteen.data() : nullptr, c.r, c.g, c.b);
    const Palette* p = PaletteFromHandle(h);
    ASSERT_TRUE(p) << c.mode << " " << c.r;
    p->RowToRgb(pixels.data(), rgb.data(), pixels.size());
    for (size_t i = 0; i < pixels.size(); ++i)
      ASSERT_EQ(rgb[i], p->ToRgb(pixels[i])) << c.mode << " masks " << c.r << "," << c.g << ","
                                             << c.b << " pixel " << pixels[i];
    // The same row with red and blue changing places in the result. The check below swaps them in
    // the single pixel's colour.
    p->RowToRgb(pixels.data(), rgb.data(), pixels.size(), Palette::Order::kRedHigh);
    for (size_t i = 0; i < pixels.size(); ++i) {
      const ULONG want = p->ToRgb(pixels[i]);
      ASSERT_EQ(rgb[i], RgbValue(BlueOf(want), GreenOf(want), RedOf(want)))
          << c.mode << " masks " << c.r << "," << c.g << "," << c.b << " pixel " << pixels[i];
    }
    EngDeletePalette(h);
  }
}

TEST_F(PaletteTest, PalobjCopiesClampedRanges) {
  std::vector<ULONG> colors = Ramp(16);
  colors[3] |= 0xAB000000;  // the flags byte is not kept
  HPALETTE h = EngCreatePalette(PAL_INDEXED, 16, colors.data(), 0, 0, 0);
  PalObject palobj(h);
  // The count is cut to what is left after start: 10 + 10 gives 6 of 16. In the last case start +
  // count wraps round to 16 in 32 bits, which would look in range if the sum were tested, and
  // still nothing may be copied.
  struct Case {
    ULONG start, count, copied;
  } cases[] = {{0, 16, 16}, {10, 10, 6}, {15, 1, 1}, {16, 1, 0}, {0, 0, 0}, {0xFFFFFFF0, 32, 0}};
  for (const Case& c : cases) {
    // Longer than any request and filled with a marker, so a write past the copied entries is
    // found.
    std::vector<ULONG> out(40, 0xEEEEEEEE);
    EXPECT_EQ(PALOBJ_cGetColors(palobj.get(), c.start, c.count, out.data()), c.copied)
        << c.start << "+" << c.count;
    for (ULONG i = 0; i < c.copied; ++i) EXPECT_EQ(out[i], colors[c.start + i] & 0xFFFFFF);
    for (ULONG i = c.copied; i < out.size(); ++i) ASSERT_EQ(out[i], 0xEEEEEEEEu);
  }
  EXPECT_EQ(PALOBJ_cGetColors(palobj.get(), 0, 4, nullptr), 0u);
  EXPECT_EQ(PALOBJ_cGetColors(nullptr, 0, 4, colors.data()), 0u);
  // Entries changed by the engine are what the driver reads next.
  const ULONG red = RgbValue(255, 0, 0);
  // The driver's object was made before this change and still sees it, so it reads the palette
  // itself and not a copy.
  EXPECT_EQ(PaletteFromHandle(h)->SetEntries(5, 1, &red), 1u);
  ULONG got = 0;
  PALOBJ_cGetColors(palobj.get(), 5, 1, &got);
  EXPECT_EQ(got, red);
  HPALETTE bits = EngCreatePalette(PAL_BITFIELDS, 0, nullptr, 0xF800, 0x07E0, 0x001F);
  PalObject bitsobj(bits);
  // A palette of masks has no entries to copy.
  EXPECT_EQ(PALOBJ_cGetColors(bitsobj.get(), 0, 4, colors.data()), 0u);
  EngDeletePalette(h);
  EngDeletePalette(bits);
}

TEST_F(PaletteTest, TranslationForms) {
  std::vector<ULONG> four = {RgbValue(0, 0, 0), RgbValue(255, 0, 0), RgbValue(0, 255, 0), RgbValue(255, 255, 255)};
  std::vector<ULONG> other = {RgbValue(250, 250, 250), RgbValue(0, 250, 0), RgbValue(10, 0, 0), RgbValue(240, 10, 10)};
  HPALETTE a = EngCreatePalette(PAL_INDEXED, 4, four.data(), 0, 0, 0);
  HPALETTE a2 = EngCreatePalette(PAL_INDEXED, 4, four.data(), 0, 0, 0);
  HPALETTE b = EngCreatePalette(PAL_INDEXED, 4, other.data(), 0, 0, 0);
  HPALETTE p565 = EngCreatePalette(PAL_BITFIELDS, 0, nullptr, 0xF800, 0x07E0, 0x001F);
  HPALETTE p888 = EngCreatePalette(PAL_BITFIELDS, 0, nullptr, 0xFF0000, 0x00FF00, 0x0000FF);

  // Three ways to a translation that changes nothing: the same handle twice, two palettes with
  // equal entries, and no palettes at all. They must look alike to the driver: flagged trivial and
  // without a vector.
  XlateObject same(a, a), equal(a, a2), trivial;
  for (XlateObject* x : {&same, &equal, &trivial}) {
    EXPECT_EQ(x->xo.flXlate, FLONG{XO_TRIVIAL});
    EXPECT_EQ(XLATEOBJ_iXlate(x->get(), 3), 3u);
    EXPECT_EQ(XLATEOBJ_piVector(x->get()), nullptr);
  }

  XlateObject toOther(a, b);  // nearest entries
  EXPECT_EQ(toOther.xo.flXlate, FLONG{XO_TABLE});
  EXPECT_EQ(toOther.xo.iSrcType, PAL_INDEXED);
  EXPECT_EQ(toOther.xo.cEntries, 4u);
  ULONG* v = XLATEOBJ_piVector(toOther.get());
  ASSERT_EQ(v, toOther.xo.pulXlate);
  // Black is nearest to (10, 0, 0), red to (240, 10, 10), green to (0, 250, 0) and white to (250,
  // 250, 250).
  const ULONG expectOther[] = {2, 3, 1, 0};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(v[i], expectOther[i]) << i;
    EXPECT_EQ(XLATEOBJ_iXlate(toOther.get(), i), expectOther[i]);
  }

  // A table source gives a table even when the target has masks, with the target's pixel values as
  // its entries.
  XlateObject toBits(a, p565);
  EXPECT_EQ(toBits.xo.flXlate, FLONG{XO_TABLE});
  EXPECT_EQ(toBits.xo.iDstType, PAL_BITFIELDS);
  EXPECT_EQ(XLATEOBJ_iXlate(toBits.get(), 1), 0xF800u);
  EXPECT_EQ(XLATEOBJ_iXlate(toBits.get(), 3), 0xFFFFu);

  XlateObject widen(p565, p888);  // computed: no vector
  EXPECT_EQ(widen.xo.flXlate, 0u);
  EXPECT_EQ(XLATEOBJ_piVector(widen.get()), nullptr);
  EXPECT_EQ(XLATEOBJ_iXlate(widen.get(), 0xF800), 0xFF0000u);
  // 0x8410 holds 10000, 100000 and 10000. Repeating the top bits gives 0x84 for the five-bit
  // channels and 0x82 for the six-bit one.
  EXPECT_EQ(XLATEOBJ_iXlate(widen.get(), 0x8410), 0x848284u);
  XlateObject toIndexed(p888, b);
  EXPECT_EQ(XLATEOBJ_iXlate(toIndexed.get(), 0x00FF00), 1u);
  EXPECT_EQ(XLATEOBJ_iXlate(toIndexed.get(), 0xFFFFFF), 0u);
  // Repeated and colliding lookups keep their answers.
  for (ULONG round = 0; round < 2; ++round)
    for (ULONG v = 0; v < 0x1000000; v += 0x010305) {
      // The step changes all three bytes, giving 254 spread values. Round two asks for the same
      // ones, so an answer remembered from round one still has to match a fresh nearest-colour
      // search.
      const Palette* pb = PaletteFromHandle(b);
      const Palette* p8 = PaletteFromHandle(p888);
      ASSERT_EQ(XLATEOBJ_iXlate(toIndexed.get(), v), pb->FromRgb(p8->ToRgb(v))) << v;
    }

  // Computed translations between any two non-indexed formats agree with
  // the palettes' own colours.
  HPALETTE p555 = EngCreatePalette(PAL_BITFIELDS, 0, nullptr, 0x7C00, 0x03E0, 0x001F);
  HPALETTE rgb = EngCreatePalette(PAL_RGB, 0, nullptr, 0, 0, 0);
  HPALETTE bgr = EngCreatePalette(PAL_BGR, 0, nullptr, 0, 0, 0);
  HPALETTE p10 = EngCreatePalette(PAL_BITFIELDS, 0, nullptr, 0x3FF00000, 0x000FFC00, 0x000003FF);
  const HPALETTE formats[] = {p565, p888, p555, rgb, bgr, p10};
  for (HPALETTE from : formats) {
    for (HPALETTE to : formats) {
      // A palette paired with itself is the trivial case tested above.
      if (from == to) continue;
      XlateObject x(from, to);
      const Palette* pf = PaletteFromHandle(from);
      const Palette* pt = PaletteFromHandle(to);
      for (ULONG v = 0; v < 0x40000000; v += 0x00012345) {
        // The counter runs over 30 bits for the widest format. Bits outside a format's masks carry
        // no colour, so they are cleared first: 0xFFFF remains for 5-6-5, and 24 bits for PAL_RGB
        // and PAL_BGR.
        const ULONG pixel = v & (pf->mode == PAL_BITFIELDS ? (pf->masks[0] | pf->masks[1] | pf->masks[2]) : 0xFFFFFF);
        ASSERT_EQ(XLATEOBJ_iXlate(x.get(), pixel), pt->FromRgb(pf->ToRgb(pixel))) << std::hex << pixel;
      }
    }
  }
  for (HPALETTE h : {p555, rgb, bgr, p10}) EngDeletePalette(h);

  // A translation to mono gives 1 for the one matching source pixel and 0 for others, even one bit
  // away.
  XlateObject mono(p888, XlateObject::MonoTarget{0x123456});
  EXPECT_TRUE(mono.xo.flXlate & XO_TO_MONO);
  EXPECT_EQ(XLATEOBJ_iXlate(mono.get(), 0x123456), 1u);
  EXPECT_EQ(XLATEOBJ_iXlate(mono.get(), 0x123457), 0u);
  // For an indexed source the value to match is an index, not a colour, and the answers are held
  // in a table.
  XlateObject monoTable(a, XlateObject::MonoTarget{3});
  EXPECT_EQ(monoTable.xo.flXlate, FLONG{XO_TO_MONO | XO_TABLE});
  EXPECT_EQ(XLATEOBJ_iXlate(monoTable.get(), 3), 1u);
  EXPECT_EQ(XLATEOBJ_iXlate(monoTable.get(), 0), 0u);

  XlateObject entries(std::vector<ULONG>{7, 9});
  EXPECT_EQ(XLATEOBJ_iXlate(entries.get(), 1), 9u);
  EXPECT_EQ(XLATEOBJ_iXlate(entries.get(), 5), 0u);  // past the table
  // Without a translation object the pixel comes back unchanged.
  EXPECT_EQ(XLATEOBJ_iXlate(nullptr, 42), 42u);

  for (HPALETTE h : {a, a2, b, p565, p888}) EngDeletePalette(h);
}

}  // namespace
}  // namespace z9::eng
