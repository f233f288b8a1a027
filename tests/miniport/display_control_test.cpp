// Display-control requests 0x900-0x936 and the state behind them.
#include <gtest/gtest.h>

#include "rig.h"

namespace z9::miniport::testing {
namespace {

// Sends display-control requests to a miniport in a Rig and checks both the direct answer and the
// state that later requests report. Many setters answer with the value they replaced, so tests
// pair a set with a get or with a fresh hardware information query through InfoDword. The state
// lasts as long as the Rig, which makes the order of requests within a test significant, while
// each test starts from a Rig of its own.
constexpr ULONG Dc(ULONG function) { return Z9_IOCTL_DISPLAY_CONTROL(function); }

// Adds a 1024 x 768 panel and an NTSC TV to chip C, so that together with the monitor three output
// bits are active from the start.
MiniportConfig EveryOutput() {
  MiniportConfig config = ConfigFor(Chip::C);
  config.panel = {true, 1024, 768, 2, 4, 4};
  config.tv = {true, TvStandard::Ntsc, 800};
  return config;
}

// Queries again on every call, so the result reflects the latest request. The index counts dwords:
// the tests use 4 for the active outputs, 5 for the TV standard (0 while the TV is off), 6 and 7
// for the TV picture size and 12 for the panel mode.
uint32_t InfoDword(Rig& rig, size_t i) {
  return rig.Query(Z9_IOCTL_QUERY_HARDWARE_INFO, 3156).Dword(i);
}

TEST(DisplayControl, SwitchingOutputsChangesTheHardwareInformationAndTheModeList) {
  Rig rig(EveryOutput());
  Answer outputs = rig.Send(Dc(0x900), {1}, 8);
  EXPECT_EQ(outputs.Dword(0), 7u);
  EXPECT_EQ(outputs.Dword(1), 7u);
  EXPECT_EQ(InfoDword(rig, 4), 7u);
  EXPECT_LT(rig.FindMode(1280, 1024, 16, 60), 0);  // larger than the panel
  // FindMode gives a position in the present list, negative when there is no match, and positions
  // may shift when outputs change. ModeIndex is the number worth keeping, so the position is
  // looked up anew after each switch.
  uint32_t before = rig.miniport.Modes()[rig.FindMode(1024, 768, 16, 60)].ModeIndex;

  Answer monitor = rig.Send(Dc(0x901), {0, 0}, 4);  // 0 means the monitor alone
  ASSERT_EQ(monitor.status, 0u);
  EXPECT_EQ(monitor.Dword(0), kOutputMonitor);
  // Mask 6 covers the panel and TV bits; the monitor bit is left out.
  EXPECT_EQ(InfoDword(rig, 4) & 6, 0u);
  EXPECT_EQ(InfoDword(rig, 5), 0u);
  EXPECT_GE(rig.FindMode(1280, 1024, 16, 60), 0);
  // Mode numbers survive the switch: the driver keeps the one it chose.
  EXPECT_EQ(rig.miniport.Modes()[rig.FindMode(1024, 768, 16, 60)].ModeIndex, before);
  // Taken while the mode is listed, then used again below once the panel hides it.
  uint32_t large = rig.miniport.Modes()[rig.FindMode(1280, 1024, 16, 60)].ModeIndex;
  EXPECT_EQ(rig.Send(IOCTL_VIDEO_SET_CURRENT_MODE, {large}, 0).status, 0u);
  EXPECT_EQ(rig.Send(Dc(0x900), {1}, 8).Dword(0), kOutputMonitor);
  // A 4-byte buffer is enough for the active outputs; the second dword is then left out.
  Answer activeOnly = rig.Send(Dc(0x900), {1}, 4);
  EXPECT_EQ(activeOnly.returned, 4u);
  EXPECT_EQ(activeOnly.Dword(0), kOutputMonitor);

  ASSERT_EQ(rig.Send(Dc(0x901), {kOutputPanel | kOutputTv, 0}, 4).status, 0u);
  EXPECT_EQ(InfoDword(rig, 4), 6u);
  // With the panel back, the larger mode is hidden and cannot be set.
  EXPECT_EQ(rig.Send(IOCTL_VIDEO_SET_CURRENT_MODE, {large}, 0).status,
            ULONG(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(rig.Send(IOCTL_VIDEO_SET_CURRENT_MODE, {before}, 0).status, 0u);
  EXPECT_EQ(InfoDword(rig, 5), 1u);
  EXPECT_EQ(rig.board.registers.sr[0x8A], TvBaseFor(1, 640).x);

  Rig plain(ConfigFor(Chip::A));
  // An output that is not configured cannot be switched to, and the refused request leaves the
  // monitor active.
  EXPECT_EQ(plain.Send(Dc(0x901), {kOutputTv, 0}, 4).status, ULONG(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(plain.Send(Dc(0x935), {3}, 4).Dword(0), kOutputMonitor);
}

TEST(DisplayControl, TvStandardAndPictureSize) {
  Rig rig(EveryOutput());
  EXPECT_EQ(rig.Send(Dc(0x903), {7}, 4).Dword(0), 1u);
  // Only the standard and the width are sent; the height of 480 reported below is derived from the
  // width of 640.
  ASSERT_EQ(rig.Send(Dc(0x908), {2, 640}, 0).status, 0u);
  EXPECT_EQ(InfoDword(rig, 5), 2u);
  EXPECT_EQ(InfoDword(rig, 6), 640u);
  EXPECT_EQ(InfoDword(rig, 7), 480u);
  EXPECT_EQ(rig.board.registers.sr[0x8A], TvBaseFor(2, 640).x);
  Answer standard = rig.Send(Dc(0x907), {17}, 8);
  EXPECT_EQ(standard.Dword(0), 2u);
  EXPECT_EQ(standard.Dword(1), 640u);
  // Takes width and height but answers with the previous width alone.
  Answer previous = rig.Send(Dc(0x931), {800, 600}, 4);
  ASSERT_EQ(previous.status, 0u);
  EXPECT_EQ(previous.Dword(0), 640u);
  Answer size = rig.Send(Dc(0x926), {81}, 8);
  EXPECT_EQ(size.Dword(0), 800u);
  EXPECT_EQ(size.Dword(1), 600u);
  EXPECT_EQ(rig.Send(Dc(0x930), {91}, 8).Dword(1), 600u);
  EXPECT_EQ(rig.Send(Dc(0x932), {93}, 8).Dword(0), 640u);
  EXPECT_EQ(rig.Send(Dc(0x933), {94}, 8).Dword(0), 800u);
  // The register follows the new width under the unchanged standard 2, so a size change must
  // reprogram it too.
  EXPECT_EQ(rig.board.registers.sr[0x8A], TvBaseFor(2, 800).x);
  // A setter without room for its answer still works.
  EXPECT_EQ(rig.Send(Dc(0x931), {640, 480}, 0).status, 0u);
  // Each pair has one bad field beside a good one, standard 3 with width 800 and standard 2 with
  // width 720, so both checks are exercised separately.
  for (auto bad : {std::vector<uint32_t>{3, 800}, std::vector<uint32_t>{2, 720}}) {
    EXPECT_EQ(rig.Send(Dc(0x908), bad.data(), 8, 0).status, ULONG(ERROR_INVALID_PARAMETER));
  }
  EXPECT_EQ(rig.Send(Dc(0x931), {720, 576}, 4).status, ULONG(ERROR_INVALID_PARAMETER));
  // The answer is the earlier on/off state: 1 when switching off here, 0 when switching back on
  // below.
  ASSERT_EQ(rig.Send(Dc(0x912), {0}, 4).Dword(0), 1u);  // TV off
  EXPECT_EQ(InfoDword(rig, 4) & kOutputTv, 0u);
  EXPECT_EQ(rig.Send(Dc(0x903), {7}, 4).Dword(0), 0u);
  EXPECT_EQ(rig.Send(Dc(0x912), {1}, 4).Dword(0), 0u);
  EXPECT_NE(InfoDword(rig, 4) & kOutputTv, 0u);
  EXPECT_EQ(rig.Send(Dc(0x90C), {1}, 4).Dword(0), 0u);
  EXPECT_EQ(rig.Send(Dc(0x90B), {21}, 4).Dword(0), 1u);
}

TEST(DisplayControl, PanelInformationAndMode) {
  Rig rig(EveryOutput());
  // The record is 18 bytes: four dwords, then a 16-bit value at offset 16 that carries the
  // configured 2.
  Answer info = rig.Send(Dc(0x904), {29}, 18);
  ASSERT_EQ(info.returned, 18u);
  EXPECT_EQ(info.Dword(0), 1024u);
  EXPECT_EQ(info.Dword(1), 768u);
  EXPECT_EQ(info.Dword(2), 4u);
  EXPECT_EQ(info.Dword(3), 4u);
  EXPECT_EQ(info.Word16(16), 2);
  EXPECT_EQ(rig.Send(Dc(0x911), {34}, 4).Dword(0), 2u);
  Answer previous = rig.Send(Dc(0x936), {3}, 4);
  EXPECT_EQ(previous.Dword(0), 2u);
  EXPECT_EQ(InfoDword(rig, 12), 3u);
  EXPECT_EQ(rig.Send(Dc(0x936), {4}, 4).status, ULONG(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(rig.Send(Dc(0x92D), {88}, 4).Dword(0), 15u);
  EXPECT_EQ(rig.Send(Dc(0x92E), {6}, 0).status, 0u);
  EXPECT_EQ(rig.Send(Dc(0x92D), {88}, 4).Dword(0), 6u);
  EXPECT_EQ(rig.Send(Dc(0x92E), {16}, 0).status, ULONG(ERROR_INVALID_PARAMETER));
  // Stays 15 although the level read by 0x92D is now 6, so the two are kept apart.
  EXPECT_EQ(rig.Send(Dc(0x92F), {90}, 4).Dword(0), 15u);
  EXPECT_EQ(rig.Send(Dc(0x902), {28}, 4).Dword(0), 1u);
  Answer version = rig.Send(Dc(0x934), {0}, 6);
  EXPECT_EQ(version.returned, 6u);
  EXPECT_EQ(version.Word16(0), 1);

  Rig noPanel(ConfigFor(Chip::B));
  // Without a panel the setter fails as a device error, not as a bad parameter, since the value
  // itself is valid.
  EXPECT_EQ(noPanel.Send(Dc(0x936), {1}, 4).status, ULONG(ERROR_GEN_FAILURE));
  EXPECT_EQ(noPanel.Send(Dc(0x904), {29}, 18).Dword(0), 0u);
}

TEST(DisplayControl, PictureControlsGetSetAndDefault) {
  Rig rig(EveryOutput());
  for (uint32_t k = 0; k < kPictureControls; ++k) {
    // Each control owns three consecutive codes: for k = 2 they are 0x91A, 0x91B and 0x91C.
    ULONG get = 0x914 + 3 * k, set = get + 1, reset = get + 2;
    SCOPED_TRACE(k);
    uint32_t initial = rig.Send(Dc(get), {0}, 4).Dword(0);
    EXPECT_EQ(initial, kControlDefaults[k]);
    // The value differs per control, so a write that lands on the wrong one is noticed.
    Answer previous = rig.Send(Dc(set), {200 + k}, 4);
    ASSERT_EQ(previous.status, 0u);
    EXPECT_EQ(previous.Dword(0), initial);
    EXPECT_EQ(rig.Send(Dc(get), {0}, 4).Dword(0), 200 + k);
    // Only reports the default and changes nothing: the last get in this loop still reads 200 + k.
    EXPECT_EQ(rig.Query(Dc(reset), 4).Dword(0), kControlDefaults[k]);
    EXPECT_EQ(rig.Send(Dc(set), {256}, 4).status, ULONG(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(rig.Send(Dc(get), {0}, 4).Dword(0), 200 + k);
  }
}

TEST(DisplayControl, PositionAndColourRecords) {
  Rig rig(EveryOutput());
  // Offsets are signed but travel as unsigned dwords, so -5 is sent as 0xFFFFFFFB and cast back
  // when read.
  ASSERT_EQ(rig.Send(Dc(0x928), {uint32_t(-5), 7}, 0).status, 0u);
  Answer offset = rig.Send(Dc(0x927), {82}, 8);
  EXPECT_EQ(int32_t(offset.Dword(0)), -5);
  EXPECT_EQ(offset.Dword(1), 7u);
  // One past the limit of 32 that 0x929 reports next.
  EXPECT_EQ(rig.Send(Dc(0x928), {33, 0}, 0).status, ULONG(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(rig.Send(Dc(0x929), {84}, 8).Dword(0), 32u);

  ASSERT_EQ(rig.Send(Dc(0x92B), {1, 100}, 0).status, 0u);
  // Each request is an index and a value. Limits depend on the index: entry 3 takes 9300, while
  // entry 0 refuses 256 below.
  ASSERT_EQ(rig.Send(Dc(0x92B), {3, 9300}, 0).status, 0u);
  Answer colour = rig.Send(Dc(0x92A), {85}, 20);
  EXPECT_EQ(colour.returned, 20u);
  EXPECT_EQ(colour.Dword(0), 255u);
  EXPECT_EQ(colour.Dword(1), 100u);
  EXPECT_EQ(colour.Dword(3), 9300u);
  EXPECT_EQ(rig.Send(Dc(0x92C), {87}, 20).Dword(1), 255u);
  EXPECT_EQ(rig.Send(Dc(0x92B), {5, 0}, 0).status, ULONG(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(rig.Send(Dc(0x92B), {0, 256}, 0).status, ULONG(ERROR_INVALID_PARAMETER));
}

TEST(DisplayControl, FunctionsOutsideTheModelAreUnsupported) {
  Rig rig(EveryOutput());
  for (ULONG f : {0x905u, 0x906u, 0x909u, 0x90Du, 0x910u, 0x913u}) {
    EXPECT_EQ(rig.Send(Dc(f), {0}, 8).status, ULONG(ERROR_INVALID_FUNCTION)) << std::hex << f;
  }
  // The first code after 0x936, just past the end of the range.
  EXPECT_EQ(rig.Send(Dc(0x937), {0}, 8).status, ULONG(ERROR_INVALID_FUNCTION));
}

}  // namespace
}  // namespace z9::miniport::testing
