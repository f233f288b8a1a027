/*
 * Checks region building and set operations against a brute-force pixel model. Seeded random
 * rectangles go through Region, and the result is judged twice: CheckBanded inspects the rectangle
 * list for its canonical form, and Coverage turns rectangles into a pixel grid that is compared
 * with one worked out directly. The last test pins edge behaviour with hand-picked rectangles. The
 * seeds are fixed, so a failing trial number can be reproduced.
 */
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "engine/region.h"
#include "fixture.h"

namespace z9::eng {
namespace {

using RegionTest = test::EngineTest;

constexpr LONG kGrid = 40;  // pixels checked: [-4, 36) squared

// The pixels a list of rectangles covers.
std::vector<bool> Coverage(const std::vector<RECTL>& rects) {
  std::vector<bool> on(kGrid * kGrid, false);
  // Pixel (x, y) lands at index (y + 4) * 40 + x + 4, so (-4, -4) is 0 and (35, 35) is 1599. The
  // loops clamp to the grid and take right and bottom as exclusive.
  for (const RECTL& r : rects)
    for (LONG y = std::max<LONG>(r.top, -4); y < std::min<LONG>(r.bottom, 36); ++y)
      for (LONG x = std::max<LONG>(r.left, -4); x < std::min<LONG>(r.right, 36); ++x) on[(y + 4) * kGrid + x + 4] = true;
  return on;
}

// The banding invariants: sorted, equal tops and bottoms within a band,
// disjoint and non-touching within a band, bands disjoint, touching bands
// with equal columns merged.
void CheckBanded(const Region& region) {
  const std::vector<RECTL>& r = region.rects();
  for (const RECTL& rc : r) ASSERT_FALSE(RectEmpty(rc));
  std::vector<std::vector<RECTL>> bands;
  for (size_t i = 0; i < r.size(); ++i) {
    if (i == 0 || r[i].top != r[i - 1].top) {
      bands.push_back({});
      // The previous rectangle can stand for its whole band, since the other branch holds a band
      // to one bottom.
      if (i > 0) {
        ASSERT_GE(r[i].top, r[i - 1].bottom) << "bands overlap";
      }
    } else {
      ASSERT_EQ(r[i].bottom, r[i - 1].bottom);
      ASSERT_GT(r[i].left, r[i - 1].right) << "rectangles of a band touch or overlap";
    }
    bands.back().push_back(r[i]);
  }
  for (size_t b = 1; b < bands.size(); ++b) {
    // Only touching bands with the same number of rectangles can have equal columns; a gap or a
    // different count rules out merging.
    if (bands[b][0].top != bands[b - 1][0].bottom || bands[b].size() != bands[b - 1].size()) continue;
    bool same = true;
    for (size_t k = 0; k < bands[b].size(); ++k)
      same &= bands[b][k].left == bands[b - 1][k].left && bands[b][k].right == bands[b - 1][k].right;
    ASSERT_FALSE(same) << "touching bands with equal columns are not merged";
  }
  RECTL bounds = region.bounds();
  if (r.empty()) {
    EXPECT_TRUE(RectsEqual(bounds, RECTL{0, 0, 0, 0}));
  }
}

std::vector<RECTL> RandomRects(std::mt19937& rng, int count) {
  // Stays inside the checked grid, so Coverage clips nothing away. Two equal coordinates give an
  // empty rectangle, which the region must drop.
  std::uniform_int_distribution<LONG> coord(-3, 34);
  std::vector<RECTL> rects;
  for (int i = 0; i < count; ++i) {
    LONG x0 = coord(rng), x1 = coord(rng), y0 = coord(rng), y1 = coord(rng);
    rects.push_back(RECTL{std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1)});
  }
  return rects;
}

TEST_F(RegionTest, FromRectsCoversTheUnionInCanonicalBands) {
  std::mt19937 rng(1234);
  for (int trial = 0; trial < 200; ++trial) {
    SCOPED_TRACE(trial);
    std::vector<RECTL> rects = RandomRects(rng, 1 + trial % 9);
    Region region = Region::FromRects(rects);
    CheckBanded(region);
    ASSERT_EQ(Coverage(region.rects()), Coverage(rects));
    // The same pixels in another order give the same rectangles.
    std::vector<RECTL> reversed(rects.rbegin(), rects.rend());
    EXPECT_TRUE(Region::FromRects(reversed) == region);
  }
}

TEST_F(RegionTest, SetOperationsMatchPixelSets) {
  std::mt19937 rng(99);
  for (int trial = 0; trial < 200; ++trial) {
    SCOPED_TRACE(trial);
    // The counts cycle with periods 6 and 5, so 200 trials meet all 30 pairings.
    Region a = Region::FromRects(RandomRects(rng, 1 + trial % 6));
    Region b = Region::FromRects(RandomRects(rng, 1 + trial % 5));
    std::vector<bool> ca = Coverage(a.rects()), cb = Coverage(b.rects());
    std::vector<bool> u(ca.size()), i(ca.size()), s(ca.size());
    for (size_t k = 0; k < ca.size(); ++k) {
      u[k] = ca[k] || cb[k];
      i[k] = ca[k] && cb[k];
      s[k] = ca[k] && !cb[k];
    }
    Region ru = a.Union(b), ri = a.Intersect(b), rs = a.Subtract(b);
    CheckBanded(ru);
    CheckBanded(ri);
    CheckBanded(rs);
    ASSERT_EQ(Coverage(ru.rects()), u);
    ASSERT_EQ(Coverage(ri.rects()), i);
    ASSERT_EQ(Coverage(rs.rects()), s);
  }
}

TEST_F(RegionTest, BoundsContainsCoversAndOffset) {
  RECTL list[] = {{0, 0, 10, 10}, {20, 5, 30, 15}};
  Region r = Region::FromRects(list);
  EXPECT_TRUE(RectsEqual(r.bounds(), RECTL{0, 0, 30, 15}));
  EXPECT_TRUE(r.Contains(0, 0));
  // Right edges are exclusive, so x = 10 is outside. (15, 7) is within the bounds but in the gap
  // between the rectangles, and the second Covers fails because it spans that gap.
  EXPECT_FALSE(r.Contains(10, 0));
  EXPECT_FALSE(r.Contains(15, 7));
  EXPECT_TRUE(r.Covers(RECTL{2, 2, 8, 8}));
  EXPECT_FALSE(r.Covers(RECTL{2, 2, 21, 8}));
  Region moved = r.Offset(5, -5);
  EXPECT_TRUE(RectsEqual(moved.bounds(), RECTL{5, -5, 35, 10}));
  EXPECT_TRUE(Region(RECTL{5, 5, 5, 9}).empty());
  EXPECT_TRUE(Region().Union(Region()).empty());
  // Rectangles that only share an edge give all zeros, not the zero-width {4, 0, 4, 4}.
  EXPECT_TRUE(RectsEqual(IntersectRects(RECTL{0, 0, 4, 4}, RECTL{4, 0, 8, 4}), RECTL{0, 0, 0, 0}));
  EXPECT_TRUE(RectsEqual(IntersectRects(RECTL{0, 0, 4, 4}, RECTL{2, 1, 8, 3}), RECTL{2, 1, 4, 3}));
}

}  // namespace
}  // namespace z9::eng
