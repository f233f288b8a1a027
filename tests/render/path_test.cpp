// EngFillPath (both rules, the fill convention), EngStrokePath (figures,
// styles, clipping) and the clip-line enumeration.
#include <cstring>
#include <vector>

#include "engine/clip.h"
#include "engine/path.h"
#include "engine/render/line_pixels.h"
#include "render/test_bitmap.h"

namespace z9::render::test {
namespace {

using z9::eng::FigureEnd;
using z9::eng::PathFigure;
using z9::eng::PathObject;

RECTL FilledBounds(const TestBitmap& bmp, ULONG v, size_t* count) {
  std::vector<POINTL> p = bmp.PixelsEqual(v);
  *count = p.size();
  RECTL r{1 << 30, 1 << 30, -(1 << 30), -(1 << 30)};
  for (const POINTL& q : p) {
    r.left = std::min(r.left, q.x);
    r.top = std::min(r.top, q.y);
    r.right = std::max(r.right, q.x + 1);
    r.bottom = std::max(r.bottom, q.y + 1);
  }
  return r;
}

PathObject Square(FIX l, FIX t, FIX r, FIX b) {
  return PathObject({PathFigure{{{l, t}, {r, t}, {r, b}, {l, b}}, FigureEnd::Closed}});
}

// Centres on the left and top edges are inside, on the right and bottom
// edges outside.
TEST(EngFillPath, SquaresFollowTheFillConvention) {
  struct Case {
    FIX l, t, r, b;
    RECTL want;
  } cases[] = {{16, 16, 176, 176, {1, 1, 11, 11}},
               {24, 24, 184, 184, {2, 2, 12, 12}},
               {17, 15, 47, 33, {2, 1, 3, 3}}};
  for (const Case& c : cases) {
    for (FLONG rule : {FLONG(FP_ALTERNATEMODE), FLONG(FP_WINDINGMODE)}) {
      TestBitmap bmp(16, 16, BMF_8BPP);
      PathObject path = Square(c.l, c.t, c.r, c.b);
      BRUSHOBJ brush{5, nullptr, 0};
      ASSERT_TRUE(EngFillPath(bmp.so(), path.get(), nullptr, &brush, nullptr,
                              R2_COPYPEN | R2_COPYPEN << 8, rule));
      size_t count;
      RECTL got = FilledBounds(bmp, 5, &count);
      EXPECT_EQ(got.left, c.want.left);
      EXPECT_EQ(got.top, c.want.top);
      EXPECT_EQ(got.right, c.want.right);
      EXPECT_EQ(got.bottom, c.want.bottom);
      EXPECT_EQ(count, size_t((c.want.right - c.want.left) * (c.want.bottom - c.want.top)));
    }
  }
}

// A five-pointed star drawn as one figure through every second point: the
// inner pentagon has winding number 2, so only the winding rule fills it.
TEST(EngFillPath, StarUnderBothRules) {
  // Points of a star centred at (20, 20) pixels, radius 18, in 28.4.
  const POINTFIX outer[5] = {{320, 32}, {491, 556}, {45, 232}, {595, 232}, {149, 556}};
  std::vector<POINTFIX> star(outer, outer + 5);
  for (FLONG rule : {FLONG(FP_ALTERNATEMODE), FLONG(FP_WINDINGMODE)}) {
    TestBitmap bmp(40, 40, BMF_8BPP);
    PathObject path({PathFigure{star, FigureEnd::Closed}});
    BRUSHOBJ brush{5, nullptr, 0};
    ASSERT_TRUE(EngFillPath(bmp.so(), path.get(), nullptr, &brush, nullptr, R2_COPYPEN, rule));
    bool winding = rule == FP_WINDINGMODE;
    EXPECT_EQ(bmp.Get(20, 22), winding ? 5u : 0u) << "centre";
    EXPECT_EQ(bmp.Get(20, 6), 5u) << "top point";
    EXPECT_EQ(bmp.Get(6, 15), 5u) << "left point";
    EXPECT_EQ(bmp.Get(2, 38), 0u) << "outside";
  }
}

TEST(EngFillPath, EmptyAndDegeneratePathsDrawNothing) {
  TestBitmap bmp(8, 8, BMF_8BPP);
  BRUSHOBJ brush{5, nullptr, 0};
  PathObject empty;
  EXPECT_TRUE(EngFillPath(bmp.so(), empty.get(), nullptr, &brush, nullptr, R2_COPYPEN, 0));
  PathObject flat({PathFigure{{{0, 16}, {96, 16}}, FigureEnd::Closed}});
  EXPECT_TRUE(EngFillPath(bmp.so(), flat.get(), nullptr, &brush, nullptr, R2_COPYPEN, 0));
  z9::eng::ClipObject none{z9::eng::Region()};
  PathObject sq = Square(0, 0, 96, 96);
  EXPECT_TRUE(EngFillPath(bmp.so(), sq.get(), none.get(), &brush, nullptr, R2_COPYPEN, 0));
  LINEATTRS la{};
  EXPECT_TRUE(EngStrokePath(bmp.so(), empty.get(), nullptr, nullptr, &brush, nullptr, &la,
                            R2_COPYPEN));
  PathObject dot({PathFigure{{{32, 32}}, FigureEnd::Open}});
  EXPECT_TRUE(EngStrokePath(bmp.so(), dot.get(), nullptr, nullptr, &brush, nullptr, &la,
                            R2_COPYPEN));
  EXPECT_TRUE(bmp.PixelsEqual(5).empty());
}

LINEATTRS Dashed(FLOAT_LONG* style, ULONG count) {
  LINEATTRS la{};
  la.fl = LA_STYLED;
  la.cstyle = count;
  la.pstyle = style;
  return la;
}

// The dash of 6 on and 2 off style units is 18 pixels on and 6 off at
// 1/3 unit per pixel; the style runs on through clipped-away pixels and
// restarts at each figure.
TEST(EngStrokePath, StyledDashesRunThroughTheClip) {
  FLOAT_LONG style[2];
  style[0].l = 6;
  style[1].l = 2;
  LINEATTRS la = Dashed(style, 2);
  const RECTL parts[] = {{10, 0, 60, 4}};
  z9::eng::ClipObject clip(z9::eng::Region::FromRects(parts));
  TestBitmap bmp(64, 4, BMF_8BPP);
  PathObject path({PathFigure{{{0, 16}, {960, 16}}, FigureEnd::Open},
                   PathFigure{{{0, 48}, {960, 48}}, FigureEnd::Open}});
  BRUSHOBJ pen{9, nullptr, 0};
  ASSERT_TRUE(EngStrokePath(bmp.so(), path.get(), clip.get(), nullptr, &pen, nullptr, &la,
                            R2_COPYPEN | R2_COPYPEN << 8));
  for (LONG y : {1, 3}) {
    for (LONG x = 0; x < 64; ++x) {
      bool on = x >= 10 && x < 60 && (x % 24) < 18;
      EXPECT_EQ(bmp.Get(x, y), on ? 9u : 0u) << x << "," << y;
    }
  }
}

TEST(EngStrokePath, AlternateAndClosedFigure) {
  LINEATTRS la{};
  la.fl = LA_ALTERNATE;
  TestBitmap bmp(16, 16, BMF_8BPP);
  PathObject path({PathFigure{{{16, 16}, {176, 16}, {176, 176}, {16, 176}}, FigureEnd::Closed}});
  BRUSHOBJ pen{9, nullptr, 0};
  ASSERT_TRUE(EngStrokePath(bmp.so(), path.get(), nullptr, nullptr, &pen, nullptr, &la,
                            R2_COPYPEN | R2_COPYPEN << 8));
  // 40 pixels round the square's outline, every other one drawn.
  EXPECT_EQ(bmp.PixelsEqual(9).size(), 20u);
  EXPECT_EQ(bmp.Get(1, 1), 9u);
  EXPECT_EQ(bmp.Get(2, 1), 0u);
  LINEATTRS solid{};
  TestBitmap full(16, 16, BMF_8BPP);
  ASSERT_TRUE(EngStrokePath(full.so(), path.get(), nullptr, nullptr, &pen, nullptr, &solid,
                            R2_COPYPEN | R2_COPYPEN << 8));
  EXPECT_EQ(full.PixelsEqual(9).size(), 40u);
}

// The clip lines give each segment with the runs of its pixels inside the
// clip, in 184-byte buffers of up to 20 runs.
TEST(ClipLines, RunsOfTheLineInsideAComplexClip) {
  std::vector<RECTL> parts;
  for (LONG x = 0; x < 100; x += 4) parts.push_back(RECTL{x, 0, x + 2, 50});
  z9::eng::ClipObject clip(z9::eng::Region::FromRects(parts));
  TestBitmap bmp(100, 50, BMF_8BPP);
  POINTFIX a{0, 32}, b{1600 - 8, 32 + 160};
  PathObject path({PathFigure{{a, b}, FigureEnd::Open}});
  LINEATTRS la{};
  PATHOBJ_vEnumStartClipLines(path.get(), clip.get(), bmp.so(), &la);
  alignas(4) BYTE buffer[184];
  auto* cl = reinterpret_cast<CLIPLINE*>(buffer);
  std::vector<RUN> runs;
  int buffers = 0;
  bool more;
  do {
    std::memset(buffer, 0xEE, sizeof(buffer));
    more = PATHOBJ_bEnumClipLines(path.get(), sizeof(buffer), cl);
    ++buffers;
    ASSERT_LE(cl->c, 20u);
    if (cl->c) {
      EXPECT_EQ(cl->ptfxA.x, a.x);
      EXPECT_EQ(cl->ptfxB.y, b.y);
    }
    for (ULONG i = 0; i < cl->c; ++i) {
      RUN r;
      std::memcpy(&r, buffer + 24 + 8 * i, sizeof(r));
      runs.push_back(r);
    }
  } while (more && buffers < 100);
  EXPECT_GE(buffers, 2);
  // Every pixel of the line is in exactly the runs when it is in the clip.
  std::vector<POINTL> pixels = LinePixels(a, b);
  std::vector<bool> inRun(pixels.size(), false);
  for (const RUN& r : runs) {
    ASSERT_LE(r.iStart, r.iStop);
    for (LONG k = r.iStart; k <= r.iStop; ++k) inRun[size_t(k)] = true;
  }
  for (size_t k = 0; k < pixels.size(); ++k)
    EXPECT_EQ(inRun[k], (pixels[k].x % 4) < 2) << k;
  // A buffer too small for a run holds none and ends the enumeration.
  PATHOBJ_vEnumStartClipLines(path.get(), clip.get(), bmp.so(), &la);
  EXPECT_FALSE(PATHOBJ_bEnumClipLines(path.get(), 20, cl));
}

}  // namespace
}  // namespace z9::render::test

namespace z9::render::test {
namespace {

std::vector<POINTFIX> Px(std::initializer_list<std::pair<LONG, LONG>> pts) {
  std::vector<POINTFIX> out;
  for (auto [x, y] : pts) out.push_back(POINTFIX{x * 16, y * 16});
  return out;
}

// Fills worked out by hand: centres on the left and top edges are in, on
// the right and bottom edges (slanted ones too) out; overlapping figures
// differ between the rules by their winding.
TEST(EngFillPath, HandWorkedFills) {
  struct Case {
    const char* name;
    std::vector<std::vector<POINTFIX>> figures;
    FLONG rule;
    size_t count;
    bool (*inside)(LONG x, LONG y);
  } cases[] = {
      {"right triangle", {Px({{0, 0}, {4, 0}, {0, 4}})}, FP_ALTERNATEMODE, 10,
       [](LONG x, LONG y) { return x >= 0 && y >= 0 && x + y < 4; }},
      {"same-way squares, alternate", {Px({{0, 0}, {8, 0}, {8, 8}, {0, 8}}),
                                        Px({{4, 4}, {12, 4}, {12, 12}, {4, 12}})},
       FP_ALTERNATEMODE, 96,
       [](LONG x, LONG y) { return (x < 8 && y < 8) != (x >= 4 && y >= 4 && x < 12 && y < 12); }},
      {"same-way squares, winding", {Px({{0, 0}, {8, 0}, {8, 8}, {0, 8}}),
                                      Px({{4, 4}, {12, 4}, {12, 12}, {4, 12}})},
       FP_WINDINGMODE, 112,
       [](LONG x, LONG y) { return (x < 8 && y < 8) || (x >= 4 && y >= 4 && x < 12 && y < 12); }},
      {"opposite squares, winding", {Px({{0, 0}, {8, 0}, {8, 8}, {0, 8}}),
                                      Px({{4, 4}, {4, 12}, {12, 12}, {12, 4}})},
       FP_WINDINGMODE, 96,
       [](LONG x, LONG y) { return (x < 8 && y < 8) != (x >= 4 && y >= 4 && x < 12 && y < 12); }},
      {"sliver between centres", {{POINTFIX{2, 2}, POINTFIX{60, 4}, POINTFIX{2, 14}}},
       FP_ALTERNATEMODE, 0, [](LONG, LONG) { return false; }},
  };
  for (const Case& c : cases) {
    TestBitmap bmp(16, 16, BMF_8BPP);
    std::vector<PathFigure> figures;
    for (const auto& f : c.figures) figures.push_back(PathFigure{f, FigureEnd::Closed});
    PathObject path(figures);
    BRUSHOBJ brush{5, nullptr, 0};
    ASSERT_TRUE(EngFillPath(bmp.so(), path.get(), nullptr, &brush, nullptr, R2_COPYPEN, c.rule));
    EXPECT_EQ(bmp.PixelsEqual(5).size(), c.count) << c.name;
    for (LONG y = 0; y < 16; ++y)
      for (LONG x = 0; x < 16; ++x)
        EXPECT_EQ(bmp.Get(x, y) == 5, c.inside(x, y)) << c.name << " at " << x << "," << y;
  }
}

}  // namespace
}  // namespace z9::render::test
