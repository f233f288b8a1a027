/*
 * Checks how a path is handed out in buffers of limited size, along with its bounds and its curve
 * count. Figures are added to a PathObject, PATHOBJ_vEnumStart rewinds it, and PATHOBJ_bEnum
 * returns one buffer per call until it answers FALSE. The helpers copy each buffer when it
 * arrives, so tests can compare flags, points and the return value with a worked-out list.
 */
#include <gtest/gtest.h>

#include <vector>

#include "ddi/winddi.h"
#include "engine/path.h"
#include "fixture.h"

namespace z9::eng {
namespace {

using PathTest = test::EngineTest;

// One result of PATHOBJ_bEnum. The points are copied, so they do not depend on the path's memory
// during later calls.
struct Buffer {
  FLONG flags;
  std::vector<POINTFIX> points;
  BOOL more;
};

// Rewinds the path and collects its buffers. The call that returns FALSE still delivers the last
// buffer, so the result is stored before the loop tests it. The limit of 1000 ends the loop if the
// enumeration never finishes.
std::vector<Buffer> EnumerateAll(PATHOBJ* ppo) {
  std::vector<Buffer> out;
  PATHOBJ_vEnumStart(ppo);
  BOOL more;
  do {
    // Starts with junk values so that a field the call leaves unwritten shows up in the
    // comparison.
    PATHDATA pd{0xDEAD, 0xDEAD, nullptr};
    more = PATHOBJ_bEnum(ppo, &pd);
    out.push_back(Buffer{pd.flags, std::vector<POINTFIX>(pd.pptfx, pd.pptfx + pd.count), more});
  } while (more && out.size() < 1000);
  return out;
}

// Makes n distinct points, so a lost, repeated or swapped point is noticed. The x step of 16 is
// one whole pixel in the 28.4 fixed-point format.
std::vector<POINTFIX> Points(int n, LONG base) {
  std::vector<POINTFIX> p;
  for (int i = 0; i < n; ++i) p.push_back(POINTFIX{base + 16 * i, base + 3 * i});
  return p;
}

TEST_F(PathTest, BuffersFlagsAndCurves) {
  // An open figure of 7 points, a closed one of 5, a closed one of a single
  // point and an open one of 2, in buffers of at most 3 points.
  std::vector<POINTFIX> a = Points(7, 0), b = Points(5, 1000), c = Points(1, 5000), d = Points(2, 7000);
  PathObject path;
  path.AddFigure(a, FigureEnd::Open);
  path.AddFigure(b, FigureEnd::Closed);
  path.AddFigure(c, FigureEnd::Closed);
  path.AddFigure(d, FigureEnd::Open, FigureStyle::Continue);
  path.SetMaxPoints(3);
  // An open figure has one line fewer than points. A closed one has as many lines as points, since
  // the closing line counts, but a single point has none.
  EXPECT_EQ(path.po.cCurves, 6u + 5u + 0u + 1u);

  constexpr FLONG B = PD_BEGINSUBPATH | PD_RESETSTYLE, E = PD_ENDSUBPATH, C = PD_CLOSEFIGURE;
  // A buffer never holds points of two figures, so 7 points by 3 give 3, 3 and 1, and the next
  // figure starts a new buffer. Begin flags are on a figure's first buffer and end flags on its
  // last. The continued figure begins without PD_RESETSTYLE, so line styling runs on from the
  // figure before.
  struct Want {
    FLONG flags;
    const std::vector<POINTFIX>* figure;
    size_t first, count;
  } want[] = {
      {B, &a, 0, 3},         {0, &a, 3, 3},       {E, &a, 6, 1},
      {B, &b, 0, 3},         {E | C, &b, 3, 2},
      {B | E | C, &c, 0, 1},
      {PD_BEGINSUBPATH | E, &d, 0, 2},
  };
  std::vector<Buffer> got = EnumerateAll(path.get());
  ASSERT_EQ(got.size(), std::size(want));
  for (size_t k = 0; k < got.size(); ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(got[k].flags, want[k].flags);
    ASSERT_EQ(got[k].points.size(), want[k].count);
    for (size_t i = 0; i < want[k].count; ++i) {
      EXPECT_EQ(got[k].points[i].x, (*want[k].figure)[want[k].first + i].x);
      EXPECT_EQ(got[k].points[i].y, (*want[k].figure)[want[k].first + i].y);
    }
    EXPECT_EQ(got[k].more, k + 1 < got.size() ? TRUE : FALSE);
  }
  // After the end: count 0 and FALSE; a new start begins again.
  PATHDATA pd;
  EXPECT_FALSE(PATHOBJ_bEnum(path.get(), &pd));
  EXPECT_EQ(pd.count, 0u);
  EXPECT_EQ(EnumerateAll(path.get()).size(), std::size(want));
}

TEST_F(PathTest, BufferSizesAcrossBoundaries) {
  // A closed figure of n points in buffers of m: ceil(n / m) buffers, the
  // last with the end flags, and the points in order.
  for (int n : {1, 2, 5, 6, 7, 64}) {
    for (ULONG m : {1u, 2u, 3u, 6u, 128u}) {
      SCOPED_TRACE(testing::Message() << n << " points by " << m);
      PathObject path({PathFigure{Points(n, 32), FigureEnd::Closed}}, m);
      EXPECT_EQ(path.po.cCurves, n >= 2 ? ULONG(n) : 0u);
      std::vector<Buffer> got = EnumerateAll(path.get());
      // The division rounds up: 7 points by 3 give (7 + 2) / 3 = 3 buffers.
      ASSERT_EQ(got.size(), (n + m - 1) / m);
      std::vector<POINTFIX> all;
      for (size_t k = 0; k < got.size(); ++k) {
        // Both conditions hold when the figure fits in one buffer, which then carries the begin
        // and end flags together.
        FLONG want = 0;
        if (k == 0) want |= PD_BEGINSUBPATH | PD_RESETSTYLE;
        if (k + 1 == got.size()) want |= PD_ENDSUBPATH | PD_CLOSEFIGURE;
        EXPECT_EQ(got[k].flags, want) << k;
        all.insert(all.end(), got[k].points.begin(), got[k].points.end());
      }
      std::vector<POINTFIX> expect = Points(n, 32);
      ASSERT_EQ(all.size(), expect.size());
      for (size_t i = 0; i < all.size(); ++i) EXPECT_EQ(all[i].x, expect[i].x);
    }
  }
}

TEST_F(PathTest, ZeroPointBuffersMeanOnePoint) {
  PathObject path({PathFigure{Points(3, 0), FigureEnd::Open}}, 0);
  // A limit of 0 could never make progress, so it is raised to 1.
  EXPECT_EQ(path.maxPoints, 1u);
  EXPECT_EQ(EnumerateAll(path.get()).size(), 3u);
}

TEST_F(PathTest, EmptyPathIsOneEmptyBuffer) {
  PathObject path;
  path.AddFigure({}, FigureEnd::Closed);  // figures without points are dropped
  EXPECT_EQ(path.po.cCurves, 0u);
  std::vector<Buffer> got = EnumerateAll(path.get());
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].points.size(), 0u);
  EXPECT_EQ(got[0].flags, 0u);
  EXPECT_FALSE(got[0].more);
  // Filled with ones, so the zeros below prove that the call wrote the bounds of the empty path.
  RECTFX bounds{1, 1, 1, 1};
  PATHOBJ_vGetBounds(path.get(), &bounds);
  EXPECT_EQ(bounds.xLeft, 0);
  EXPECT_EQ(bounds.yBottom, 0);
}

TEST_F(PathTest, BoundsAndIntegerFlag) {
  // The extremes come from different points: the first is leftmost, the second is topmost and
  // rightmost, the third is lowest. The bounds therefore have to be taken for each coordinate
  // separately. In 28.4 format -40 is -2.5 pixels.
  std::vector<POINTFIX> p = {{-40, 16}, {160, -32}, {48, 320}};
  PathObject path;
  path.AddFigure(p, FigureEnd::Closed);
  RECTFX r;
  PATHOBJ_vGetBounds(path.get(), &r);
  EXPECT_EQ(r.xLeft, -40);
  EXPECT_EQ(r.yTop, -32);
  EXPECT_EQ(r.xRight, 160);
  EXPECT_EQ(r.yBottom, 320);
  EXPECT_EQ(path.po.fl & PO_ALL_INTEGERS, 0u);  // -40 is not a whole pixel
  PathObject whole;
  std::vector<POINTFIX> q = {FixPoint(1, 2), FixPoint(-3, 4)};
  whole.AddFigure(q, FigureEnd::Open);
  EXPECT_EQ(whole.po.fl & PO_ALL_INTEGERS, FLONG{PO_ALL_INTEGERS});
}

TEST_F(PathTest, BadArguments) {
  // The count starts at 1, so the zero below shows that even a refused call resets it for a caller
  // that ignores the return value.
  PATHDATA pd{1, 1, nullptr};
  EXPECT_FALSE(PATHOBJ_bEnum(nullptr, &pd));
  EXPECT_EQ(pd.count, 0u);
  PathObject path;
  EXPECT_FALSE(PATHOBJ_bEnum(path.get(), nullptr));
  PATHOBJ_vEnumStart(nullptr);
  PATHOBJ_vGetBounds(path.get(), nullptr);
  // A bare PATHOBJ that is not part of a PathObject must be recognised and refused. It alone is
  // counted as misuse; the null arguments above are not.
  PATHOBJ foreign{};
  EXPECT_FALSE(PATHOBJ_bEnum(&foreign, &pd));
  EXPECT_EQ(Misuse().unknownHandles, 1u);
  ResetLedgerCounters();
}

}  // namespace
}  // namespace z9::eng
