// DirectDraw hardware state: the refresh measurement, the clock readings
// and the overlay-bandwidth exchange at enable, and switching the overlay
// unit on and off.
#include "core/display_state.h"
#include "ddraw/clocks.h"
#include "ddraw/overlay_registers.h"
#include "ddraw/overlay_request.h"
#include "ddraw/overlay_unit.h"
#include "ddraw/refresh.h"
#include "display_fixture.h"

namespace z9test {
namespace {

// Checks the DirectDraw hardware code against a fake register file: the measured refresh rate, the
// clock arithmetic, the overlay requests sent to the miniport, and the overlay unit's switching. A
// test calls Start, seeds registers or answers, runs one driver function, and then reads the PDEV,
// the final register values or the write log. Most also require that no register was touched
// without RegisterLock. Tests that loop over modes call TearDown and SetUp themselves, because
// each Start creates a new PDEV and lock.
class DirectDrawStateTest : public DisplayFixture {
 protected:
  OverlayRequestRecord Request(size_t i) const {
    auto sent = miniport.SentWith(Z9_IOCTL_OVERLAY_REQUEST);
    OverlayRequestRecord r = {};
    // A missing request or one of the wrong size leaves the record zeroed, so it shows up as
    // mismatched fields instead of a read past the list.
    if (i < sent.size() && sent[i].in.size() == sizeof(r)) std::memcpy(&r, sent[i].in.data(), sizeof(r));
    return r;
  }
  // The index of the first write of a CRTC register with a value, or -1.
  long CrWriteAt(int index, int value) const {
    for (size_t i = 0; i < regs.writes.size(); ++i) {
      const auto& w = regs.writes[i];
      // One form of the write: a 16-bit access with the index in the low byte and the value in the
      // high byte, so 0x1C67 puts 0x1C into CR67.
      if (w.offset == 0x83D4 && w.size == 2 && int(w.value & 0xFF) == index && int(w.value >> 8) == value)
        return long(i);
      // The other form: the index byte, then the value through the data port. The index must be
      // the entry directly before, and the position returned is that of the data write, when the
      // register changes.
      if (w.offset == 0x83D5 && i > 0 && regs.writes[i - 1].offset == 0x83D4 &&
          int(regs.writes[i - 1].value) == index && int(w.value) == value)
        return long(i);
    }
    return -1;
  }
};

TEST_F(DirectDrawStateTest, MeasuredRateEqualsTheModesRate) {
  struct Case {
    ULONG chip;
    uint32_t hz;
    uint8_t cr42;
    uint64_t startClock;
    ULONG expected;
  } cases[] = {
      {ChipVariantA, 60, 0x00, 0, 60},   {ChipVariantB, 75, 0x00, 975, 75},
      {ChipVariantC, 85, 0x00, 500, 85}, {ChipVariantA, 72, 0x20, 10, 36},
      {ChipVariantC, 75, 0x25, 999, 37},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.hz << " Hz, CR42 " << int(c.cr42));
    ASSERT_NE(Start(640, 480, 16, c.chip), nullptr);
    regs.cr[0x42] = c.cr42;
    regs.clock = c.startClock;
    regs.DriveCounter(c.hz);
    // Non-zero values, so that the measurement's reset of both flip fields is visible.
    pdev->FlipPending = 1;
    pdev->FlipTime = 99;
    MeasureRefreshRate(pdev);
    // Bit 5 of CR42 halves the reported rate, and the division truncates: 75 Hz becomes 37.
    EXPECT_EQ(pdev->RefreshRate, c.expected);
    EXPECT_EQ(pdev->RefreshPeriod, LONGLONG(regs.framePeriod * regs.counterScale));
    EXPECT_EQ(pdev->FlipPending, 0u);
    EXPECT_EQ(pdev->FlipTime, 0);
    EXPECT_EQ(regs.unlockedAccesses, 0);
    // Gives back this round's PDEV and mapping. The regs member itself lives on, so CR42 and the
    // clock are set again in each round.
    TearDown();
    SetUp();
  }
}

TEST_F(DirectDrawStateTest, ClockReadings) {
  // (N + 2) x 14318 / ((M + 2) x 2^R x 100), in tenths of a megahertz.
  EXPECT_EQ(MemoryClockTenths(0x01, 0x1A), 1336u);  // 28 x 14318 / 300
  EXPECT_EQ(ClockMHz(1336), 133u);
  EXPECT_EQ(MemoryClockTenths(0x01, 0x1D), 1479u);  // .9 rounds up
  EXPECT_EQ(ClockMHz(1479), 148u);
  // The step up lies between .6 and .7: 143.7 gives 144, but 143.6 stays at 143, where ordinary
  // rounding would give 144.
  EXPECT_EQ(ClockMHz(1437), 144u);
  EXPECT_EQ(ClockMHz(1436), 143u);
  EXPECT_EQ(MemoryClockTenths(0x21, 0x50), 1956u);  // R = 1: 82 x 14318 / 600
  // SR12 R = 1, M = 2; SR13 N = 96: 98 x 14318 / (2 x 4 x 100).
  EXPECT_EQ(PixelClockTenths(0x42, 0x60, 0x00), 1753u);
  // SR29 adds R bit 2, M bit 6 and N bit 8: R 5, M 66, N 352.
  EXPECT_EQ(PixelClockTenths(0x42, 0x60, 0x1C), 354u * 14318 / (32 * 68 * 100));
}

TEST_F(DirectDrawStateTest, EnableExchangesOverlayParametersWithTheMiniport) {
  ASSERT_NE(Start(1024, 768, 16, ChipVariantA, 0x2020), nullptr);
  regs.sr[0x10] = 0x01, regs.sr[0x11] = 0x1D;              // memory clock 148 MHz
  regs.sr[0x12] = 0x42, regs.sr[0x13] = 0x60, regs.sr[0x29] = 0;  // pixel clock 175 MHz
  // Read as one number with CR2D as the high byte: device id 0x1234.
  regs.cr[0x2D] = 0x12, regs.cr[0x2E] = 0x34;
  regs.cr[0x02] = 0x50, regs.cr[0x03] = 0x12, regs.cr[0x05] = 0x80, regs.cr[0x5D] = 0x08,
  regs.cr[0x85] = 0x03;
  regs.DriveCounter(70);
  ULONG fifo = 0x00AB0123;
  // Offset 0x4C of the answer is where the driver finds the FIFO value it keeps in the PDEV.
  std::memcpy(miniport.overlayAnswer.data() + 0x4C, &fifo, 4);
  miniport.overlayAnswer[0x44] = 0x00, miniport.overlayAnswer[0x45] = 0x04;  // panel width echo

  ASSERT_TRUE(InitDirectDrawHardware(pdev));
  EXPECT_TRUE(pdev->StateFlags & StateDirectDraw);
  EXPECT_EQ(pdev->RefreshRate, 70u);
  ASSERT_EQ(miniport.SentWith(Z9_IOCTL_OVERLAY_REQUEST).size(), 3u);
  // The three commands build on one record: command 0 describes the board, 1 adds the display
  // mode, 2 adds the overlay. Later requests therefore still carry the earlier fields.
  OverlayRequestRecord r0 = Request(0), r1 = Request(1), r2 = Request(2);
  EXPECT_EQ(r0.Command, 0);
  EXPECT_EQ(r0.DeviceId, 0x1234);
  EXPECT_EQ(r0.MemoryClock, 148);
  EXPECT_EQ(r0.Word10, 1);
  EXPECT_EQ(r0.Word12, 1);
  EXPECT_EQ(r1.Command, 1);
  EXPECT_EQ(r1.BitsPerPixel, 16);
  EXPECT_EQ(r1.PixelClock, 175);
  // Blank start 0x50, end 0x12 + 0x40 + 0x40, skew 3: (0x42 - 3) x 8 - 48.
  EXPECT_EQ(r1.BlankLength, 456);
  EXPECT_EQ(r1.HalfRate, 0);
  EXPECT_EQ(r1.ScreenWidth, 1024);
  EXPECT_EQ(r1.ScreenHeight, 768);
  EXPECT_EQ(r1.RefreshRate, 70);
  EXPECT_EQ(r1.DeviceId, 0x1234) << "kept from command 0";
  EXPECT_EQ(r2.Command, 2);
  EXPECT_EQ(r2.BitsPerPixel, 16);
  EXPECT_EQ(r2.Word08, 2);
  // Source and destination are both 720 x 240, so the request describes an overlay without
  // scaling.
  EXPECT_EQ(r2.SourceWidth, 720);
  EXPECT_EQ(r2.SourceWidth2, 720);
  EXPECT_EQ(r2.DestWidth, 720);
  EXPECT_EQ(r2.SourceHeight, 240);
  EXPECT_EQ(r2.SourceHeight2, 240);
  EXPECT_EQ(r2.DestHeight, 240);
  EXPECT_EQ(r2.ScreenWidth, 1024) << "kept from command 1";
  EXPECT_EQ(r2.PixelClock, 175) << "kept from command 1";
  EXPECT_EQ(pdev->OverlayFifoValue, fifo);
  EXPECT_EQ(pdev->OverlayRestoreValue[0], -1);
  EXPECT_EQ(pdev->OverlayParameters[0x45], 0x04) << "the answer is kept";
  EXPECT_EQ(regs.unlockedAccesses, 0);
}

TEST_F(DirectDrawStateTest, FailedExchangeKeepsTheFifoValue) {
  ASSERT_NE(Start(1024, 768, 16, ChipVariantA, 0x2020), nullptr);
  regs.DriveCounter(60);
  // Recognisable values, to show that a failed exchange writes neither field. The initialisation
  // still succeeds, since the exchange is not essential to it.
  pdev->OverlayFifoValue = 77;
  pdev->OverlayRestoreValue[0] = 5;
  miniport.failures[Z9_IOCTL_OVERLAY_REQUEST] = 1;
  ASSERT_TRUE(InitDirectDrawHardware(pdev));
  EXPECT_EQ(miniport.SentWith(Z9_IOCTL_OVERLAY_REQUEST).size(), 1u) << "command 0 failed: no more";
  EXPECT_EQ(pdev->OverlayFifoValue, 77u);
  EXPECT_EQ(pdev->OverlayRestoreValue[0], 5);

  // Without an overlay nothing is asked.
  miniport.sent.clear();
  pdev->AttributeFlags &= ~AttrOverlay;
  ASSERT_TRUE(InitDirectDrawHardware(pdev));
  EXPECT_TRUE(miniport.SentWith(Z9_IOCTL_OVERLAY_REQUEST).empty());
}

TEST_F(DirectDrawStateTest, AShortAnswerReplacesOnlyTheBytesItHolds) {
  ASSERT_NE(Start(1024, 768, 16, ChipVariantA, 0x2020), nullptr);
  regs.DriveCounter(60);
  std::memset(pdev->OverlayParameters, 0x5A, sizeof(pdev->OverlayParameters));
  std::memset(miniport.overlayAnswer.data(), 0x11, miniport.overlayAnswer.size());
  // The answer ends after byte 0x3F, so that byte must change to 0x11 while those from 0x40 on
  // keep 0x5A.
  miniport.overlayAnswerBytes = 0x40;
  ASSERT_TRUE(InitDirectDrawHardware(pdev));
  EXPECT_EQ(pdev->OverlayParameters[0x3F], 0x11);
  // Past the answer: the bytes kept, except the display-window sizes that the
  // reset of the display window writes.
  for (ULONG i = 0x40; i < sizeof(pdev->OverlayParameters); ++i) {
    // Skips the eight bytes 0x44 to 0x4B, which hold the display-window sizes.
    if (i < 0x44 || i >= 0x4C) {
      EXPECT_EQ(pdev->OverlayParameters[i], 0x5A) << i;
    }
  }
}

TEST_F(DirectDrawStateTest, OverlayUnitOnProgramsTheUnitAtTheStartOfRetrace) {
  ASSERT_NE(Start(640, 350, 16), nullptr);
  pdev->TiledPrimary = 0;
  pdev->ScreenStride = 1280;
  regs.cr[0x67] = 0x10;
  regs.cr[0x01] = 0x4F;
  pdev->OverlayFifoValue = 0x55;
  regs.clock = 0;
  regs.ClearLog();
  OverlayUnitOn(pdev);
  long at = CrWriteAt(0x67, 0x1C);
  ASSERT_GE(at, 0);
  // CR67 must change during vertical retrace, so that the picture does not switch in the middle of
  // a frame.
  EXPECT_TRUE(regs.retraceAtWrite[size_t(at)]);
  EXPECT_EQ(regs.cr[0x38], 0x48);
  EXPECT_EQ(regs.cr[0x39], 0xA0);
  EXPECT_TRUE(regs.cr[0x69] & 0x80);
  EXPECT_EQ(regs.Last32(RegPrimaryWindowStart), 0x10001);
  // Width less one in the upper half, the line count in the lower.
  EXPECT_EQ(regs.Last32(RegPrimaryWindowSize), int64_t(639 << 16 | 700)) << "350 lines are doubled";
  // The screen's bytes in units of eight: 2 x 640 x 700 / 8 = 112000.
  EXPECT_EQ(regs.Last32(RegScreenSize8), int64_t(2 * 640 * 700 / 8));
  EXPECT_EQ(regs.Last32(RegPrimaryStride), int64_t((1280 & 0x1FFF) | ((1280u << 17) & 0x3FFFE000)));
  EXPECT_EQ(regs.Last32(RegBlendMode), 0x1000000);
  EXPECT_EQ(regs.Last32(RegOverlayWindowStart), 0xFFFFFFFF);
  EXPECT_EQ(regs.Last32(RegOverlayWindowSize), 0x90002);
  EXPECT_EQ(regs.Last32(RegPrimaryFormat), 5 << 24);
  EXPECT_EQ(regs.Last32(RegOverlayFifo), 0x55);
  EXPECT_EQ(regs.cr[0x01], 0x51) << "display end widened by 2";
  EXPECT_EQ(pdev->StateFlags & (StateOverlayUnitOn | StateOverlayShown), ULONG(StateOverlayUnitOn));

  // Already on: only the format, the FIFO and the restore value.
  regs.ClearLog();
  OverlayUnitOn(pdev);
  EXPECT_EQ(CrWriteAt(0x67, 0x1C), -1);
  // The same value that switching off is expected to write to the FIFO register below.
  EXPECT_EQ(pdev->OverlayRestoreValue[0], 0x10000);
  EXPECT_EQ(regs.Last32(RegPrimaryWindowSize), -1);

  regs.ClearLog();
  OverlayUnitOff(pdev);
  at = CrWriteAt(0x67, 0x10);
  ASSERT_GE(at, 0);
  EXPECT_TRUE(regs.retraceAtWrite[size_t(at)]);
  EXPECT_EQ(regs.Last32(RegOverlayFifo), 0x10000);
  EXPECT_EQ(regs.Last32(RegPrimaryAddress0), 0);
  EXPECT_EQ(regs.cr[0x01], 0x4F) << "display end restored";
  EXPECT_EQ(pdev->StateFlags & StateOverlayUnitOn, 0u);
  EXPECT_EQ(regs.unlockedAccesses, 0);
}

TEST_F(DirectDrawStateTest, WithATvOutputTheSwitchFollowsTheTvLine) {
  // Set before Start, because enable reads the board information. It stays in place for the second
  // round, as the miniport is not rebuilt.
  miniport.hardwareInfo[HwFlags] = 0x4;
  miniport.hardwareInfo[HwTvWidth] = 720;
  miniport.hardwareInfo[HwTvHeight] = 576;
  for (ULONG bpp : {8u, 16u}) {
    SCOPED_TRACE(bpp);
    ASSERT_NE(Start(800, 600, bpp), nullptr);
    regs.cr[0x3D] = 0x41;
    regs.cr[0x67] = 0;
    regs.ClearLog();
    OverlayUnitOn(pdev);
    // CR3D: bit 0 cleared while CR67 switches (bit 6 also at 8 bpp), then
    // the kept value.
    std::vector<int> cr3d = regs.CrWrites(0x3D);
    // From 0x41, the 8 bpp case drops bits 0 and 6 and then restores bit 0; the 16 bpp case drops
    // and restores bit 0 alone.
    EXPECT_EQ(cr3d, bpp == 8 ? (std::vector<int>{0x00, 0x01}) : (std::vector<int>{0x40, 0x41}));
    EXPECT_EQ(regs.cr[0x35], 0x30) << "TV display-end control";
    regs.ClearLog();
    OverlayUnitOff(pdev);
    // Switching off sets bit 6 again at 8 bpp; at 16 bpp it was kept.
    EXPECT_EQ(regs.CrWrites(0x3D), (std::vector<int>{0x40, 0x41}));
    // The window now has the TV's 720 x 576, not the mode's 800 x 600.
    EXPECT_EQ(regs.Last32(RegPrimaryWindowSize), int64_t(719 << 16 | 576));
    EXPECT_EQ(regs.unlockedAccesses, 0);
    TearDown();
    SetUp();
  }
}

TEST_F(DirectDrawStateTest, UnitKeptOnIsSwitchedOnAtEnable) {
  // Compared with the 0x2020 used above, the added bit 0x200 makes the initialisation switch the
  // unit on.
  ASSERT_NE(Start(1024, 768, 16, ChipVariantA, 0x2220), nullptr);
  regs.DriveCounter(60);
  ASSERT_TRUE(InitDirectDrawHardware(pdev));
  EXPECT_EQ(regs.cr[0x67] & 0x0C, 0x0C);
  EXPECT_TRUE(pdev->StateFlags & StateOverlayUnitOn);
  // The register must end up with the value held after the exchange, not an earlier one.
  EXPECT_EQ(regs.Last32(RegOverlayFifo), int64_t(pdev->OverlayFifoValue));
}

TEST_F(DirectDrawStateTest, PaletteToRgbWidensTheDacsSixBits) {
  ASSERT_NE(Start(640, 480, 8), nullptr);
  regs.dac[17][0] = 0x3F, regs.dac[17][1] = 0x20, regs.dac[17][2] = 0x01;
  // Each component is shifted left by two, so full intensity 0x3F becomes 0xFC, not 0xFF; 0x20
  // gives 0x80 and 0x01 gives 0x04.
  EXPECT_EQ(PaletteToRgb(pdev, 17), 0xFC8004u);
  EXPECT_EQ(regs.unlockedAccesses, 0);
}

TEST_F(DirectDrawStateTest, AssertModeSwitchesTheUnitOnlyWhenItWasOn) {
  ASSERT_NE(Start(640, 480, 16), nullptr);
  regs.ClearLog();
  DirectDrawAssertMode(pdev, FALSE);
  DirectDrawAssertMode(pdev, TRUE);
  EXPECT_TRUE(regs.writes.empty());
  OverlayUnitOn(pdev);
  DirectDrawAssertMode(pdev, FALSE);
  EXPECT_EQ(pdev->StateFlags & StateOverlayUnitOn, 0u);
  EXPECT_EQ(regs.cr[0x67] & 0x0C, 0);
  pdev->StateFlags |= StateOverlayUnitOn;  // a switch that left it marked on
  DirectDrawAssertMode(pdev, TRUE);
  // OverlayUnitOn leaves CR67 alone when the flag is already set, so enabling the mode has to
  // bring about a full switch in spite of the flag.
  EXPECT_EQ(regs.cr[0x67] & 0x0C, 0x0C);
}

}  // namespace
}  // namespace z9test
