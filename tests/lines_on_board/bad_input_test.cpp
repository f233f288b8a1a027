// Paths, strings and glyphs that are empty, degenerate or huge: nothing
// crashes, the board counts no fault, and the picture is the reference's.
#include "picture_fixture.h"

namespace z9test {
namespace {

using z9::eng::FigureEnd;
using z9::eng::GlyphBitmap;
using z9::eng::Region;
using z9::frontend::Brush;
using z9::frontend::Canvas;
using z9::frontend::FillRule;
using z9::frontend::Font;
using z9::frontend::Pen;

constexpr MIX kCopyPen = R2_COPYPEN | R2_COPYPEN << 8;
constexpr LONG kMin = LONG(0x80000000), kMax = 0x7FFFFFFF;

TEST_P(OnBoard, DegeneratePaths) {
  Region rect(RECTL{10, 10, 630, 470});
  struct Case {
    const char* what;
    std::vector<POINTFIX> points;
  } cases[] = {
      {"no points", {}},
      {"a single point", {Px(100, 100)}},
      {"coincident points", {Px(100, 100), Px(100, 100), Px(100, 100)}},
      {"two points", {Px(100, 100), Px(300, 200)}},
      {"ends of the 28.4 range", {{kMin, kMin}, {kMax, kMin}, {kMax, kMax}, {kMin, kMax}}},
      {"from the far corner", {{kMin, kMin}, Px(300, 200), Px(100, 400)}},
      {"far and slanted", {{kMin, 100 * 16}, {kMax, 300 * 16}, {0, kMax}}},
  };
  for (const Case& c : cases) {
    for (const Region* clip : std::vector<const Region*>{nullptr, &rect}) {
      Drawn fill = Draw([&](Canvas& canvas) {
        canvas.Polygon(nullptr, {c.points}, Brush::Solid(0x40C0FF), kCopyPen,
                       FillRule::kAlternate, clip);
      });
      EXPECT_EQ(fill.mismatched, 0u) << "fill " << c.what << (clip ? " clipped" : "");
      Drawn stroke = Draw([&](Canvas& canvas) {
        canvas.Polyline(nullptr, c.points, Pen::Solid(0xFF4040), kCopyPen, clip,
                        FigureEnd::Closed);
      });
      EXPECT_EQ(stroke.mismatched, 0u) << "stroke " << c.what << (clip ? " clipped" : "");
    }
    // On a device bitmap between two others: nothing reaches its neighbours.
    Drawn onBitmap = Draw([&](Canvas& canvas) {
      z9::frontend::Bitmap before = canvas.CreateDeviceBitmap(SIZEL{120, 40});
      z9::frontend::Bitmap target = canvas.CreateDeviceBitmap(SIZEL{100, 80});
      z9::frontend::Bitmap after = canvas.CreateDeviceBitmap(SIZEL{120, 40});
      for (auto* b : {&before, &target, &after})
        canvas.FillRects(b->so, {RECTL{0, 0, 120, 80}}, Brush::Solid(0x808000), 0xF0F0);
      canvas.Polygon(target.so, {c.points}, Brush::Solid(0x40C0FF), kCopyPen,
                     FillRule::kWinding);
      canvas.Polyline(target.so, c.points, Pen::Solid(0xFF4040), kCopyPen, nullptr,
                      FigureEnd::Closed);
      canvas.Copy(nullptr, RECTL{0, 0, 120, 40}, before.so, POINTL{0, 0});
      canvas.Copy(nullptr, RECTL{0, 50, 100, 130}, target.so, POINTL{0, 0});
      canvas.Copy(nullptr, RECTL{0, 140, 120, 180}, after.so, POINTL{0, 0});
      for (auto* b : {&before, &target, &after}) canvas.DeleteBitmap(b);
    });
    EXPECT_EQ(onBitmap.mismatched, 0u) << "device bitmap " << c.what;
  }
}

TEST_P(OnBoard, EmptyAndHugeGlyphs) {
  std::string error;
  auto sans = Font::Open("DejaVuSans.ttf", 300, &error);
  ASSERT_TRUE(sans) << error;
  Region rect(RECTL{0, 0, 600, 400});
  for (const Region* clip : std::vector<const Region*>{nullptr, &rect}) {
    Drawn d = Draw([&](Canvas& c) {
      c.Text(nullptr, *sans, "", POINTL{10, 300}, 0xFFFFFF, 0x802020, clip);
      c.Text(nullptr, *sans, "   ", POINTL{10, 300}, 0xFFFFFF, std::nullopt, clip);
      c.Text(nullptr, *sans, "W", POINTL{10, 300}, 0xFFFFFF, std::nullopt, clip);
      c.Text(nullptr, *sans, " M ", POINTL{250, 350}, 0xFFEE00, 0x003366, clip, 1);
    });
    EXPECT_EQ(d.mismatched, 0u) << (clip ? "clipped" : "unclipped");
  }
}

}  // namespace
}  // namespace z9test
