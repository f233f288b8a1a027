// The picture check: first differing pixel, counts, and the PNGs.
#include <gtest/gtest.h>

#include "engine/frontend/picture.h"

namespace z9::frontend::test {
namespace {

TEST(Picture, FirstDifferenceAndCount) {
  z9::Image a(5, 4, 0x102030), b(5, 4, 0x102030);
  EXPECT_EQ(ComparePictures(a, b).mismatched, 0u);
  b.at(3, 1) = 0x102031;
  b.at(0, 2) = 0;
  b.at(4, 3) = 0xFFFFFF;
  // The search goes row by row: (3, 1) comes before (0, 2) although its x is larger.
  Comparison c = ComparePictures(a, b);
  EXPECT_EQ(c.mismatched, 3u);
  EXPECT_EQ(c.x, 3);
  EXPECT_EQ(c.y, 1);
  EXPECT_EQ(c.expected, 0x102030u);
  EXPECT_EQ(c.actual, 0x102031u);
  z9::Image other(4, 4, 0x102030);
  Comparison d = ComparePictures(a, other);
  EXPECT_TRUE(d.sizesDiffer);
  // When the sizes differ, the whole 5 x 4 picture counts as mismatched.
  EXPECT_EQ(d.mismatched, 20u);
}

TEST(Picture, DacWidth) {
  z9::Image a(2, 1, 0xFF3366);
  CutToDacWidth(&a, 8);
  EXPECT_EQ(a.at(0, 0), 0xFF3366u);
  // Six bits keep the top of each channel: 0xFF, 0x33 and 0x66 lose their low two bits and become
  // 0xFC, 0x30 and 0x64.
  CutToDacWidth(&a, 6);
  EXPECT_EQ(a.at(1, 0), 0xFC3064u);
}

TEST(Picture, DifferencePngsAreWritten) {
  z9::Image a(6, 3, 0x808080), b(6, 3, 0x808080);
  b.at(2, 2) = 0x000000;
  z9::Image diff = DifferencePicture(a, b);
  // Magenta marks a differing pixel; an equal one gets another colour.
  EXPECT_EQ(diff.at(2, 2), 0xFF00FFu);
  EXPECT_NE(diff.at(0, 0), 0xFF00FFu);
  std::string prefix = ::testing::TempDir() + "picture-test", error;
  ASSERT_TRUE(WriteComparisonPngs(prefix, a, b, &error)) << error;
  z9::Image back;
  ASSERT_TRUE(z9::ReadPng(prefix + "-diff.png", &back, &error)) << error;
  EXPECT_EQ(back.at(2, 2), 0xFF00FFu);
  // The -actual picture holds the second argument, whose pixel here is black.
  ASSERT_TRUE(z9::ReadPng(prefix + "-actual.png", &back, &error)) << error;
  EXPECT_EQ(back.at(2, 2), 0u);
}

}  // namespace
}  // namespace z9::frontend::test
