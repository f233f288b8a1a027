// Path fills word for word: single rectangles, refusals, the rectangle
// lists of the general converter, and edge storage sized from the path.
#include <gtest/gtest.h>

#include "command_fixture.h"
#include "core/entry_points.h"
#include "engine/ledger.h"
#include "engine/path.h"
#include "lines/fill.h"

namespace z9test {
namespace {

using Words = std::vector<ULONG>;
using z9::eng::FigureEnd;
using z9::eng::PathFigure;
using z9::eng::PathObject;

// Sends paths through DrvFillPath and FillPathGeneral and compares the command words that reach
// the buffer. Coordinates are 28.4 fixed point, so 16 units are one pixel, and a mix carries the
// foreground operation in its low byte and the background one in the next. Recorded writes pile up
// until Forget is called, so tests either clear them between cases or check once for several
// calls.
constexpr MIX kCopyPen = R2_COPYPEN | R2_COPYPEN << 8;

class FillWords : public CommandWords {
 protected:
  BRUSHOBJ solid{kColour, nullptr, 0};
  POINTL org{0, 0};
  BOOL Fill(SURFOBJ* so, PathObject& path, MIX mix = kCopyPen, FLONG options = FP_ALTERNATEMODE,
            CLIPOBJ* pco = nullptr) {
    return DrvFillPath(so, path.get(), pco, &solid, &org, mix, options);
  }
};

PathObject Closed(std::vector<POINTFIX> points) {
  return PathObject({PathFigure{std::move(points), FigureEnd::Closed}});
}

TEST_F(FillWords, SquaresFillOneRectangle) {
  struct Case {
    const char* what;
    std::vector<POINTFIX> points;
    SURFOBJ* target;
    // The last two words are y and x, then height and width, high half first. Edges at 16 and 176
    // are pixels 1 and 11, giving 0x00010001 and 0x000A000A. Edges at 24 and 184 lie at 1.5 and
    // 11.5 and round up to 2 and 12, so the size stays 10. A bitmap target adds 0x0C00 to the
    // header and puts base and descriptor before the colour.
    Words words;
  } cases[] = {
      {"whole pixels", {{16, 16}, {176, 16}, {176, 176}, {16, 176}}, &screen,
       {0x4BCC8000, kColour, 0x00010001, 0x000A000A}},
      {"half pixels", {{24, 24}, {184, 24}, {184, 184}, {24, 184}}, &screen,
       {0x4BCC8000, kColour, 0x00020002, 0x000A000A}},
      {"on a device bitmap", {{16, 16}, {176, 16}, {176, 176}, {16, 176}}, &bitmap,
       {0x4BCC8C00, kBitmapBase, kBitmapDescriptor, kColour, 0x00010001, 0x000A000A}},
  };
  for (auto& c : cases) {
    Forget();
    PathObject path = Closed(c.points);
    ASSERT_TRUE(Fill(c.target, path)) << c.what;
    EXPECT_EQ(Batches(), (std::vector<Words>{c.words})) << c.what;
  }
}

TEST_F(FillWords, RefusedAndEmptyFills) {
  PathObject square = Closed({{16, 16}, {176, 16}, {176, 176}, {16, 176}});
  EXPECT_FALSE(Fill(&screen, square, R2_WHITE | R2_WHITE << 8));
  // Foreground and background mixes that differ are refused.
  EXPECT_FALSE(Fill(&screen, square, R2_COPYPEN | R2_NOP << 8));
  CLIPOBJ complex{};
  complex.iDComplexity = DC_COMPLEX;
  EXPECT_FALSE(Fill(&screen, square, kCopyPen, FP_ALTERNATEMODE, &complex));
  // Figures without area return TRUE with nothing sent: the fill counts as done, whereas FALSE
  // would leave it to the engine.
  PathObject line = Closed({{16, 16}, {176, 40}});
  EXPECT_TRUE(Fill(&screen, line));
  PathObject flat = Closed({{16, 16}, {176, 16}, {176, 16}, {16, 16}});
  EXPECT_TRUE(Fill(&screen, flat));
  // One check covers all five calls, since nothing was cleared in between.
  EXPECT_TRUE(Sent().empty());
}

struct FillCall {
  std::vector<RECTL> rects;
};
// The fill callback is a plain function with no context argument, so its record has to be static
// and each user must clear it first.
std::vector<FillCall>& FillCalls() {
  static std::vector<FillCall> calls;
  return calls;
}
BOOL RecordFill(PDEV* pdev, void* brush, const RECTL* rects, ULONG count, ULONG rop,
                ULONG colour) {
  FillCalls().push_back(FillCall{std::vector<RECTL>(rects, rects + count)});
  // Passing the call on keeps the real commands flowing, so the test can check both the lists and
  // the words.
  return FillRectsNoColor(pdev, brush, rects, count, rop, colour);
}

TEST_F(FillWords, GeneralFillHandsRectanglesOnInListsOfFifty) {
  // 120 rows of one span each, R2_NOT.
  PathObject path = Closed({{0, 0}, {1600, 0}, {1760, 1920}, {80, 1920}});
  // FillPathGeneral takes the first enumerated record and the more flag from its caller, so
  // enumeration must be started here.
  PATHOBJ_vEnumStart(path.get());
  PATHDATA pd;
  BOOL more = PATHOBJ_bEnum(path.get(), &pd);
  FillClip clip{nullptr, -0x7FFFFFF, 0x7FFFFFF};
  FillCalls().clear();
  pdev->DstBase = 0;
  ASSERT_TRUE(FillPathGeneral(pdev, path.get(), pd, more, clip, false, RecordFill, nullptr, 0x55,
                              0xFFFFFFFF));
  ASSERT_EQ(FillCalls().size(), 3u);
  EXPECT_EQ(FillCalls()[0].rects.size(), 50u);
  EXPECT_EQ(FillCalls()[1].rects.size(), 50u);
  EXPECT_EQ(FillCalls()[2].rects.size(), 20u);
  std::vector<Words> batches = Batches();
  ASSERT_EQ(batches.size(), 120u);
  for (size_t i = 0; i < batches.size(); ++i) {
    ASSERT_EQ(batches[i].size(), 3u);
    EXPECT_EQ(batches[i][0], 0x4B550000u);
    // The high half of the position word is y. Equality with the batch index proves that rows
    // arrive in order, with none lost where one list ends and the next begins.
    EXPECT_EQ(batches[i][1] >> 16, i);
  }
}

// A figure of n points around a circle with a notch, so that it is not
// y-monotone and takes the general converter.
std::vector<POINTFIX> Notched(int n) {
  std::vector<POINTFIX> pts;
  for (int i = 0; i < n; ++i) {
    LONG x = 1600 + LONG(i * 1000 / n);
    // Odd points sit at y 50 pixels and even ones at 100 or more, so the outline turns at nearly
    // every point. The closing point below makes n + 1 in all, hence 184 curves for n = 183.
    LONG y = (i % 2) ? 800 : 1600 + LONG(i * 37 % 400);
    pts.push_back(POINTFIX{x, y});
  }
  pts.push_back(POINTFIX{1600, 3200});
  return pts;
}

TEST_F(FillWords, EdgeStorageComesFromThePathWhateverTheCurveCount) {
  struct Case {
    const char* what;
    int points;
    LONG claimed;  // cCurves as the engine reports it; 0 leaves it
    // Up to 184 curves fit the scratch area. The last two cases really have 301: a claim of 20
    // costs one allocation, while a claim of 200 is already past the limit and costs two.
    ULONG allocations;
  } cases[] = {
      {"184 curves in the scratch area", 183, 0, 0},
      {"185 curves allocated", 184, 0, 1},
      {"too few claimed for the scratch area", 300, 20, 1},
      {"too few claimed for an allocation", 300, 200, 2},
  };
  for (const Case& c : cases) {
    PathObject truthful = Closed(Notched(c.points));
    ASSERT_TRUE(Fill(&screen, truthful)) << c.what;
    Words expected = Sent();
    Forget();
    PathObject lying = Closed(Notched(c.points));
    if (c.claimed) lying.get()->cCurves = ULONG(c.claimed);
    // The counter is cumulative and the truthful fill may have allocated too, so only the
    // difference across the second fill counts.
    ULONG before = z9::eng::AllocationAttempts();
    ASSERT_TRUE(Fill(&screen, lying)) << c.what;
    EXPECT_EQ(z9::eng::AllocationAttempts() - before, c.allocations) << c.what;
    EXPECT_EQ(Sent(), expected) << c.what;
    // Without this, two fills that both sent nothing would compare as equal.
    EXPECT_FALSE(expected.empty()) << c.what;
    Forget();
  }
  // A failed allocation hands the path to the engine.
  PathObject big = Closed(Notched(200));
  // 201 curves exceed the scratch area, so this fill has to allocate and meets the failure.
  z9::eng::FailNthAllocation(1);
  EXPECT_FALSE(Fill(&screen, big));
  z9::eng::ClearAllocationFailures();
}

}  // namespace
}  // namespace z9test
