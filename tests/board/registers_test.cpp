// The register aperture: indexed registers, register-file table, 32-bit
// registers and the register trace.
#include <gtest/gtest.h>

#include "board_fixture.h"
#include "engine/bus_device.h"

namespace z9::board::test {
namespace {

// Checks the register aperture from the bus side: identity, indexed CR and SR access, write
// protection, clock values, partial writes, reset and tracing. The tests go through the Bus
// helper, which issues real register accesses of 8, 16 or 32 bits, and compare the result with a
// read back or with the board's own accessors. Each test builds a fresh board, so register changes
// don't carry over.
struct IdCase {
  ChipVariant variant;
  // Values expected from CR2D, CR2E and CR2F; variants A and B share the first and differ in the
  // other two.
  uint8_t cr2d, cr2e, cr2f;
};

class ChipIdentity : public ::testing::TestWithParam<IdCase> {};

TEST_P(ChipIdentity, IdentifierAndRevisionAreReadOnly) {
  const IdCase c = GetParam();
  Board board(Config(c.variant), z9::eng::SystemHost());
  Bus bus(board);
  EXPECT_EQ(bus.Cr(0x2D), c.cr2d);
  EXPECT_EQ(bus.Cr(0x2E), c.cr2e);
  EXPECT_EQ(bus.Cr(0x2F), c.cr2f);
  bus.SetCr(0x2F, 0x77);
  EXPECT_EQ(bus.Cr(0x2F), c.cr2f);
  bus.SetSr(0x18, 0x00);
  EXPECT_EQ(bus.Sr(0x18), 0x80) << "strapping is read only";
}

// The test name is a letter picked from "ABC" by the variant's numeric value, so the enumerators
// must stay within 0 to 2 and in this order.
INSTANTIATE_TEST_SUITE_P(Variants, ChipIdentity,
                         ::testing::Values(IdCase{ChipVariant::A, 0x8A, 0x22, 1}, IdCase{ChipVariant::B, 0x8A, 0x25, 2},
                                           IdCase{ChipVariant::C, 0x8D, 0x04, 3}),
                         [](const auto& info) { return std::string(1, "ABC"[int(info.param.variant)]); });

TEST(IndexedRegisters, SixteenBitStoreSetsIndexAndDataAndByteProtocolReads) {
  Board board(Config(ChipVariant::A), z9::eng::SystemHost());
  Bus bus(board);
  // The low byte goes to the index port 0x83D4 and the high byte to the data port 0x83D5, so
  // 0x5A42 stores 0x5A in CR42.
  bus.W16(0x83D4, 0x5A42);
  EXPECT_EQ(board.Cr(0x42), 0x5A);
  EXPECT_EQ(bus.R8(0x83D4), 0x42) << "the index stays selected";
  EXPECT_EQ(bus.R8(0x83D5), 0x5A);
  bus.W16(0x83C4, 0x3C89);
  EXPECT_EQ(board.Sr(0x89), 0x3C);
  bus.W8(0x83C4, 0x8A);
  bus.W8(0x83C5, 0x66);
  EXPECT_EQ(board.Sr(0x8A), 0x66);
  EXPECT_EQ(board.Sr(0x89), 0x3C);
}

TEST(IndexedRegisters, Cr11ProtectsTheHorizontalTimingRegisters) {
  Board board(Config(ChipVariant::B), z9::eng::SystemHost());
  board.SetDisplayMode(Mode(1024, 768, 16));
  Bus bus(board);
  EXPECT_EQ(bus.Cr(0x01), 1024 / 8 - 1);  // display end in characters - 1
  // Bit 7 is the lock, and setting the mode leaves it on. The first write of 0x81 is therefore
  // dropped and CR01 keeps 127, or 0x7F, until the bit is cleared.
  EXPECT_EQ(bus.Cr(0x11) & 0x80, 0x80);
  bus.SetCr(0x01, 0x81);
  EXPECT_EQ(bus.Cr(0x01), 0x7F);
  bus.SetCr(0x11, bus.Cr(0x11) & 0x7F);
  bus.SetCr(0x01, 0x81);
  EXPECT_EQ(bus.Cr(0x01), 0x81);
}

TEST(IndexedRegisters, Cr33Bit7TogglesWithTheScanLineAndItsSpinsEnd) {
  Board board(Config(ChipVariant::A), z9::eng::SystemHost());
  Bus bus(board);
  // The overlay-switch timing: re-write CR33, read it, until bit 7 changes.
  int changes = 0, reads = 0;
  bus.SetCr(0x33, 0x05);
  uint8_t last = bus.Cr(0x33);
  EXPECT_EQ(last & 0x7F, 0x05);
  while (changes < 6 && reads < 1000) {
    // Writes back the low seven bits alone; bit 7 comes from the scan line. The loop doesn't
    // advance the clock itself, so the register accesses must move time on for the bit to change.
    bus.SetCr(0x33, bus.Cr(0x33) & 0x7F);
    bus.W8(0x83D4, 0x33);
    const uint8_t v = bus.R8(0x83D5);
    ++reads;
    if ((v ^ last) & 0x80) ++changes;
    last = v;
  }
  EXPECT_EQ(changes, 6);
  EXPECT_LT(reads, 1000);
}

TEST(IndexedRegisters, ClockRegistersGiveTheMemoryAndPixelClocks) {
  Board board(Config(ChipVariant::C), z9::eng::SystemHost());
  board.SetDisplayMode(Mode(1024, 768, 32, 75));
  Bus bus(board);
  // f in tenths of MHz by the PLL formulas with the 14.318 MHz reference.
  const uint8_t sr10 = bus.Sr(0x10), sr11 = bus.Sr(0x11);
  const uint32_t m = sr10 & 0x1F, r = (sr10 >> 5) & 3, n = sr11 & 0x7F;
  // Integer division drops the fraction, so a clock from 100.0 up to just under 101 MHz passes.
  EXPECT_EQ((n + 2) * 14318 / ((m + 2) * (1u << r) * 100) / 10, 100u);
  const uint8_t sr12 = bus.Sr(0x12), sr13 = bus.Sr(0x13), sr29 = bus.Sr(0x29);
  // SR29 holds the top bits of the pixel clock's fields: bit 2 stays as bit 2 of the post divider,
  // bit 4 becomes bit 6 of pm and bit 3 becomes bit 8 of pn.
  const uint32_t pr = (sr12 >> 6) | (sr29 & 4), pm = (sr12 & 0x3F) | ((sr29 & 0x10) << 2),
                 pn = sr13 | ((sr29 & 8) << 5);
  const double mhz = (pn + 2) * 14318.0 / ((1u << pr) * (pm + 2) * 100) / 10;
  const ResolvedTiming& t = board.Timing();
  const double want = double(t.hTotal) * t.vTotal * 75 / 1e6;
  // The PLL has whole-number dividers and can't hit every frequency, hence the 2% tolerance.
  EXPECT_NEAR(mhz, want, want * 0.02);
}

TEST(Registers, ThirtyTwoBitRegistersStoreMergeAndTrigger) {
  Board board(Config(ChipVariant::A), z9::eng::SystemHost());
  Bus bus(board);
  bus.W32(0x48C10, 0x78207220);
  EXPECT_EQ(bus.R32(0x48C10), 0x78207220u);
  // A 16-bit write at offset 2 replaces the upper half, 0x7820, and must leave the lower half
  // 0x7220 alone.
  bus.W16(0x48C12, 0xBEEF);
  EXPECT_EQ(bus.R32(0x48C10), 0xBEEF7220u);
  EXPECT_EQ(bus.R8(0x48C13), 0xBE);
  bus.W32(0x48C60, 0);  // read only
  EXPECT_EQ(bus.R32(0x48C60) & 0x05FFFFFF, 0x05E00000u);
  bus.W32(0x816C, 1024 | 16 << 16 | 9);
  bus.W32(0x8168, 0x1000);
  EXPECT_EQ(board.Faults().Total(), 0u);
  EXPECT_EQ(board.ReadRegister(0x816C), 1024u | 16 << 16 | 9);
}

TEST(Registers, ResetRestoresTheTable) {
  Board board(Config(ChipVariant::B), z9::eng::SystemHost());
  Bus bus(board);
  bus.SetSr(0x1B, 0x18);
  bus.SetCr(0x45, 0x01);
  bus.W32(0x48C40, 0x81000000);
  // The same Bus is used afterwards, so the aperture address has to survive the reset. SR01 and
  // CR2E come back nonzero, which a plain clearing to zero would not give.
  board.Reset();
  EXPECT_EQ(bus.Sr(0x1B), 0x00);
  EXPECT_EQ(bus.Sr(0x01), 0x01);
  EXPECT_EQ(bus.Cr(0x45), 0x00);
  EXPECT_EQ(bus.Cr(0x2E), 0x25);
  EXPECT_EQ(bus.R32(0x48C40), 0u);
}

TEST(Registers, RegisterTraceNamesEveryAccess) {
  Board board(Config(ChipVariant::A), z9::eng::SystemHost());
  Bus bus(board);
  std::vector<std::string> lines;
  board.SetRegisterTrace([&](const RegisterTraceRecord& r) { lines.push_back(FormatRegisterTrace(r)); });
  bus.W32(0x81C8, 0x500A00);
  bus.SetCr(0x45, 1);
  // Detached before the checks because the callback refers to the local vector, which is destroyed
  // before the board.
  board.SetRegisterTrace(nullptr);
  // SetCr is a single 16-bit store of index and data, so it yields one record, not two. The
  // assertion must stop the test here, since lines[0] is read next.
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(lines[0].find("reg-write 081C8 PrimaryStride/4 00500A00"), std::string::npos) << lines[0];
  bool cr = false;
  for (const std::string& l : lines) cr |= l.find("cr-write CR45=01") != std::string::npos;
  EXPECT_TRUE(cr);
}

}  // namespace
}  // namespace z9::board::test
