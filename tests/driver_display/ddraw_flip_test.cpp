// When a flip counts as done: the status path, the frame-period path and
// the engine's flip-pending bit, on the display fakes' clock; and the scan
// line of a flat panel.
#include "ddraw/dd_surface.h"
#include "ddraw/refresh.h"
#include "display_fixture.h"

namespace z9test {
namespace {

constexpr ULONG kShown = 0x40000;  // the memory the pending flip leaves on screen

class FlipBusyTest : public DisplayFixture {
 protected:
  void StartAt60(ULONG attributes = 0x2000) {
    ASSERT_NE(Start(640, 480, 16, ChipVariantB, attributes), nullptr);
    regs.DriveCounter(60);
    MeasureRefreshRate(pdev);
    ASSERT_GT(pdev->RefreshPeriod, 0);
  }
  // A flip issued at clock tick t.
  void FlipAt(uint64_t t) {
    regs.clock = t;
    LONGLONG now = 0;
    EngQueryPerformanceCounter(&now);
    pdev->FlipTime = now;
    pdev->FlipPending = 1;
    pdev->FlipSawDisplay = pdev->FlipSawRetrace = 0;
    pdev->FlipFromOffset = kShown;
  }
};

TEST_F(FlipBusyTest, ActiveRetraceActiveEndsTheFlipBeforeAPeriod) {
  StartAt60();
  const uint64_t frame = regs.framePeriod;
  FlipAt(10 * frame + 500);
  EXPECT_EQ(FlipBusy(pdev, kShown), DDERR_WASSTILLDRAWING);  // active display seen
  regs.clock = 10 * frame + frame - 20;                      // in retrace
  EXPECT_EQ(FlipBusy(pdev, kShown), DDERR_WASSTILLDRAWING);
  regs.clock = 11 * frame + 100;  // active again, 600 ticks after the flip
  EXPECT_EQ(FlipBusy(pdev, kShown), DD_OK);
  EXPECT_EQ(pdev->FlipPending, 0u);
}

TEST_F(FlipBusyTest, PollsOnlyInRetraceWaitForAWholePeriod) {
  StartAt60();
  const uint64_t frame = regs.framePeriod;
  FlipAt(10 * frame + frame - 30);  // in retrace
  EXPECT_EQ(FlipBusy(pdev, kShown), DDERR_WASSTILLDRAWING);
  regs.clock = 11 * frame + frame - 35;  // the next retrace, less than a period later
  EXPECT_EQ(FlipBusy(pdev, kShown), DDERR_WASSTILLDRAWING);
  EXPECT_EQ(pdev->FlipSawDisplay, 0u);
  regs.clock = 12 * frame + frame - 25;  // a retrace more than a period after the flip
  EXPECT_EQ(FlipBusy(pdev, kShown), DD_OK);
}

TEST_F(FlipBusyTest, OtherMemoryNeverWaits) {
  StartAt60();
  FlipAt(500);
  EXPECT_EQ(FlipBusy(pdev, kShown + 0x1000), DD_OK);
  EXPECT_EQ(FlipBusy(pdev, kAnyMemory), DDERR_WASSTILLDRAWING);
  EXPECT_EQ(pdev->FlipPending, 1u);
}

TEST_F(FlipBusyTest, WithTheFlipPendingBitOnlyTheEngineStatusDecides) {
  StartAt60(0x2000 | AttrFlipPendingBit);
  FlipAt(500);
  regs.status = 0x05E00000;  // bit 23 set
  regs.clock += 50 * regs.framePeriod;
  EXPECT_EQ(FlipBusy(pdev, kShown), DDERR_WASSTILLDRAWING);
  regs.status = 0x05600000;
  EXPECT_EQ(FlipBusy(pdev, kShown), DD_OK);
  EXPECT_EQ(pdev->FlipPending, 0u);
  EXPECT_EQ(pdev->FlipSawDisplay, 0u);
}

TEST_F(FlipBusyTest, ScanLineOfAPanelNeverGoesBelowZero) {
  StartAt60();
  DD_DIRECTDRAW_GLOBAL dd = {HandleOf(pdev), 0, 0, nullptr};
  struct Case {
    bool panel;
    uint32_t counter;
    DWORD expected;
  } cases[] = {{false, 0, 0}, {false, 200, 200}, {true, 200, 199}, {true, 1, 0}, {true, 0, 0},
               {true, 0xF800, 0}, {false, 0x7FF, 0x7FF}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.panel << " " << c.counter);
    pdev->HardwareInfo[HwFlags] = c.panel ? 0x2 : 0;
    regs.values[0x48C08] = c.counter;
    regs.clock = 100;  // active display
    DD_GETSCANLINEDATA data = {&dd, 0xFFFFFFFF, DDERR_GENERIC, nullptr};
    EXPECT_EQ(GetScanLine(&data), DDHAL_DRIVER_HANDLED);
    EXPECT_EQ(data.ddRVal, DD_OK);
    EXPECT_EQ(data.dwScanLine, c.expected);
  }
  regs.clock = regs.framePeriod - 10;
  DD_GETSCANLINEDATA data = {&dd, 0, DD_OK, nullptr};
  GetScanLine(&data);
  EXPECT_EQ(data.ddRVal, DDERR_VERTICALBLANKINPROGRESS);
}

}  // namespace
}  // namespace z9test
