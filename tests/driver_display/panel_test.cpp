// Flat-panel ratios and offsets, the overlay window mapped onto the panel,
// and the display-end, centring and 1024 adjustments applied once and
// undone once.
#include "core/display_state.h"
#include "ddraw/overlay_registers.h"
#include "ddraw/overlay_shadow.h"
#include "ddraw/overlay_unit.h"
#include "ddraw/panel.h"
#include "display_fixture.h"

namespace z9test {
namespace {

class PanelTest : public DisplayFixture {
 protected:
  // PanelActionCompute takes the panel size and then the desktop size from here, four 16-bit
  // values in a row starting at byte 0x44 of the parameter block.
  void SetWindows(USHORT pw, USHORT ph, USHORT dw, USHORT dh) {
    USHORT sizes[4] = {pw, ph, dw, dh};
    std::memcpy(pdev->OverlayParameters + 0x44, sizes, sizeof(sizes));
  }
  // Changes the device's own copy, not the miniport's, and computes nothing: a test that needs the
  // ratios has to run PanelActionCompute afterwards.
  void Panel(ULONG width, ULONG height) {
    pdev->HardwareInfo[HwFlags] |= 0x2;
    pdev->HardwareInfo[HwPanelWidth] = width;
    pdev->HardwareInfo[HwPanelHeight] = height;
  }
};

TEST_F(PanelTest, RatiosAndOffsets) {
  // Ratios pack the numerator above the denominator, so 0x90008 is 9:8. Where the picture is
  // centred, the offset is half of what it leaves free. If it is larger than the panel, x keeps
  // just 16 bits: 1400 - 1536 halves to -68, which is masked to 0xFFB8, while y stays signed at
  // -51. On variant C the panel mode decides too: mode 1 centres without scaling, at 112 and 84,
  // and mode 3 gives 1:1 with no offset.
  struct Case {
    const char* name;
    ULONG chip;
    USHORT pw, ph, dw, dh;
    ULONG mode, horz, vert;
    ULONG h, v;
    LONG x, y;
  } cases[] = {
      {"640x480 on 1280x1024", ChipVariantA, 1280, 1024, 640, 480, 0, 7, 8, 0x20001, 0x20001, 0, 32},
      {"800x600 on 1024x768", ChipVariantA, 1024, 768, 800, 600, 0, 4, 4, 0x50004, 0x50004, 8, 9},
      {"variant C, panel mode 2", ChipVariantC, 1024, 768, 800, 600, 2, 4, 4, 0x50004, 0x50004, 8, 9},
      {"variant C, panel mode 3", ChipVariantC, 1024, 768, 800, 600, 3, 4, 4, 0x10001, 0x10001, 0, 0},
      {"variant C, panel mode 1", ChipVariantC, 1024, 768, 800, 600, 1, 4, 4, 0x10001, 0x10001, 112, 84},
      {"640 on 1280 without a code", ChipVariantB, 1280, 1024, 640, 480, 0, 0, 0, 0x20001, 0x10001, 0, 0},
      {"864 lines expand on variant A", ChipVariantA, 1280, 1024, 1152, 864, 0, 3, 4, 0x90008,
       0x50004, LONG(ULONG((1280 - 1296) / 2) & 0xFFF8), (1024 - 1080) / 2},
      {"864 lines are centred on variant C", ChipVariantC, 1280, 1024, 1152, 864, 2, 3, 4, 0x10001,
       0x10001, 64, 80},
      {"offsets cut to multiples of 8", ChipVariantA, 1400, 1050, 1024, 768, 0, 6, 7, 0x30002, 0x30002,
       LONG(ULONG((1400 - 1536) / 2) & 0xFFF8), (1050 - 1152) / 2},
      {"9:4", ChipVariantA, 1280, 1024, 560, 400, 0, 0, 9, 0x10001, 0x90004, 0, (1024 - 900) / 2},
      {"11:5 and 7:3", ChipVariantA, 1280, 1024, 640, 420, 0, 3, 11, 0x90008, 0xB0005,
       ((1280 - 720) / 2) & 0xFFF8, (1024 - 924) / 2},
      {"no panel", ChipVariantA, 800, 600, 800, 600, 0, 0, 0, 0x10001, 0x10001, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NE(Start(c.dw, c.dh, 16, c.chip), nullptr);
    pdev->HardwareInfo[HwPanelMode] = c.mode;
    pdev->HardwareInfo[HwPanelHorzCode] = c.horz;
    pdev->HardwareInfo[HwPanelVertCode] = c.vert;
    SetWindows(c.pw, c.ph, c.dw, c.dh);
    // Junk values, so that a field the computation leaves alone is caught even where the expected
    // result is 1:1 or 0.
    pdev->PanelScale = {0x12345, 0x6789, 5, 5};
    PanelScaling(pdev, PanelActionCompute);
    EXPECT_EQ(pdev->PanelScale.Horizontal, c.h);
    EXPECT_EQ(pdev->PanelScale.Vertical, c.v);
    EXPECT_EQ(pdev->PanelScale.OffsetX, c.x);
    EXPECT_EQ(pdev->PanelScale.OffsetY, c.y);
    // Each row needs a new device. gtest calls SetUp before the test body and TearDown after it,
    // so the loop ends with SetUp to leave something for the last TearDown.
    TearDown();
    SetUp();
  }
}

TEST_F(PanelTest, OtherActionsChangeNothing) {
  ASSERT_NE(Start(640, 480, 16), nullptr);
  pdev->PanelScale = {0x20001, 0x30002, 4, 6};
  regs.ClearLog();
  PanelScaling(pdev, 4);
  PanelScaling(pdev, 0);
  PanelScaling(pdev, PanelActionProgramWindow);  // the overlay unit is off
  EXPECT_EQ(pdev->PanelScale.Horizontal, 0x20001u);
  EXPECT_EQ(pdev->PanelScale.OffsetY, 6);
  EXPECT_TRUE(regs.writes.empty());
}

TEST_F(PanelTest, OverlayPositionIsMappedOntoThePanel) {
  ASSERT_NE(Start(640, 480, 16), nullptr);
  Panel(1280, 1024);
  pdev->HardwareInfo[HwPanelHorzCode] = 7;
  pdev->HardwareInfo[HwPanelVertCode] = 8;
  SetWindows(1280, 1024, 640, 480);
  PanelScaling(pdev, PanelActionCompute);
  ULONG* shadow = pdev->OverlayShadow;
  shadow[ShadowDestWidth] = 320;
  shadow[ShadowDestHeight] = 240;
  // At 2:1 the 480 lines fill 960 of 1024, which leaves an offset of 32; 100 therefore maps to 200
  // across and 232 down.
  ScalePanelPosition(pdev, 100, 100);
  EXPECT_EQ(shadow[ShadowPosX], 200u);
  EXPECT_EQ(shadow[ShadowPosY], 232u);
  EXPECT_EQ(shadow[ShadowScaledWidth], 640u);
  EXPECT_EQ(shadow[ShadowScaledHeight], 480u);

  // Re-placing the window programs it from the recorded request.
  shadow[ShadowRequestLeft] = 100;
  shadow[ShadowRequestTop] = 100;
  shadow[ShadowSourceWidth] = 320;
  shadow[ShadowSourceHeight] = 240;
  shadow[ShadowAddress] = 0x200040;
  pdev->StateFlags |= StateOverlayUnitOn;
  regs.ClearLog();
  PanelScaling(pdev, PanelActionProgramWindow);
  EXPECT_EQ(regs.Last32(RegOverlayWindowStart), int64_t(201 << 16 | 233));
  EXPECT_EQ(regs.Last32(RegOverlayWindowSize), int64_t(639 << 16 | 480));
  EXPECT_EQ(regs.Last32(RegOverlayHScale), 0x4000);
  EXPECT_EQ(regs.Last32(RegOverlayVScale), 0x4000);
  EXPECT_EQ(regs.Last32(RegOverlayAddress0), 0x200040);
}

TEST_F(PanelTest, WideningIsAppliedOnceAndRestoredOnce) {
  // The display end is spread over three registers: CR01 holds bits 0 to 7, bit 1 of CR5D is bit
  // 8, and bits 2 and 3 of CR5F are bits 9 and 10. The start values encode 0x3FF, so the addition
  // carries through all three: 0x401 leaves 0x01 in CR01, clears the CR5D bit and turns the CR5F
  // field from 01 to 10. With + 4 the sum is 0x403.
  struct Case {
    ULONG reserved;  // hardware-information dword 2
    ULONG flags;     // dword 4
    int cr01, cr5d, cr5f;
  } cases[] = {
      {0x0, 0x0, 0x01, 0x08, 0xF9},  // 0x3FF + 2 = 0x401
      {0xC, 0x4, 0x03, 0x08, 0xF9},  // reserved area: + 4; TV: CR35 = 0x30
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reserved);
    miniport.hardwareInfo[HwReservedArea] = c.reserved;
    miniport.hardwareInfo[HwFlags] = c.flags;
    ASSERT_NE(Start(640, 480, 16), nullptr);
    regs.cr[0x01] = 0xFF, regs.cr[0x5D] = 0x0A, regs.cr[0x5F] = 0xF5, regs.cr[0x11] = 0x80;
    regs.ClearLog();
    RestoreDisplayEnd(pdev);
    EXPECT_TRUE(regs.writes.empty()) << "nothing to restore";
    WidenDisplayEnd(pdev);
    EXPECT_EQ(regs.cr[0x01], c.cr01);
    EXPECT_EQ(regs.cr[0x5D], c.cr5d);
    EXPECT_EQ(regs.cr[0x5F], c.cr5f);
    // On VGA, bit 7 of CR11 write-protects CR00 to CR07, so it has to be cleared before CR01 is
    // written and put back afterwards.
    EXPECT_EQ(regs.cr[0x11], 0x80);
    EXPECT_EQ(regs.CrWrites(0x11).front(), 0x00) << "CR01 written unlocked";
    EXPECT_EQ(regs.cr[0x35], c.flags & 0x4 ? 0x30 : 0x00);
    size_t after = regs.writes.size();
    // The device has to remember that it is widened, or a second call would push the display end
    // out by another 2 or 4.
    WidenDisplayEnd(pdev);
    EXPECT_EQ(regs.writes.size(), after) << "second widening does nothing";
    RestoreDisplayEnd(pdev);
    EXPECT_EQ(regs.cr[0x01], 0xFF);
    EXPECT_EQ(regs.cr[0x5D], 0x0A);
    EXPECT_EQ(regs.cr[0x5F], 0xF5);
    after = regs.writes.size();
    RestoreDisplayEnd(pdev);
    EXPECT_EQ(regs.writes.size(), after) << "second restore does nothing";
    EXPECT_EQ(regs.unlockedAccesses, 0);
    TearDown();
    SetUp();
  }
}

TEST_F(PanelTest, CentringOnANarrowDesktopAndItsRemoval) {
  ASSERT_NE(Start(800, 600, 16), nullptr);
  Panel(1024, 768);
  regs.cr[0x90] = 0x01, regs.cr[0x65] = 0x02, regs.cr[0x5D] = 0x10, regs.cr[0x67] = 0x0C;
  regs.cr[0x01] = 0x63;
  pdev->StateFlags |= StateOverlayUnitOn;
  // Widening first, 0x63 + 2 = 0x65, gives the centring something to undo.
  WidenDisplayEnd(pdev);
  ASSERT_EQ(regs.cr[0x01], 0x65);
  regs.ClearLog();
  ApplyDisplayAdjustments(pdev);
  EXPECT_EQ(regs.cr[0x90], 0x49);
  EXPECT_EQ(regs.cr[0x67], 0x04);
  EXPECT_EQ(regs.cr[0x65], 0xC2);
  EXPECT_EQ(regs.cr[0x01], 0x63) << "the panel does not keep the widening";
  // Bit 1 belongs to the display end and is left out, so this checks that the other bits of 0x10
  // survive.
  EXPECT_EQ(regs.cr[0x5D] & ~0x02, 0x12 & ~0x02);
  EXPECT_EQ(regs.SrWrites(0x08), std::vector<int>{0x06});
  EXPECT_EQ(regs.Last32(RegPrimaryFormat), 0x2000000);
  EXPECT_EQ(regs.Last32(RegPrimaryWindowSize), int64_t(799 << 16 | 600)) << "the desktop's size";
  EXPECT_EQ(pdev->DisplayAdjust.CentringOn, 1u);
  size_t after = regs.writes.size();
  ApplyDisplayAdjustments(pdev);
  EXPECT_EQ(regs.writes.size(), after) << "centring is made once";

  RemovePanelCentring(pdev);
  EXPECT_EQ(regs.cr[0x90], 0x01);
  EXPECT_EQ(regs.cr[0x65], 0x02);
  EXPECT_EQ(regs.cr[0x67], 0x0C);
  // At 16 bpp the format word is 0x2000000 while centred and 5 << 24 once centring is removed.
  EXPECT_EQ(regs.Last32(RegPrimaryFormat), 5 << 24);
  EXPECT_EQ(regs.Last32(RegPrimaryWindowSize), int64_t(799 << 16 | 600));
  EXPECT_EQ(pdev->DisplayAdjust.CentringOn, 0u);
  after = regs.writes.size();
  RemovePanelCentring(pdev);
  EXPECT_EQ(regs.writes.size(), after);
  EXPECT_EQ(regs.unlockedAccesses, 0);
}

TEST_F(PanelTest, TheThousandTwentyFourAdjustment) {
  ASSERT_NE(Start(1024, 768, 8), nullptr);
  Panel(1024, 768);
  // The carry out of SR61 has to reach SR66, where it shows as bit 1 (0x81 becomes 0x83), and SR67
  // is not affected. Desktop and panel have the same size, which keeps centring out of this test.
  regs.sr[0x61] = 0xFE, regs.sr[0x66] = 0x81, regs.sr[0x67] = 0x70;  // 0xFE + 2 = 0x100
  pdev->StateFlags |= StateOverlayUnitOn;
  ApplyDisplayAdjustments(pdev);
  EXPECT_EQ(pdev->DisplayAdjust.CentringOn, 0u) << "the desktop fills the panel";
  EXPECT_EQ(regs.sr[0x61], 0x00);
  EXPECT_EQ(regs.sr[0x66], 0x83);
  EXPECT_EQ(regs.sr[0x67], 0x70);
  size_t after = regs.writes.size();
  ApplyDisplayAdjustments(pdev);
  EXPECT_EQ(regs.writes.size(), after);

  // With the unit kept on for the device's lifetime, switching off only
  // removes this adjustment.
  pdev->AttributeFlags |= AttrOverlayUnitAtEnable;
  OverlayUnitOff(pdev);
  EXPECT_EQ(regs.sr[0x61], 0xFE);
  EXPECT_EQ(regs.sr[0x66], 0x81);
  EXPECT_TRUE(pdev->StateFlags & StateOverlayUnitOn);
  EXPECT_EQ(regs.unlockedAccesses, 0);
}

TEST_F(PanelTest, OverlayUnitOnAFlatPanelCentresAndDropsTheWidening) {
  ASSERT_NE(Start(640, 480, 32), nullptr);
  Panel(1024, 768);
  regs.cr[0x01] = 0x4F, regs.cr[0x67] = 0x00;
  // Switching on applies the panel adjustments too, so the end state has centring and no widening,
  // with CR01 still at 0x4F. The 0x0C field of CR67 reads 0x04 while centred and returns to its
  // starting 0x00 when the unit goes off.
  OverlayUnitOn(pdev);
  EXPECT_EQ(regs.cr[0x01], 0x4F);
  EXPECT_EQ(pdev->DisplayAdjust.HdeWidened, 0u);
  EXPECT_EQ(pdev->DisplayAdjust.CentringOn, 1u);
  EXPECT_EQ(regs.cr[0x67] & 0x0C, 0x04);
  OverlayUnitOff(pdev);
  EXPECT_EQ(pdev->DisplayAdjust.CentringOn, 0u);
  EXPECT_EQ(regs.cr[0x67] & 0x0C, 0x00);
  EXPECT_EQ(regs.unlockedAccesses, 0);
}

}  // namespace
}  // namespace z9test
