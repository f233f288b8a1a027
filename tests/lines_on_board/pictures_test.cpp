// Text, lines and filled paths through the driver on the board match the
// software reference pixel for pixel, and are drawn by the engine's 2D unit.
#include <cmath>

#include "picture_fixture.h"

namespace z9test {
namespace {

using z9::eng::FigureEnd;
using z9::eng::Region;
using z9::frontend::Brush;
using z9::frontend::Canvas;
using z9::frontend::FillRule;
using z9::frontend::Font;
using z9::frontend::Pen;

// Draws stars, polygons, lines and text on the driver's canvas and again on the software reference
// through the fixture's Draw, then checks the counts it returns. Zero mismatches means equal
// pictures, zero software calls means the front end handed nothing to software, and the command
// count shows that the engine worked. POINTFIX coordinates count sixteenths of a pixel. Both
// canvases keep their pixels from one Draw to the next within a test, so later cases are compared
// on top of earlier ones.
constexpr MIX kCopyPen = R2_COPYPEN | R2_COPYPEN << 8;

// Steps two fifths of a turn per vertex (0, 2, 4, 1, 3), so the edges cross and the centre is
// wound twice. y grows downwards, so the first vertex is the top one: Star(200, 200, 150) starts
// at pixel (200, 50), stored as (3200, 800).
std::vector<POINTFIX> Star(LONG cx, LONG cy, LONG r) {
  std::vector<POINTFIX> pts;
  for (int i = 0; i < 5; ++i) {
    double a = -M_PI / 2 + 2 * M_PI * double((i * 2) % 5) / 5;
    pts.push_back(POINTFIX{LONG(std::lround((cx + r * std::cos(a)) * 16)),
                           LONG(std::lround((cy + r * std::sin(a)) * 16))});
  }
  return pts;
}

// The added 5 and 3 sixteenths keep the centre off the pixel grid. Circle(320, 240, 230, 30)
// starts at x = 550 * 16 + 5 = 8805, y = 3843. The first point is not repeated at the end, so a
// caller that wants a closed outline must ask for it.
std::vector<POINTFIX> Circle(LONG cx, LONG cy, LONG r, int n) {
  std::vector<POINTFIX> pts;
  for (int i = 0; i < n; ++i) {
    double a = 2 * M_PI * i / n;
    pts.push_back(POINTFIX{LONG(std::lround((cx + r * std::cos(a)) * 16 + 5)),
                           LONG(std::lround((cy + r * std::sin(a)) * 16 + 3))});
  }
  return pts;
}

TEST_P(OnBoard, StarsFillByTheirRule) {
  for (FillRule rule : {FillRule::kWinding, FillRule::kAlternate}) {
    Drawn d = Draw([&](Canvas& c) {
      c.Polygon(nullptr, {Star(200, 200, 150)}, Brush::Solid(0xFFCC00), kCopyPen, rule);
    });
    EXPECT_EQ(d.mismatched, 0u);
    EXPECT_EQ(d.software, 0u);
    EXPECT_GT(d.commands, 100u);
    // The inner pentagon: filled under the winding rule only.
    z9::Image shown = device->Picture();
    // (5, 5) lies outside the star and serves as background. The centre has winding number 2:
    // nonzero, so the winding rule fills it, but even, so the alternate rule leaves it open.
    EXPECT_EQ(shown.at(200, 200) != shown.at(5, 5), rule == FillRule::kWinding);
    EXPECT_NE(shown.at(200, 80), shown.at(5, 5));  // inside the top arm
    // Without this repaint the centre filled in the winding pass would still be there in the
    // alternate pass, and the check at (200, 200) would fail.
    for (auto* c : {device.get(), reference.get()})
      c->FillRects(nullptr, {RECTL{0, 0, 640, 480}}, Brush::Solid(0x204060), 0xF0F0);
  }
}

TEST_P(OnBoard, PolygonsOfEveryConverter) {
  const RECTL window{20, 30, 600, 450};
  Region rect(window);
  // Three separate rectangles with gaps between them, so the clip cannot be reduced to one
  // rectangle as `rect` can.
  Region bands = Region::FromRects(std::vector<RECTL>{RECTL{0, 0, 640, 100}, RECTL{50, 150, 300, 400},
                                    RECTL{320, 120, 630, 470}});
  // Coordinates given without Px are raw sixteenths: 161 is pixel 10.0625 and 4003 is 250.1875, so
  // those edges fall between pixels. The clip pointers refer to the regions above, which must
  // outlive the table.
  struct Case {
    const char* what;
    std::vector<std::vector<POINTFIX>> figures;
    const Region* clip;
    bool engine;  // drawn by the driver (complex clips are not)
  } cases[] = {
      {"triangle", {{Px(10, 10), Px(300, 40), Px(120, 400)}}, nullptr, true},
      {"fractional rectangle", {{{161, 165}, {4003, 165}, {4003, 3011}, {161, 3011}}}, nullptr,
       true},
      {"rectangle under a clip", {{Px(5, 5), Px(5, 300), Px(500, 300), Px(500, 5), Px(5, 5)}},
       &rect, true},
      {"reaching past -512", {{Px(-900, 100), Px(400, 20), Px(500, 400)}}, &rect, true},
      {"reaching past 1535", {{Px(100, 100), Px(2000, 300), Px(300, 3000)}}, &rect, true},
      {"185 curves", {Circle(320, 240, 200, 185)}, &rect, true},
      {"two figures", {Star(150, 150, 100), Circle(400, 300, 120, 40)}, nullptr, true},
      {"complex clip", {Star(300, 250, 200)}, &bands, false},
  };
  for (const Case& c : cases) {
    Drawn d = Draw([&](Canvas& canvas) {
      canvas.Polygon(nullptr, c.figures, Brush::Solid(0x33AA55), kCopyPen, FillRule::kWinding,
                     c.clip);
      // XOR with white inverts what lies beneath, so a pixel touched twice or missed shows up as a
      // mismatch, which a plain copy could hide.
      canvas.Polygon(nullptr, c.figures, Brush::Solid(0xFFFFFF), R2_XORPEN | R2_XORPEN << 8,
                     FillRule::kAlternate, c.clip);
    });
    EXPECT_EQ(d.mismatched, 0u) << c.what;
    // Each Draw makes two Polygon calls, so a clip the driver does not take must count exactly two
    // software calls.
    EXPECT_EQ(d.software, c.engine ? 0u : 2u) << c.what;
    if (c.engine) {
      EXPECT_GT(d.commands, 0u) << c.what;
    }
  }
}

TEST_P(OnBoard, LinesInEveryOctantAndClip) {
  Region rect(RECTL{100, 60, 540, 420});
  Region bands = Region::FromRects(std::vector<RECTL>{RECTL{0, 0, 640, 90}, RECTL{120, 150, 330, 400},
                                    RECTL{340, 120, 630, 470}});
  std::vector<POINTFIX> spokes;
  for (int i = 0; i < 48; ++i) {
    // 48 directions 7.5 degrees apart; the extra 0.01 radian keeps spokes from being exactly
    // horizontal, vertical or diagonal.
    double a = 2 * M_PI * i / 48 + 0.01;
    spokes.push_back(POINTFIX{320 * 16 + 7, 240 * 16 + 9});
    spokes.push_back(POINTFIX{LONG(std::lround((320 + 300 * std::cos(a)) * 16)),
                              LONG(std::lround((240 + 300 * std::sin(a)) * 16))});
  }
  for (const Region* clip : std::vector<const Region*>{nullptr, &rect, &bands}) {
    // The casts give the list one element type; R2 constants alone are ints and would not match
    // kCopyPen's MIX.
    for (MIX mix : {kCopyPen, MIX(R2_XORPEN | R2_XORPEN << 8), MIX(R2_NOT | R2_NOT << 8)}) {
      Drawn d = Draw([&](Canvas& c) {
        // Points come in pairs of centre and rim, so a step of two draws separate spokes instead
        // of one zigzag.
        for (size_t i = 0; i + 1 < spokes.size(); i += 2)
          c.Polyline(nullptr, {spokes[i], spokes[i + 1]}, Pen::Solid(0xEE2211), mix, clip);
        c.Polyline(nullptr, Circle(320, 240, 230, 30), Pen::Solid(0x11EE22), mix, clip,
                   FigureEnd::Closed);
        // Both LineTo calls take whole pixels and start and end outside the 640 x 480 screen; the
        // second runs from bottom to top.
        c.LineTo(nullptr, POINTL{-30, 200}, POINTL{700, 200}, 0x2211EE, mix, clip);
        c.LineTo(nullptr, POINTL{400, 500}, POINTL{400, -40}, 0x2211EE, mix, clip);
      });
      EXPECT_EQ(d.mismatched, 0u) << "mix " << mix << (clip ? " clipped" : "");
      // This holds for `bands` too: unlike polygons, lines under a complex clip must not be given
      // to software.
      EXPECT_EQ(d.software, 0u);
      EXPECT_GT(d.commands, 48u);
    }
  }
  // Styled and alternate pens are drawn by the engine, through the driver.
  Drawn d = Draw([&](Canvas& c) {
    c.Polyline(nullptr, Circle(320, 240, 200, 12), Pen::Styled(0xFFFFFF, {3, 2}), kCopyPen,
               nullptr, FigureEnd::Closed);
    c.Polyline(nullptr, Circle(300, 200, 100, 7), Pen::Alternate(0xFF00FF), kCopyPen, &rect);
  });
  EXPECT_EQ(d.mismatched, 0u);
}

TEST_P(OnBoard, TextAtTheEdgesAndUnderClips) {
  std::string error;
  auto sans = Font::Open("DejaVuSans.ttf", 17, &error);
  auto mono = Font::Open("DejaVuSansMono.ttf", 13, &error);
  auto oblique = Font::Open("DejaVuSans.ttf", 22, &error, z9::frontend::Slant::kOblique);
  // Stops the test before the fonts are dereferenced below.
  ASSERT_TRUE(sans && mono && oblique) << error;
  Region bands = Region::FromRects(std::vector<RECTL>{RECTL{0, 0, 640, 30}, RECTL{0, 60, 200, 300},
                                    RECTL{250, 40, 640, 470}});
  Region rect(RECTL{0, 0, 300, 200});
  for (const Region* clip : std::vector<const Region*>{nullptr, &rect, &bands}) {
    Drawn d = Draw([&](Canvas& c) {
      // The negative start puts the first glyph partly beyond the left edge, where it has to be
      // cut and not dropped or shifted.
      c.Text(nullptr, *sans, "jumpy fox at the left edge", POINTL{-7, 20}, 0xFFFFFF, 0x802020,
             clip);
      c.Text(nullptr, *mono, "fixed pitch, batches of three glyphs", POINTL{-3, 60}, 0xFFEE00,
             std::nullopt, clip, 3);
      c.Text(nullptr, *oblique, "jig jog yjq", POINTL{0, 100}, 0x00FFEE, 0x204000, clip);
      c.Text(nullptr, *oblique, "jjjj gggg", POINTL{2, 140}, 0x00FFEE, std::nullopt, clip);
      c.Text(nullptr, *sans, "proportional, enumerated", POINTL{30, 180}, 0xFF80FF,
             std::nullopt, clip, 5);
      c.Text(nullptr, *sans, "baseline above the top: gjpqy", POINTL{100, 2}, 0xFFFFFF,
             std::nullopt, clip);
    });
    EXPECT_EQ(d.mismatched, 0u) << (clip ? "clipped" : "unclipped");
    EXPECT_EQ(d.software, 0u);
    EXPECT_GT(d.commands, 60u);
  }
}

// The value reaches SetUp through GetParam as the bits per pixel of the mode, so each test runs
// once per depth on a world of its own.
INSTANTIATE_TEST_SUITE_P(Depths, OnBoard, ::testing::Values(8u, 16u, 32u),
                         [](const auto& info) { return std::to_string(info.param) + "bpp"; });

}  // namespace
}  // namespace z9test
