// At 8 bpp a palette change reaches the DAC and changes what is shown.
#include <cstdlib>

#include "board_session.h"
#include "engine/palette.h"

namespace z9test {
namespace {

// Changes two palette entries through DrvSetPalette on an 8 bpp screen and follows them into the
// DAC and the scanned-out picture. The screen is filled with the two indices beforehand and never
// drawn again, so a changed colour can only come from the palette.
TEST(PaletteOnBoard, ASetPaletteChangesTheShownColours) {
  z9::World world(ConfigFor(z9::miniport::Chip::A));
  std::string error;
  ASSERT_TRUE(world.Start(&error)) << error;
  auto session = z9::DriverSession::Open(world, z9::DriverPath(), &error);
  ASSERT_TRUE(session) << error;
  ASSERT_TRUE(session->Enable(640, 480, 8, 60, &error)) << error;
  z9::eng::Device& device = session->Device();
  SURFOBJ* screen = EngLockSurface(device.primary());
  ASSERT_TRUE(FillSolid(device, screen, {0, 0, 640, 480}, 0x10));
  ASSERT_TRUE(FillSolid(device, screen, {100, 100, 200, 150}, 0x11));
  device.Synchronize(nullptr);
  EngUnlockSurface(screen);
  const uint32_t before = world.Board().ScanOut().at(0, 0);

  std::vector<ULONG> entries(256, 0);
  entries[0x10] = z9::eng::RgbValue(0x12, 0x34, 0x56);
  entries[0x11] = z9::eng::RgbValue(0xFF, 0x80, 0x04);
  HPALETTE palette = EngCreatePalette(PAL_INDEXED, 256, entries.data(), 0, 0, 0);
  ASSERT_NE(palette, nullptr);
  {
    z9::eng::PalObject palobj(palette);
    auto setPalette = device.table().Get<INDEX_DrvSetPalette>();
    // Loads two entries starting at 0x10, so just 0x10 and 0x11 change.
    ASSERT_TRUE(setPalette(device.dhpdev(), palobj.get(), 0, 0x10, 2));
    // The request holds 256 entries: a range past the DAC is refused.
    EXPECT_FALSE(setPalette(device.dhpdev(), palobj.get(), 0, 250, 7));
  }
  EngDeletePalette(palette);

  // A 6-bit DAC: the driver sends the top six bits of each gun.
  auto e = world.Board().DacEntry(0x11);
  // Each gun is shifted right by two: 0xFF gives 0x3F, 0x80 gives 0x20 and 0x04 gives 0x01.
  EXPECT_EQ(e.r, 0x3F);
  EXPECT_EQ(e.g, 0x20);
  EXPECT_EQ(e.b, 0x01);
  z9::Image shown = world.Board().ScanOut();
  const uint32_t after = shown.at(0, 0);
  EXPECT_NE(after, before);
  // Dropping two bits loses at most 3: 0x12 becomes 4 and comes back as about 0x10. The casts to
  // int let the difference go negative.
  auto near = [](uint32_t shownColour, uint32_t r, uint32_t g, uint32_t b) {
    return std::abs(int((shownColour >> 16) & 0xFF) - int(r)) <= 3 &&
           std::abs(int((shownColour >> 8) & 0xFF) - int(g)) <= 3 &&
           std::abs(int(shownColour & 0xFF) - int(b)) <= 3;
  };
  EXPECT_TRUE(near(after, 0x12, 0x34, 0x56)) << std::hex << after;
  EXPECT_TRUE(near(shown.at(150, 120), 0xFF, 0x80, 0x04)) << std::hex << shown.at(150, 120);
  // x = 99 is the last column left of the box, so it still shows index 0x10.
  EXPECT_EQ(shown.at(99, 120), after);
}

}  // namespace
}  // namespace z9test
