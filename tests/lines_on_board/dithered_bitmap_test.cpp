// Dithered brushes on bitmaps made for the display: a bitmap the driver
// keeps in video memory and one too small for it to take, which the engine
// keeps itself, are dithered like the screen, through the driver's paths
// and through the engine's software.
#include <set>

#include "picture_fixture.h"

namespace z9test {
namespace {

using z9::frontend::Bitmap;
using z9::frontend::Brush;
using z9::frontend::Canvas;
using z9::frontend::FillRule;

constexpr MIX kCopyPen = R2_COPYPEN | R2_COPYPEN << 8;
constexpr ULONG kDitherRgb = 0x3080C0;  // between palette colours in every channel

class DitheredBitmaps : public OnBoard {};

TEST_P(DitheredBitmaps, MatchTheReference) {
  struct Case {
    const char* what;
    SIZEL size;
    bool polygon;  // else a pattern block transfer
  } cases[] = {
      {"path on a bitmap the engine keeps", {17, 31}, true},
      {"block transfer on a bitmap the engine keeps", {17, 31}, false},
      {"path on a bitmap in video memory", {48, 40}, true},
  };
  const POINTL at{100, 80};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    bool declined = false;
    Drawn d = Draw([&](Canvas& c) {
      Bitmap b = c.CreateDeviceBitmap(k.size);
      ASSERT_TRUE(b.so);
      if (&c == device.get()) declined = !b.device;
      c.FillRects(b.so, {RECTL{0, 0, k.size.cx, k.size.cy}}, Brush::Solid(0x000000), 0xF0F0);
      if (k.polygon) {
        const LONG w = k.size.cx * 16, h = k.size.cy * 16;
        c.Polygon(b.so, {{{8, 8}, {w - 8, 24}, {w - 24, h - 8}, {24, h - 40}}},
                  Brush::Dithered(kDitherRgb), kCopyPen, FillRule::kAlternate);
      } else {
        c.FillRects(b.so, {RECTL{1, 2, k.size.cx - 1, k.size.cy - 3}}, Brush::Dithered(kDitherRgb),
                    0xF0F0);
      }
      c.Copy(nullptr, RECTL{at.x, at.y, at.x + k.size.cx, at.y + k.size.cy}, b.so, POINTL{0, 0});
      c.DeleteBitmap(&b);
    });
    EXPECT_EQ(d.mismatched, 0u);
    EXPECT_EQ(declined, k.size.cx <= 32 && k.size.cy <= 32);
    // At 8 bpp the brush is a pattern of palette colours; in the other
    // depths the colour itself.
    z9::Image shown = device->Picture();
    std::set<uint32_t> colours;
    for (LONG y = at.y + 4; y < at.y + k.size.cy - 4; ++y)
      for (LONG x = at.x + 4; x < at.x + k.size.cx - 4; ++x) colours.insert(shown.at(x, y));
    colours.erase(shown.at(at.x, at.y));  // the bitmap's black
    if (GetParam() == 8)
      EXPECT_GE(colours.size(), 2u);
    else
      EXPECT_EQ(colours.size(), 1u);
  }
}

INSTANTIATE_TEST_SUITE_P(Depths, DitheredBitmaps, ::testing::Values(8u, 16u, 32u),
                         [](const auto& info) { return std::to_string(info.param) + "bpp"; });

}  // namespace
}  // namespace z9test
