// Display timing, virtual time and the performance counter.
#include <gtest/gtest.h>

#include "board_fixture.h"
#include "ddi/winddi.h"
#include "engine/bus_device.h"

namespace z9::board::test {
namespace {

// The refresh is both the rate asked of the mode and the whole number that the measurement must
// come back to.
struct RateCase {
  ChipVariant variant;
  uint32_t width, height, bpp, refresh;
};

class RefreshRate : public ::testing::TestWithParam<RateCase> {};

// The measurement the driver makes: the smallest of eight retrace-to-retrace
// periods by the performance counter, rounded to whole frames per second.
TEST_P(RefreshRate, MeasuresTheModesRateByThePerformanceCounter) {
  const RateCase c = GetParam();
  Board board(Config(c.variant), z9::eng::SystemHost());
  board.SetDisplayMode(Mode(c.width, c.height, c.bpp, c.refresh));
  Bus bus(board);
  long reads = 0;
  // Counting each poll lets the test also bound how many reads the waits take.
  auto retrace = [&] { ++reads; return bus.InRetrace(); };
  // Each pass ends on the change from display to retrace, so the first time stamp below is taken
  // just after a retrace begins.
  for (int i = 0; i < 2; ++i) {
    while (retrace()) {}
    while (!retrace()) {}
  }
  LONGLONG t[9];
  for (int k = 0; k < 8; ++k) {
    EngQueryPerformanceCounter(&t[k]);
    // The previous wait ended inside a retrace, so this loop normally falls through at once. The
    // next two leave that retrace and find the start of the following one, which makes each round
    // one whole period.
    while (!retrace()) {}
    while (retrace()) {}
    while (!retrace()) {}
  }
  // The ninth time stamp closes the eighth period.
  EngQueryPerformanceCounter(&t[8]);
  LONGLONG period = t[1] - t[0];
  for (int k = 1; k < 8; ++k) period = std::min(period, t[k + 1] - t[k]);
  LONGLONG frequency = 0;
  EngQueryPerformanceFrequency(&frequency);
  ASSERT_GT(period, 0);
  // Adding half a period rounds to nearest instead of down. At 100,000,000 counts per second, a
  // period of 1,666,667 gives 100,833,333 / 1,666,667, which truncates to 60.
  EXPECT_EQ((frequency + period / 2) / period, c.refresh);
  // Every spin ended after a bounded number of reads: a few per line.
  EXPECT_LT(reads, 10L * 8 * 4 * static_cast<long>(board.Timing().vTotal));
}

INSTANTIATE_TEST_SUITE_P(Modes, RefreshRate,
                         ::testing::Values(RateCase{ChipVariant::A, 640, 480, 8, 60},
                                           RateCase{ChipVariant::B, 800, 600, 16, 60},
                                           RateCase{ChipVariant::C, 1024, 768, 32, 60},
                                           RateCase{ChipVariant::A, 1024, 768, 16, 75},
                                           RateCase{ChipVariant::C, 640, 480, 16, 85},
                                           RateCase{ChipVariant::B, 1280, 1024, 8, 43}),
                         [](const auto& info) { return std::string(1, "ABC"[int(info.param.variant)]) + "_" + std::to_string(info.param.width) + "x" + std::to_string(info.param.height) + "x" + std::to_string(info.param.bpp) + "_" + std::to_string(info.param.refresh); });

// An interlaced mode retraces once per field; with CR42 bit 5 set the
// driver halves its measurement and gets the mode's rate.
TEST(DisplayTiming, InterlacedModeRetracesPerFieldAndSetsCr42) {
  Board board(Config(ChipVariant::B), z9::eng::SystemHost());
  DisplayMode mode = Mode(1024, 768, 8, 43);
  mode.interlaced = true;
  board.SetDisplayMode(mode);
  Bus bus(board);
  EXPECT_EQ(bus.Cr(0x42) & 0x20, 0x20);
  // Leaving any current retrace first makes the next loop stop at the beginning of one, so t0 and
  // t1 are both taken at the same point of their fields.
  while (bus.InRetrace()) {}
  while (!bus.InRetrace()) {}
  LONGLONG t0 = 0, t1 = 0, frequency = 0;
  EngQueryPerformanceCounter(&t0);
  while (bus.InRetrace()) {}
  while (!bus.InRetrace()) {}
  EngQueryPerformanceCounter(&t1);
  EngQueryPerformanceFrequency(&frequency);
  const LONGLONG measured = (frequency + (t1 - t0) / 2) / (t1 - t0);
  // Two fields make a frame, so the count is twice the mode's 43, and the shift below halves it
  // again.
  EXPECT_EQ(measured, 86);
  EXPECT_EQ(measured >> 1, 43);
}

TEST(DisplayTiming, ScanLineBlankingAndRetraceAgree) {
  Board board(Config(ChipVariant::B), z9::eng::SystemHost());
  board.SetDisplayMode(Mode(800, 600, 16, 60));
  Bus bus(board);
  const ResolvedTiming& t = board.Timing();
  int retraceSamples = 0, activeSamples = 0;
  // Sample three frames, a third of a line apart.
  const uint64_t step = t.frameTicks / t.vTotal / 3;
  // Nine steps of a third of a line for every line of the frame add up to three frames.
  for (uint32_t i = 0; i < 9 * t.vTotal; ++i) {
    board.Advance(step);
    const uint32_t before = board.ReadRegister(0x48C08) & 0x7FF;  // no clock change
    const uint8_t status = bus.R8(0x83DA);  // may move the clock on when it repeats
    const uint32_t after = board.ReadRegister(0x48C08) & 0x7FF;
    if (before != after) continue;  // a line boundary fell between the reads
    const bool retrace = !(status & 0x08);  // active-low on ChipVariantB
    // The retrace covers vRetraceStart up to but not including vRetraceEnd.
    EXPECT_EQ(retrace, before >= t.vRetraceStart && before < t.vRetraceEnd) << "line " << before;
    // Bit 0 must be set on every line from t.height on. Lines above that are not held to a clear
    // bit; activeSamples only asks that some sample shows one.
    if (before >= t.height) {
      EXPECT_TRUE(status & 0x01) << "line " << before;
    }
    EXPECT_LT(before, t.vTotal);
    retraceSamples += retrace;
    activeSamples += !(status & 0x01);
  }
  // Without these two counts the checks in the loop could pass although one of the phases was
  // never sampled.
  EXPECT_GT(retraceSamples, 0);
  EXPECT_GT(activeSamples, 0);
}

TEST(DisplayTiming, ScanLineCounterRunsOneLineAheadOnAFlatPanel) {
  BoardConfig config;
  config.panel.presence = PanelPresence::Present;
  config.panel.width = 1024;
  config.panel.height = 768;
  Board panel(config, z9::eng::SystemHost());
  Board crt(Config(ChipVariant::A), z9::eng::SystemHost());
  for (Board* b : {&panel, &crt}) b->SetDisplayMode(Mode(1024, 768, 16));
  // Put both clocks in the middle of line 100.
  for (Board* b : {&panel, &crt}) {
    const ResolvedTiming& t = b->Timing();
    // Subtracting Now() turns a point on the clock into a distance, so both boards reach the same
    // spot whatever time their setup took. The extra third of a line keeps the truncating
    // divisions away from the line boundary.
    b->Advance(t.frameTicks * 100 / t.vTotal + t.frameTicks / t.vTotal / 3 - b->Now());
  }
  EXPECT_EQ(crt.ReadRegister(0x48C08) & 0x7FF, 100u);
  EXPECT_EQ(panel.ReadRegister(0x48C08) & 0x7FF, 101u);
}

// 0x00 means that the bit is low during retrace and high outside it; 0x08 means the reverse.
struct PolarityCase {
  ChipVariant variant;
  uint8_t duringRetrace;  // input status bit 3 during retrace
};

class RetracePolarity : public ::testing::TestWithParam<PolarityCase> {};

TEST_P(RetracePolarity, Bit3DuringAndOutsideRetrace) {
  Board board(Config(GetParam().variant), z9::eng::SystemHost());
  Bus bus(board);
  const ResolvedTiming& t = board.Timing();
  const uint64_t lineTicks = t.frameTicks / t.vTotal;
  // Half a line past the start of line vRetraceStart, that is the middle of the first retrace
  // line, so rounding in the divisions cannot move the sample out of the retrace.
  const uint64_t retraceMiddle = t.frameTicks * t.vRetraceStart / t.vTotal + lineTicks / 2;
  board.Advance(retraceMiddle - board.Now());
  EXPECT_EQ(bus.R8(0x83DA) & 0x08, GetParam().duringRetrace);
  EXPECT_EQ(bus.R8(0x83DA) & 0x01, 0x01);  // vertical blanking
  board.Advance(t.frameTicks - retraceMiddle + 10 * lineTicks);  // line 10 of the next frame
  // XOR with 0x08 turns the expected bit over: 0x00 becomes 0x08 and 0x08 becomes 0x00.
  EXPECT_EQ(bus.R8(0x83DA) & 0x08, GetParam().duringRetrace ^ 0x08);
}

INSTANTIATE_TEST_SUITE_P(Variants, RetracePolarity,
                         ::testing::Values(PolarityCase{ChipVariant::A, 0x00},
                                           PolarityCase{ChipVariant::B, 0x00},
                                           PolarityCase{ChipVariant::C, 0x08}),
                         [](const auto& info) { return std::string(1, "ABC"[int(info.param.variant)]); });

TEST(Flip, PendingFromTheStartAddressWriteUntilTheNextRetrace) {
  Board board(Config(ChipVariant::C), z9::eng::SystemHost());
  board.SetDisplayMode(Mode(640, 480, 32));
  Bus bus(board);
  // Go to active display first.
  while (bus.InRetrace()) {}
  EXPECT_EQ(bus.R32(0x48C60) & 0x02000000, 0u);
  // The second screen starts right after the first: 640 * 4 * 480 = 1,228,800 bytes.
  bus.W32(0x81C0, 640 * 4 * 480);
  const uint32_t status = bus.R32(0x48C60);
  EXPECT_NE(status & 0x02000000, 0u);
  // The mask leaves out bit 25, the flip bit, so the idle comparison gives the same result with a
  // flip pending.
  EXPECT_EQ(status & 0x05FFFFFF, 0x05E00000u) << "the flip bit does not disturb the idle test";
  // Spinning on the status alone ends at the retrace.
  int reads = 0;
  while ((bus.R32(0x48C60) & 0x02000000) && reads < 100) ++reads;
  // The loop gives up after 100 reads, so a bit that never clears fails here instead of hanging
  // the test.
  EXPECT_LT(reads, 100);
  EXPECT_TRUE(bus.InRetrace());
}

TEST(Flip, PictureChangesAtTheRetrace) {
  Board board(Config(ChipVariant::A), z9::eng::SystemHost());
  board.SetDisplayMode(Mode(64, 32, 32));
  Bus bus(board);
  // Two pictures lie one after the other. The second starts at word 64 * 32, which is the byte
  // address 64 * 32 * 4 written to the start register below.
  auto* mem = reinterpret_cast<uint32_t*>(board.VideoMemory());
  for (int i = 0; i < 64 * 32; ++i) mem[i] = 0x112233, mem[64 * 32 + i] = 0x445566;
  // The write has to come during display: the old picture can only be seen after it while the next
  // retrace is still ahead.
  while (bus.InRetrace()) {}
  bus.W32(0x81C0, 64 * 32 * 4);
  EXPECT_EQ(board.ScanOut().at(5, 5), 0x112233u);  // still the old picture
  while (!bus.InRetrace()) {}
  EXPECT_EQ(board.ScanOut().at(5, 5), 0x445566u);
}

TEST(VirtualTime, RegisterAccessesAdvanceTheClock) {
  Board board(Config(ChipVariant::A), z9::eng::SystemHost());
  Bus bus(board);
  const uint64_t t0 = board.Now();
  for (int i = 0; i < 100; ++i) bus.W32(0x8128, 0xFFFFFFFF);
  // The equality is exact, so each write costs kAccessTicks and asking for the time costs nothing.
  EXPECT_EQ(board.Now() - t0, 100 * Board::kAccessTicks);
}

}  // namespace
}  // namespace z9::board::test

namespace z9::board::test {
namespace {

// A flip test polls the engine status and input status in turn; both are
// recognised as spins and the wait for the retrace ends after a few reads.
TEST(VirtualTime, AlternatingPollsOfTwoLiveRegistersEnd) {
  Board board(Config(ChipVariant::A), z9::eng::SystemHost());
  Bus bus(board);
  while (bus.InRetrace()) {}
  bus.W32(0x81C0, 0);
  int polls = 0;
  bool sawActive = false, sawRetraceAfterActive = false;
  // The flags follow the order active display, retrace, active display, and the loop breaks at the
  // second active stretch. A retrace seen before any active display does not count.
  while (polls < 10000) {
    ++polls;
    const bool idle = bus.Idle();
    const uint8_t status = bus.R8(0x83DA);
    EXPECT_TRUE(idle);
    // Bit 3 is active-low on this variant, so a clear bit means retrace.
    const bool retrace = !(status & 0x08);
    if (!retrace && !(status & 0x01)) {
      if (sawRetraceAfterActive) break;
      sawActive = true;
    } else if (retrace && sawActive) {
      sawRetraceAfterActive = true;
    }
  }
  EXPECT_TRUE(sawRetraceAfterActive);
  EXPECT_LT(polls, 10000);
  // A tighter bound than the loop's own limit: fewer than four rounds per line of one frame.
  EXPECT_LT(polls, 4 * static_cast<int>(board.Timing().vTotal));
  // The loop ended after a whole retrace had gone by, so the flip begun before it must be
  // complete.
  EXPECT_EQ(bus.R32(0x48C60) & 0x02000000, 0u);
}

}  // namespace
}  // namespace z9::board::test

namespace z9::board::test {
namespace {

// The address put in the register and the one the picture must then come from. A drops bit 23
// (0x0900000 becomes 0x100000), B drops bits 23 and 24, and C keeps both but drops bit 25
// (0x3900000 becomes 0x1900000).
struct MaskCase {
  ChipVariant variant;
  uint32_t written, shown;
};

class StartAddressMask : public ::testing::TestWithParam<MaskCase> {};

TEST_P(StartAddressMask, StartAddressKeepsTheChipsBits) {
  // 32 MB of video memory, since the highest address shown, 0x1900000, lies above 25 MB.
  Board board(Config(GetParam().variant, 32u << 20), z9::eng::SystemHost());
  board.SetDisplayMode(Mode(16, 2, 32));
  Bus bus(board);
  const uint32_t shown = GetParam().shown;
  // Each pixel holds its own index, so (3, 1) on a 16-pixel line must read 16 + 3 = 19.
  for (uint32_t i = 0; i < 32; ++i) std::memcpy(board.VideoMemory() + shown + 4 * i, &i, 4);
  bus.W32(0x81C0, GetParam().written);
  while (!bus.InRetrace()) {}
  EXPECT_EQ(board.ScanOut().at(3, 1), 19u);
}

INSTANTIATE_TEST_SUITE_P(Variants, StartAddressMask,
                         ::testing::Values(MaskCase{ChipVariant::A, 0x0900000, 0x100000},
                                           MaskCase{ChipVariant::B, 0x1880000, 0x080000},
                                           MaskCase{ChipVariant::C, 0x1900000, 0x1900000},
                                           MaskCase{ChipVariant::C, 0x3900000, 0x1900000}),
                         [](const auto& info) { return std::string(1, "ABC"[int(info.param.variant)]) + "_" + std::to_string(info.index); });

TEST(Power, TimingKeepsRunningWhenThePictureIsOff) {
  Board board(Config(ChipVariant::C), z9::eng::SystemHost());
  board.SetDisplayMode(Mode(640, 480, 16, 60));
  board.SetPowerState(PowerState::Off);
  Bus bus(board);
  // These three waits end at the beginning of a retrace, as the measurement needs, wherever in the
  // frame the clock stood.
  while (!bus.InRetrace()) {}
  while (bus.InRetrace()) {}
  while (!bus.InRetrace()) {}
  LONGLONG t0 = 0, t1 = 0;
  EngQueryPerformanceCounter(&t0);
  while (bus.InRetrace()) {}
  while (!bus.InRetrace()) {}
  EngQueryPerformanceCounter(&t1);
  // 100000000 stands for the counter's frequency, and half a period is added to round to the
  // nearest whole rate.
  EXPECT_EQ((100000000 + (t1 - t0) / 2) / (t1 - t0), 60);
  EXPECT_EQ(board.ScanOut().at(0, 0), 0u);
}

}  // namespace
}  // namespace z9::board::test
