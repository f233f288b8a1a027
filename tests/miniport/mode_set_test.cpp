// Mode set, the register values it leaves for the driver, and reset.
#include "mode_set.h"

#include <gtest/gtest.h>

#include "rig.h"

namespace z9::miniport::testing {
namespace {

// The driver's reading of a clock: tenths of a MHz, then whole MHz rounded
// up from .7.
uint32_t DriverMHz(uint64_t n, uint64_t m, uint64_t r) {
  // Dividing by 100 turns the 14318 kHz reference into tenths of a MHz, and both divisions
  // truncate. With n = 40, m = 1 and r = 1, 42 * 14318 / 600 gives 1002, read as 100 MHz; 1246
  // would read as 124 and 1247 as 125.
  uint64_t f = (n + 2) * 14318 / ((m + 2) * (uint64_t{1} << r) * 100);
  return static_cast<uint32_t>(f / 10 + (f % 10 >= 7 ? 1 : 0));
}

uint32_t DriverMemoryClock(const FakeRegisters& regs) {
  return DriverMHz(regs.sr[0x11] & 0x7F, regs.sr[0x10] & 0x1F, (regs.sr[0x10] >> 5) & 3);
}

uint32_t DriverPixelClock(const FakeRegisters& regs) {
  uint8_t sr12 = regs.sr[0x12], sr13 = regs.sr[0x13], sr29 = regs.sr[0x29];
  // SR29 holds the top bit of each divider value: bit 2 for r, bit 4 for m and bit 3 for n.
  uint32_t r = ((sr12 >> 6) & 3) | ((sr29 & 4) ? 4 : 0);
  uint32_t m = (sr12 & 0x3F) | ((sr29 & 0x10) ? 0x40 : 0);
  uint32_t n = sr13 | ((sr29 & 8) ? 0x100 : 0);
  return DriverMHz(n, m, r);
}

struct ModeCase {
  Chip chip;
  uint32_t w, h, bpp, hz;
  uint32_t memoryMHz;
};

class ModeSet : public ::testing::TestWithParam<ModeCase> {};

TEST_P(ModeSet, ProgramsTimingClocksAndThePrimaryStream) {
  const ModeCase& c = GetParam();
  Rig rig(ConfigFor(c.chip));
  int index = rig.FindMode(c.w, c.h, c.bpp, c.hz);
  ASSERT_GE(index, 0);
  ASSERT_EQ(rig.SetMode(index), 0u);
  const FakeRegisters& regs = rig.board.registers;

  Answer current = rig.Query(IOCTL_VIDEO_QUERY_CURRENT_MODE, 80);
  ASSERT_EQ(current.status, 0u);
  EXPECT_EQ(current.returned, 80u);
  EXPECT_EQ(std::memcmp(current.bytes.data(), &rig.miniport.Modes()[index], 80), 0);

  ASSERT_FALSE(rig.board.timings.empty());
  const DisplayTiming& t = rig.board.timings.back();
  EXPECT_EQ(t.width, c.w);
  EXPECT_EQ(t.height, c.h);
  EXPECT_EQ(t.bitsPerPixel, c.bpp);
  EXPECT_EQ(t.refreshHz, c.hz);
  EXPECT_EQ(t.interlaced, c.hz == 43 || c.hz == 48);
  EXPECT_GT(t.horizontalTotal, t.width);
  EXPECT_GT(t.verticalTotal, t.height);

  EXPECT_EQ(DriverMemoryClock(regs), c.memoryMHz);
  // Derived from the totals, blanking included, and not from the clock the timing itself states.
  // The 1% plus 1 MHz allowed below covers the divider's steps and the rounding in DriverMHz.
  uint32_t pixelMHz =
      static_cast<uint32_t>(uint64_t{t.horizontalTotal} * t.verticalTotal * c.hz / 1000000);
  uint32_t measured = DriverPixelClock(regs);
  EXPECT_NEAR(double(measured), double(pixelMHz), pixelMHz * 0.01 + 1) << "pixel clock";

  // Display end in characters - 1 over CR01, CR5D bit 1, CR5F bits 2-3, and
  // the same value in SR61, SR66 bit 1, SR67 bits 2-3.
  uint32_t hde = regs.cr[0x01] | (regs.cr[0x5D] & 2) << 7 | (regs.cr[0x5F] & 0x0C) << 7;
  // Width 1600 gives 199, the largest value in the list, so it fits the low eight bits and the
  // extension bits must read as zero here.
  EXPECT_EQ(hde, c.w / 8 - 1);
  uint32_t sr1024 = regs.sr[0x61] | (regs.sr[0x66] & 2) << 7 | (regs.sr[0x67] & 0x0C) << 7;
  EXPECT_EQ(sr1024, c.w / 8 - 1);
  EXPECT_EQ((regs.cr[0x42] & 0x20) != 0, c.hz == 43 || c.hz == 48);
  // On a VGA this bit locks CR00 to CR07 against writes, so it has to be on again once the timing
  // is programmed.
  EXPECT_EQ(regs.cr[0x11] & 0x80, 0x80);
  EXPECT_EQ(regs.sr[0x01], 0x01);

  // The blank length word the driver will compute from CR02/CR03/CR05/CR5D/CR85.
  int32_t start = regs.cr[0x02] & 0x7F;
  int32_t end = (regs.cr[0x03] & 0x1F) + ((regs.cr[0x05] & 0x80) ? 0x40 : 0) +
                ((regs.cr[0x5D] & 0x08) ? 0x40 : 0);
  int32_t length = end - start + (end < start ? 0x200 : 0) - (regs.cr[0x85] & 7);
  // Length counts characters of eight pixels: 20 would give 20 * 8 - 48 = 112. The cast keeps the
  // low 16 bits, so a negative result compares as its wrapped value.
  EXPECT_EQ(rig.miniport.BlankLengthWord(), static_cast<uint16_t>(length * 8 - 48));

  uint32_t stride = (c.w * c.bpp / 8 + 31) & ~31u;
  auto mmio = [&](uint32_t offset) { return rig.board.registers.mmio.at(offset); };
  // The stride appears twice, in bits 0-12 and in bits 17-29. For 1600 pixels at 32 bpp it is 6400
  // (0x1900), and the register holds 0x32001900.
  EXPECT_EQ(mmio(kPrimaryStride), (stride & 0x1FFF) | ((stride << 17) & 0x3FFE0000));
  EXPECT_EQ(mmio(kPrimaryAddress0), 0u);
  uint32_t format = c.bpp == 8 ? 0 : c.bpp == 16 ? 5 : 7;
  EXPECT_EQ(mmio(kPrimaryFormat), format << 24);
  // Only the width is stored less one: 640x480 gives 0x027F01E0.
  EXPECT_EQ(mmio(kPrimaryWindowSize), (c.w - 1) << 16 | c.h);
  uint32_t tiling = c.chip == Chip::C ? 0x00 : 0x10;
  // Here the stride counts pixels, not bytes. For 640x480x8 on Chip::A the word is 0x10080289;
  // bits 0 and 3, set by the 9, are clear in each listed stride.
  EXPECT_EQ(mmio(kGlobalDescriptor), (stride / (c.bpp / 8) | c.bpp << 16 | tiling << 24) | 9);
  EXPECT_EQ(mmio(kGlobalBase), 0u);
}

// The 43 Hz case is the one that takes the interlaced branch. Test names must be unique, and the
// two Chip::B cases differ only in refresh rate, so the name includes it.
INSTANTIATE_TEST_SUITE_P(Modes, ModeSet,
                         ::testing::Values(ModeCase{Chip::A, 640, 480, 8, 60, 100},
                                           ModeCase{Chip::B, 1024, 768, 16, 75, 125},
                                           ModeCase{Chip::B, 1024, 768, 16, 43, 125},
                                           ModeCase{Chip::C, 1600, 1200, 32, 75, 166},
                                           ModeCase{Chip::C, 1152, 864, 32, 85, 166}),
                         [](const auto& info) { return std::string(1, "ABC"[int(info.param.chip)]) + "_" + std::to_string(info.param.w) + "x" + std::to_string(info.param.h) + "x" + std::to_string(info.param.bpp) + "_" + std::to_string(info.param.hz); });

TEST(ModeSetRequests, RefuseBadIndexesShortInputAndEntriesThatCannotBeShown) {
  Rig rig(ConfigFor(Chip::B));
  auto modes = rig.miniport.Modes();
  EXPECT_EQ(rig.SetMode(static_cast<int>(modes.size())), ULONG(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(rig.Send(IOCTL_VIDEO_SET_CURRENT_MODE, nullptr, 0, 0).status,
            ULONG(ERROR_INVALID_PARAMETER));
  for (size_t i = 0; i < modes.size(); ++i) {
    if (modes[i].BitsPerPlane == 15 || modes[i].NumberOfPlanes != 1) {
      EXPECT_EQ(rig.SetMode(static_cast<int>(i)), ULONG(ERROR_INVALID_PARAMETER));
    }
  }
  // This must come before the first successful set: it shows that none of the refused requests
  // left a current mode behind.
  EXPECT_EQ(rig.Query(IOCTL_VIDEO_QUERY_CURRENT_MODE, 80).status, ULONG(ERROR_GEN_FAILURE));
  // Bit 31 (keep video memory) is accepted.
  int index = rig.FindMode(640, 480, 8, 60);
  // With bit 31 set the value is negative as an int, so Rig::SetMode sends it unchanged and the
  // list position itself serves as the mode index.
  EXPECT_EQ(rig.SetMode(index | static_cast<int>(0x80000000u)), 0u);
  Answer shortAnswer = rig.Query(IOCTL_VIDEO_QUERY_CURRENT_MODE, 79);
  EXPECT_EQ(shortAnswer.status, ULONG(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(shortAnswer.returned, 0u);
}

TEST(ModeSetRequests, ResetReturnsToTheTextStateAndForgetsTheMode) {
  Rig rig(ConfigFor(Chip::C));
  ASSERT_EQ(rig.SetMode(rig.FindMode(800, 600, 32, 60)), 0u);
  ASSERT_EQ(rig.Query(IOCTL_VIDEO_RESET_DEVICE, 0).status, 0u);
  EXPECT_EQ(rig.board.timings.back().bitsPerPixel, 0u);
  EXPECT_EQ(rig.board.timings.back().width, 720u);
  EXPECT_EQ(rig.board.registers.cr[0x67] & 0x0C, 0);
  EXPECT_EQ(rig.Query(IOCTL_VIDEO_QUERY_CURRENT_MODE, 80).status, ULONG(ERROR_GEN_FAILURE));
  // A second set after the reset shows that the text state is not final and the same mode can be
  // entered again.
  ASSERT_EQ(rig.SetMode(rig.FindMode(800, 600, 32, 60)), 0u);
  EXPECT_EQ(rig.board.timings.back().bitsPerPixel, 32u);
}

TEST(ModeSetRequests, TvBaseIsProgrammedForTheStandard) {
  MiniportConfig config = ConfigFor(Chip::B);
  config.tv.present = true;
  config.tv.standard = TvStandard::Pal;
  config.tv.palWidth = 800;
  Rig rig(config);
  // Loaded before the mode set, so that a plain write of base.y would lose the two top bits and
  // fail the comparison at the end.
  rig.board.registers.sr[0x89] = 0xC0;  // bits 6-7 are kept
  ASSERT_EQ(rig.SetMode(rig.FindMode(800, 600, 16, 60)), 0u);
  TvBase base = TvBaseFor(2, 800);
  EXPECT_EQ(rig.board.registers.sr[0x8A], base.x);
  EXPECT_EQ(rig.board.registers.sr[0x89], 0xC0 | base.y);
}

}  // namespace
}  // namespace z9::miniport::testing
