// Flat-panel expansion ratios and offsets.
#include <gtest/gtest.h>

#include "board/panel.h"

namespace z9::board {
namespace {

// Checks the scale ratios and centring offsets computed for a flat panel, from a table where each
// row holds a panel size, its mode and expansion codes, a desktop size and the expected result.
// The one parameterised test copies a row into a PanelConfig marked present, runs the calculation
// and compares all six numbers.
struct PanelCase {
  const char* name;
  ChipVariant variant;
  uint16_t pw, ph;
  uint32_t mode, h, v;
  uint32_t dw, dh;
  uint32_t hNum, hDen, vNum, vDen;
  int32_t xOff, yOff;
};

class PanelRatios : public ::testing::TestWithParam<PanelCase> {};

TEST_P(PanelRatios, RatiosAndOffsets) {
  const PanelCase c = GetParam();
  PanelConfig p;
  p.presence = PanelPresence::Present;
  p.width = c.pw;
  p.height = c.ph;
  p.mode = c.mode;
  p.hExpansion = c.h;
  p.vExpansion = c.v;
  const PanelScale s = ComputePanelScale(c.variant, p, c.dw, c.dh);
  EXPECT_EQ(s.hNum, c.hNum);
  EXPECT_EQ(s.hDen, c.hDen);
  EXPECT_EQ(s.vNum, c.vNum);
  EXPECT_EQ(s.vDen, c.vDen);
  EXPECT_EQ(s.xOffset, c.xOff);
  EXPECT_EQ(s.yOffset, c.yOff);
}

// Horizontal offsets are rounded down to a multiple of 8, vertical ones are not: 800 at 5:4 is
// 1000, leaving (1024 - 1000) / 2 = 12, which becomes 8, while 600 gives 750 and (768 - 750) / 2 =
// 9.
INSTANTIATE_TEST_SUITE_P(
    Cases, PanelRatios,
    ::testing::Values(
        PanelCase{"TwoToOneOn1280", ChipVariant::A, 1280, 1024, 2, 7, 8, 640, 480, 2, 1, 2, 1, 0, 32},
        PanelCase{"FiveToFourOn1024", ChipVariant::B, 1024, 768, 2, 4, 4, 800, 600, 5, 4, 5, 4, 8, 9},
        PanelCase{"CPanelMode3", ChipVariant::C, 1024, 768, 3, 4, 4, 800, 600, 1, 1, 1, 1, 0, 0},
        PanelCase{"CPanelMode1Centres", ChipVariant::C, 1024, 768, 1, 4, 4, 800, 600, 1, 1, 1, 1, 112, 84},
        PanelCase{"CMode2Expands", ChipVariant::C, 1024, 768, 2, 4, 4, 800, 600, 5, 4, 5, 4, 8, 9},
        PanelCase{"UnknownCodes640On1280", ChipVariant::A, 1280, 1024, 2, 1, 1, 640, 480, 2, 1, 1, 1, 0, 0},
        PanelCase{"NineToEightAndElevenToFive", ChipVariant::B, 1400, 1050, 2, 3, 11, 1024, 400, 9, 8, 11, 5, 120, 85}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace z9::board
