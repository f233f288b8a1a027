/*
 * Checks how a clip object classifies a region against a drawing operation and how its rectangles
 * are enumerated in batches through the DDI calls. The helpers build a region with many separate
 * rectangles, drain an enumeration into a vector, and compute the expected order independently by
 * sorting. CLIPOBJ_cEnumStart sets the scope, direction and limit, and repeated CLIPOBJ_bEnum
 * calls then continue from where the previous one stopped. The remaining tests cover buffers that
 * are too small, null or foreign objects, and an empty region.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "ddi/winddi.h"
#include "engine/clip.h"
#include "fixture.h"

namespace z9::eng {
namespace {

using ClipTest = test::EngineTest;

// A region of many rectangles in bands of different columns: cells of a
// 6 x 5 grid, present where (row * 3 + column) % 4 != 0.
Region ManyRects() {
  // Cells are 15 x 8 on a pitch of 20 x 10, so the gaps keep neighbours from merging into one
  // rectangle. Of the 30 cells, 8 are left out, which gives 22 rectangles; row 0, for instance,
  // lacks columns 0 and 4.
  std::vector<RECTL> cells;
  for (LONG row = 0; row < 5; ++row)
    for (LONG col = 0; col < 6; ++col)
      if ((row * 3 + col) % 4 != 0) cells.push_back(RECTL{col * 20, row * 10, col * 20 + 15, row * 10 + 8});
  return Region::FromRects(cells);
}

// The order of a direction, written as a sort of the rectangles.
std::vector<RECTL> Expected(std::vector<RECTL> rects, ULONG direction) {
  // The vertical direction decides first, and the horizontal one only orders rectangles with the
  // same top. This suffices because all cells of a row share their top.
  const bool up = direction == CD_RIGHTUP || direction == CD_LEFTUP;
  const bool left = direction == CD_LEFTDOWN || direction == CD_LEFTUP;
  std::sort(rects.begin(), rects.end(), [&](const RECTL& a, const RECTL& b) {
    if (a.top != b.top) return up ? a.top > b.top : a.top < b.top;
    return left ? a.left > b.left : a.left < b.left;
  });
  return rects;
}

struct Enumerated {
  std::vector<RECTL> rects;
  std::vector<ULONG> counts;  // c of every CLIPOBJ_bEnum call
};

// Enumerates with a buffer that holds `room` rectangles.
Enumerated Enumerate(CLIPOBJ* pco, ULONG room) {
  Enumerated e;
  // ENUMRECTS is a ULONG count followed by rectangles of four LONGs, so room for 3 takes 13
  // ULONGs, or 52 bytes.
  std::vector<ULONG> buffer(1 + 4 * room);
  BOOL more;
  do {
    more = CLIPOBJ_bEnum(pco, 4 + 16 * room, buffer.data());
    const auto* er = reinterpret_cast<const ENUMRECTS*>(buffer.data());
    e.counts.push_back(er->c);
    // The batch is taken before the return value is looked at, since the last call returns FALSE
    // and still delivers rectangles. The limit of 1000 calls ends the loop should the enumeration
    // never finish.
    for (ULONG i = 0; i < er->c; ++i) e.rects.push_back(er->arcl[i]);
  } while (more && e.counts.size() < 1000);
  return e;
}

bool SameRects(const std::vector<RECTL>& a, const std::vector<RECTL>& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), RectsEqual);
}

TEST_F(ClipTest, EveryDirectionAcrossBatches) {
  Region region = ManyRects();
  ASSERT_GT(region.size(), 15u);
  struct Case {
    ULONG direction;
    const char* name;
  } cases[] = {{CD_RIGHTDOWN, "right-down"}, {CD_LEFTDOWN, "left-down"}, {CD_RIGHTUP, "right-up"},
               {CD_LEFTUP, "left-up"}, {CD_ANY, "any"}};
  for (const Case& c : cases) {
    for (ULONG room : {1u, 3u, 7u, 50u}) {
      SCOPED_TRACE(testing::Message() << c.name << " room " << room);
      // A new clip object for every buffer size keeps the position of one enumeration out of the
      // next.
      ClipObject clip(region);
      EXPECT_EQ(clip.co.iDComplexity, DC_COMPLEX);
      EXPECT_EQ(clip.co.iFComplexity, FC_COMPLEX);
      EXPECT_EQ(CLIPOBJ_cEnumStart(clip.get(), TRUE, CT_RECTANGLES, c.direction, 100), region.size());
      Enumerated e = Enumerate(clip.get(), room);
      const ULONG order = c.direction == CD_ANY ? CD_RIGHTDOWN : c.direction;
      EXPECT_TRUE(SameRects(e.rects, Expected(region.rects(), order)));
      // Full batches until the last; TRUE exactly while rectangles remain.
      const size_t calls = (region.size() + room - 1) / room;
      // The number of calls is rounded up: 22 rectangles with room for 7 take 4 calls, returning
      // 7, 7, 7 and 1. An extra empty call at the end would fail here.
      ASSERT_EQ(e.counts.size(), calls);
      for (size_t k = 0; k + 1 < calls; ++k) EXPECT_EQ(e.counts[k], room);
      EXPECT_EQ(e.counts.back(), region.size() - (calls - 1) * room);
    }
  }
}

TEST_F(ClipTest, CountAgainstLimit) {
  Region region = ManyRects();
  ClipObject clip(region);
  const ULONG n = static_cast<ULONG>(region.size());
  // The limit is inclusive: a count equal to it is returned, and one above it gives all ones. A
  // limit of 0 is no exception, so it also gives all ones for a region that is not empty.
  EXPECT_EQ(CLIPOBJ_cEnumStart(clip.get(), TRUE, CT_RECTANGLES, CD_ANY, n), n);
  EXPECT_EQ(CLIPOBJ_cEnumStart(clip.get(), TRUE, CT_RECTANGLES, CD_ANY, n - 1), 0xFFFFFFFFu);
  EXPECT_EQ(CLIPOBJ_cEnumStart(clip.get(), TRUE, CT_RECTANGLES, CD_ANY, 0), 0xFFFFFFFFu);
  // The enumeration still works after a count above the limit.
  EXPECT_EQ(Enumerate(clip.get(), 50).rects.size(), n);
}

TEST_F(ClipTest, ComplexityFromTheOperation) {
  Region region = ManyRects();
  {
    // The cell in column 1 of row 0 is {20, 0, 35, 8} and covers the whole operation, so no
    // clipping is needed and the bounds are those of the operation.
    ClipObject inside(region, RECTL{21, 1, 30, 7});  // inside one cell
    EXPECT_EQ(inside.co.iDComplexity, DC_TRIVIAL);
    EXPECT_TRUE(RectsEqual(inside.co.rclBounds, RECTL{21, 1, 30, 7}));
  }
  {
    // Column 0 of row 0 is one of the missing cells, so only the part from x = 20 is visible. One
    // rectangle is left, but it does not cover the operation, hence DC_RECT.
    ClipObject one(region, RECTL{10, 0, 30, 5});  // meets one cell, not covered
    EXPECT_EQ(one.co.iDComplexity, DC_RECT);
    EXPECT_TRUE(RectsEqual(one.co.rclBounds, RECTL{20, 0, 30, 5}));
  }
  {
    // The operation spans columns 0 to 2 of rows 0 and 1. Row 0 lacks column 0 and row 1 lacks
    // column 1, which leaves four cells and so FC_RECT4.
    ClipObject many(region, RECTL{0, 0, 60, 20});
    EXPECT_EQ(many.co.iDComplexity, DC_COMPLEX);
    ASSERT_EQ(region.Intersect(RECTL{0, 0, 60, 20}).size(), 4u);
    EXPECT_EQ(many.co.iFComplexity, FC_RECT4);
    EXPECT_TRUE(RectsEqual(many.co.rclBounds, region.Intersect(RECTL{0, 0, 60, 20}).bounds()));
    // bAll FALSE: only the part that meets the operation, cut to the bounds.
    CLIPOBJ_cEnumStart(many.get(), FALSE, CT_RECTANGLES, CD_RIGHTDOWN, 0);
    std::vector<RECTL> part = Enumerate(many.get(), 50).rects;
    EXPECT_TRUE(SameRects(part, region.Intersect(RECTL{0, 0, 60, 20}).rects()));
    for (const RECTL& r : part) {
      EXPECT_GE(r.left, many.co.rclBounds.left);
      EXPECT_LE(r.bottom, many.co.rclBounds.bottom);
    }
    // bAll TRUE: the whole region.
    CLIPOBJ_cEnumStart(many.get(), TRUE, CT_RECTANGLES, CD_RIGHTDOWN, 0);
    EXPECT_TRUE(SameRects(Enumerate(many.get(), 50).rects, region.rects()));
  }
  {
    // Without an operation to compare with, a single rectangle counts as DC_RECT; only an explicit
    // Trivial object is DC_TRIVIAL.
    ClipObject single(Region(RECTL{3, 4, 50, 60}));
    EXPECT_EQ(single.co.iDComplexity, DC_RECT);
    EXPECT_TRUE(RectsEqual(single.co.rclBounds, RECTL{3, 4, 50, 60}));
    ClipObject trivial = ClipObject::Trivial(RECTL{0, 0, 8, 8});
    EXPECT_EQ(trivial.co.iDComplexity, DC_TRIVIAL);
    EXPECT_EQ(CLIPOBJ_cEnumStart(trivial.get(), FALSE, CT_RECTANGLES, CD_ANY, 10), 1u);
  }
}

TEST_F(ClipTest, DefaultEnumerationWithoutStart) {
  Region region = ManyRects();
  // A new clip object is ready to enumerate: without a start call it gives the whole region,
  // right-down.
  ClipObject clip(region);
  EXPECT_TRUE(SameRects(Enumerate(clip.get(), 4).rects, Expected(region.rects(), CD_RIGHTDOWN)));
}

TEST_F(ClipTest, SmallBuffersAreNeverOverrun) {
  ClipObject clip(ManyRects());
  CLIPOBJ_cEnumStart(clip.get(), TRUE, CT_RECTANGLES, CD_ANY, 0);
  BYTE buffer[64];
  // One rectangle needs 4 + 16 = 20 bytes. With 0 or 3 bytes not even the count fits, so nothing
  // may be written; with 4 or 19 the count is written as 0. FALSE comes back although rectangles
  // remain, so a caller's loop cannot spin on a buffer that is too small.
  for (ULONG cj : {0u, 3u, 4u, 19u}) {
    std::memset(buffer, 0xEE, sizeof(buffer));
    EXPECT_FALSE(CLIPOBJ_bEnum(clip.get(), cj, reinterpret_cast<ULONG*>(buffer))) << cj;
    for (ULONG i = cj; i < sizeof(buffer); ++i) ASSERT_EQ(buffer[i], 0xEE) << "cj " << cj << " byte " << i;
    if (cj >= 4) {
      ULONG c;
      std::memcpy(&c, buffer, 4);
      EXPECT_EQ(c, 0u);
    }
  }
  // 35 bytes hold one rectangle; the bytes past 20 stay untouched.
  std::memset(buffer, 0xEE, sizeof(buffer));
  // (35 - 4) / 16 rounds down to 1. The result is TRUE, which also shows that the short calls
  // above did not use up the enumeration.
  EXPECT_TRUE(CLIPOBJ_bEnum(clip.get(), 35, reinterpret_cast<ULONG*>(buffer)));
  EXPECT_EQ(reinterpret_cast<ENUMRECTS*>(buffer)->c, 1u);
  for (ULONG i = 20; i < sizeof(buffer); ++i) ASSERT_EQ(buffer[i], 0xEE) << i;
}

TEST_F(ClipTest, NullAndForeignObjects) {
  ULONG buffer[5];
  EXPECT_EQ(CLIPOBJ_cEnumStart(nullptr, TRUE, CT_RECTANGLES, CD_ANY, 0), 0u);
  EXPECT_FALSE(CLIPOBJ_bEnum(nullptr, sizeof(buffer), buffer));
  // A bare CLIPOBJ that does not belong to a ClipObject is refused and counted as an unknown
  // handle. The null arguments are refused without being counted, which is why the total below is
  // 1.
  CLIPOBJ foreign{};
  EXPECT_FALSE(CLIPOBJ_bEnum(&foreign, sizeof(buffer), buffer));
  ClipObject clip(Region(RECTL{0, 0, 4, 4}));
  EXPECT_FALSE(CLIPOBJ_bEnum(clip.get(), sizeof(buffer), nullptr));
  // Another enumeration type gives nothing.
  EXPECT_EQ(CLIPOBJ_cEnumStart(clip.get(), TRUE, 7, CD_ANY, 10), 0u);
  EXPECT_FALSE(CLIPOBJ_bEnum(clip.get(), sizeof(buffer), buffer));
  EXPECT_EQ(buffer[0], 0u);
  EXPECT_EQ(Misuse().unknownHandles, 1u);
  // TearDown expects no misuse, so the deliberate one has to be cleared here.
  ResetLedgerCounters();
}

TEST_F(ClipTest, EmptyRegionEnumeratesNothing) {
  ClipObject clip{Region()};
  EXPECT_EQ(clip.co.iDComplexity, DC_RECT);
  EXPECT_EQ(CLIPOBJ_cEnumStart(clip.get(), FALSE, CT_RECTANGLES, CD_ANY, 10), 0u);
  // The 99 shows that the call really writes a count of 0 and does not leave the buffer alone.
  ULONG buffer[5] = {99};
  EXPECT_FALSE(CLIPOBJ_bEnum(clip.get(), sizeof(buffer), buffer));
  EXPECT_EQ(buffer[0], 0u);
}

}  // namespace
}  // namespace z9::eng
