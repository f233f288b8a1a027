// Re-placing a shown overlay through the flat panel's ratios: the window and
// the scale steps from the recorded request, in integer arithmetic.
#include "core/display_state.h"
#include "ddraw/overlay_registers.h"
#include "ddraw/overlay_shadow.h"
#include "ddraw/panel.h"
#include "display_fixture.h"

namespace z9test {
namespace {

class OverlayPanelTest : public DisplayFixture {};

TEST_F(OverlayPanelTest, ReplacingTheWindowScalesPositionSizeAndSteps) {
  ASSERT_NE(Start(800, 600, 16, ChipVariantB), nullptr);
  pdev->HardwareInfo[HwFlags] |= 0x2;  // flat panel active
  pdev->StateFlags |= StateOverlayUnitOn | StateOverlayShown;
  // The ratios are set by hand, so PanelActionCompute plays no part and only the placement is
  // tested. Each product is cut to an integer before the offset is added: 10 x 5/4 is 12, plus 8
  // gives 20.
  pdev->PanelScale = {0x50004, 0x50004, 8, 9};  // 800 x 600 on a 1024 x 768 panel
  ULONG* shadow = pdev->OverlayShadow;
  shadow[ShadowAddress] = 0x123400;
  shadow[ShadowSourceWidth] = 300;
  shadow[ShadowSourceHeight] = 200;
  shadow[ShadowDestWidth] = 333;
  shadow[ShadowDestHeight] = 222;
  shadow[ShadowRequestLeft] = 10;
  shadow[ShadowRequestTop] = 20;
  regs.writes.clear();
  PanelScaling(pdev, PanelActionProgramWindow);
  // 10 x 5/4 + 8 = 20, 20 x 5/4 + 9 = 34; 333 x 5/4 = 416, 222 x 5/4 = 277.
  EXPECT_EQ(regs.Last32(RegOverlayWindowStart), int64_t(21 << 16 | 35));
  EXPECT_EQ(regs.Last32(RegOverlayWindowSize), int64_t(415 << 16 | 277));
  // The divisor is the scaled, truncated size and not the requested 333 or 222: 9830400 / 416
  // gives 23630 and 6553600 / 277 gives 23659.
  EXPECT_EQ(regs.Last32(RegOverlayHScale), int64_t(300ull * 32768 / 416));
  EXPECT_EQ(regs.Last32(RegOverlayVScale), int64_t(200ull * 32768 / 277));
  EXPECT_EQ(regs.Last32(RegOverlayAddress0), int64_t(0x123400));
  // The shadow keeps the position without the 1 that goes into the window register, 20 against 21.
  EXPECT_EQ(shadow[ShadowPosX], 20u);
  EXPECT_EQ(shadow[ShadowPosY], 34u);
  // Without the overlay unit nothing is written.
  pdev->StateFlags &= ~StateOverlayUnitOn;
  regs.writes.clear();
  PanelScaling(pdev, PanelActionProgramWindow);
  EXPECT_TRUE(regs.writes.empty());
}

TEST_F(OverlayPanelTest, StepWordsAreExactTruncations) {
  ASSERT_NE(Start(640, 480, 16, ChipVariantC), nullptr);
  // 0x8000 is a 1:1 step, and a shown size of 0 gives that too instead of a division by zero.
  // Steps too large for their field lose their top bits: 63 / 2 is 0xFC000, which fits the 20
  // vertical bits but comes out as 0xC000 in the 16 horizontal ones.
  struct Case {
    ULONG source, shown, h, v;
  } cases[] = {{320, 640, 0x4000, 0x4000}, {256, 300, 27962, 27962}, {7, 7, 0x8000, 0x8000},
               {100, 0, 0x8000, 0x8000}, {1000, 30, (1000u * 32768 / 30) & 0xFFFF, (1000u * 32768 / 30) & 0xFFFFF},
               {63, 2, (63u * 32768 / 2) & 0xFFFF, 63u * 32768 / 2},
               {239, 482, 239u * 32768 / 482, 239u * 32768 / 482}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.source << "/" << c.shown);
    EXPECT_EQ(OverlayHScaleWord(c.source, c.shown), c.h);
    EXPECT_EQ(OverlayVScaleWord(pdev, c.source, c.shown), c.v) << "20 bits on ChipVariantC";
  }
}

}  // namespace
}  // namespace z9test
