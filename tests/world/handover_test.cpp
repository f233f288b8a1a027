// A screen hand-over in a mode that keeps the overlay unit on, on a flat
// panel wider than the desktop: afterwards the display registers, and the
// picture, are those after enable.
#include <map>

#include "linked_world.h"

namespace z9test {
namespace {

// Values are keyed by register name, so one comparison covers the whole set and a mismatch can be
// printed by name.
struct DisplayRegisters {
  std::map<std::string, uint32_t> values;
  bool operator==(const DisplayRegisters&) const = default;
};

DisplayRegisters Read(z9::board::Board& b) {
  DisplayRegisters r;
  r.values["CR67"] = b.Cr(0x67);
  r.values["CR65"] = b.Cr(0x65);
  r.values["CR90"] = b.Cr(0x90);
  r.values["CR5D"] = b.Cr(0x5D);
  r.values["SR61"] = b.Sr(0x61);
  r.values["SR66"] = b.Sr(0x66);
  r.values["SR67"] = b.Sr(0x67);
  r.values["PrimaryFormat"] = b.ReadRegister(0x8180);
  r.values["PrimaryWindowSize"] = b.ReadRegister(0x81F4);
  r.values["PrimaryStride"] = b.ReadRegister(0x81C8);
  return r;
}

// gtest finds this operator through the argument's type and uses it to print both sides when a
// comparison fails.
std::ostream& operator<<(std::ostream& out, const DisplayRegisters& r) {
  for (const auto& [name, value] : r.values) out << name << "=" << std::hex << value << " ";
  return out;
}

TEST(ScreenHandover, KeepsTheCentringModeOfAnOverlayUnitKeptOn) {
  using z9::miniport::Chip;
  // The using declaration above hides the helper function of the same name inside this test, which
  // is why the call below is written z9test::Chip.
  struct Case {
    const char* what;
    Chip chip;
    uint32_t pw, ph, h, v;
    ULONG width, height, bpp;
  } cases[] = {
      {"1024x768x16 on 1280x1024 at 9:8, chip B", Chip::B, 1280, 1024, 3, 0, 1024, 768, 16},
      {"1024x768x32 on 1280x1024, chip A", Chip::A, 1280, 1024, 0, 0, 1024, 768, 32},
      {"1152x864x8 on 1280x1024, chip B", Chip::B, 1280, 1024, 0, 0, 1152, 864, 8},
      {"1024x768x16 on 1024x768, chip A (no centring)", Chip::A, 1024, 768, 0, 0, 1024, 768, 16},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    z9::miniport::MiniportConfig config = z9test::Chip(c.chip);
    config.panel = {true, c.pw, c.ph, 2, c.h, c.v};
    LinkedWorld w(config);
    std::string error;
    ASSERT_TRUE(w.Enable(c.width, c.height, c.bpp, 60, &error)) << error;
    // Without this bit the case would not exercise a unit that stays on, so the test stops here.
    ASSERT_TRUE(w.pdev()->AttributeFlags & 0x200) << "the overlay unit is not kept on";
    SURFOBJ* screen = w.Screen();
    // Here x is a byte offset, not a pixel: at 16 bpp, 1024 bytes span the left 512 pixels of a
    // line. The value varies with both coordinates, as in 3 ^ 7 = 4, so a shifted picture shows up
    // in the comparison.
    for (ULONG y = 0; y < c.height; y += 7)
      for (ULONG x = 0; x < c.width; x += 3)
        WRITE_REGISTER_UCHAR(static_cast<BYTE*>(screen->pvScan0) + LONG(y) * screen->lDelta + x,
                             UCHAR(x ^ y));
    // The baseline is taken after the pattern is drawn and before the first hand-over.
    const DisplayRegisters enabled = Read(w.board());
    const z9::Image before = w.board().ScanOut();
    // The second round starts from what the first take-back left, so an error that appears only on
    // a repeat is caught too.
    for (int round = 0; round < 2; ++round) {
      ASSERT_TRUE(w.device().AssertMode(z9::eng::ModeAssert::GiveAway));
      ASSERT_TRUE(w.device().AssertMode(z9::eng::ModeAssert::TakeBack));
      EXPECT_EQ(Read(w.board()), enabled) << "after hand-over " << round + 1;
      // Compared inside EXPECT_TRUE so that a failure doesn't print every pixel of both pictures.
      EXPECT_TRUE(w.board().ScanOut().pixels == before.pixels) << "after hand-over " << round + 1;
    }
    EXPECT_EQ(w.board().Faults().Total(), 0u);
  }
}

}  // namespace
}  // namespace z9test
