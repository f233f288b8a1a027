// Every mode the driver reports on each chip variant enables, shows what is
// drawn on the screen, and disables with nothing left allocated.
#include "board_session.h"
#include "engine/frontend/canvas.h"
#include "engine/frontend/picture.h"
#include "engine/frontend/scenes.h"

namespace z9test {
namespace {

// Takes the modes the driver reports on one chip variant and puts each through enable, drawing,
// scan-out and disable on the same emulated board. Two solid fills are checked pixel by pixel
// first; then a desktop scene is drawn both through the driver and on a software canvas, and the
// pictures are compared. Each mode gets a session of its own, and nothing may be left allocated
// once it closes.
class EveryMode : public ::testing::TestWithParam<z9::miniport::Chip> {};

TEST_P(EveryMode, EnablesShowsTheScreenAndDisablesCleanly) {
  z9::World world(ConfigFor(GetParam()));
  std::string error;
  ASSERT_TRUE(world.Start(&error)) << error;
  std::vector<DEVMODEW> modes;
  {
    // This session only lists the modes; it closes at the end of the block so that each mode below
    // starts from a fresh one.
    auto session = z9::DriverSession::Open(world, z9::DriverPath(), &error);
    ASSERT_TRUE(session) << error;
    modes = session->Modes();
  }
  // The desktop sizes at every depth are among them.
  std::set<std::string> names;
  for (const DEVMODEW& m : modes) names.insert(z9::ModeName(m));
  for (const char* expected : {"640x480x8@60", "800x600x16@60", "1024x768x32@60"})
    EXPECT_TRUE(names.count(expected)) << expected;
  EXPECT_GE(modes.size(), 12u);
  for (const DEVMODEW& mode : modes) {
    SCOPED_TRACE(z9::ModeName(mode));
    {
      auto session = z9::DriverSession::Open(world, z9::DriverPath(), &error);
      ASSERT_TRUE(session) << error;
      ASSERT_TRUE(session->Enable(mode.dmPelsWidth, mode.dmPelsHeight, mode.dmBitsPerPel,
                                  mode.dmDisplayFrequency, &error))
          << error;
      z9::eng::Device& device = session->Device();
      SURFOBJ* screen = EngLockSurface(device.primary());
      ASSERT_NE(screen, nullptr);
      const LONG w = LONG(mode.dmPelsWidth), h = LONG(mode.dmPelsHeight);
      const ULONG bpp = mode.dmBitsPerPel;
      // Palette entries 249 and 250 are the default full red and green.
      ASSERT_TRUE(FillSolid(device, screen, {0, 0, w, h}, DeviceColour(bpp, 249, 0xFF0000)));
      // At 640 x 480 the box runs from (603, 459) to the exclusive corner (640, 480).
      const RECTL box = {w - 37, h - 21, w, h};  // reaches the last row and column
      ASSERT_TRUE(FillSolid(device, screen, box, DeviceColour(bpp, 250, 0x00FF00)));
      // Drawing is queued, so it has to be finished before the board's picture is read.
      device.Synchronize(nullptr);
      EngUnlockSurface(screen);

      z9::Image shown = world.Board().ScanOut();
      ASSERT_EQ(shown.width, w);
      ASSERT_EQ(shown.height, h);
      // The shown value of a colour depends on the depth and the DAC, so both are sampled from the
      // picture, checked for plausibility, and then used as the reference for every pixel.
      const uint32_t red = shown.at(0, 0), green = shown.at(w - 1, h - 1);
      EXPECT_EQ(red & 0xFF00FF, red) << std::hex << red;        // no green channel
      // A bound rather than 0xFF, since a full six-bit gun shifted up to eight bits gives only
      // 0xFC.
      EXPECT_GT(red >> 16, 0xF0u);
      EXPECT_GT((green >> 8) & 0xFF, 0xF0u) << std::hex << green;
      EXPECT_NE(red, green);
      // Mismatches are counted and reported once; a check per pixel could print hundreds of
      // thousands of failures.
      size_t wrong = 0;
      for (LONG y = 0; y < h; ++y)
        for (LONG x = 0; x < w; ++x) {
          bool inBox = x >= box.left && y >= box.top;
          wrong += shown.at(x, y) != (inBox ? green : red);
        }
      EXPECT_EQ(wrong, 0u);

      // The desktop scene through the driver against the software reference.
      auto canvas = z9::frontend::Canvas::OnDevice(device, [&] { return world.Board().ScanOut(); });
      ASSERT_TRUE(canvas);
      auto reference = z9::frontend::Canvas::ReferenceLike(*canvas);
      ASSERT_TRUE(reference);
      const z9::frontend::Scene* desktop = z9::frontend::FindScene("desktop");
      ASSERT_NE(desktop, nullptr);
      ASSERT_TRUE(desktop->draw(*canvas, &error)) << error;
      ASSERT_TRUE(desktop->draw(*reference, &error)) << error;
      canvas->MovePointer(-1, -1);  // the pointer is not part of the comparison
      z9::Image expected = reference->Picture();
      // At 8 bpp the colours pass through the DAC, which may hold fewer bits per gun than the
      // reference picture, so the reference is cut to the same width.
      if (bpp == 8) z9::frontend::CutToDacWidth(&expected, int(world.Board().Mode().dacBits));
      z9::frontend::Comparison c = z9::frontend::ComparePictures(expected, canvas->Picture());
      EXPECT_EQ(c.mismatched, 0u) << "first at (" << c.x << ", " << c.y << ")";
      EXPECT_EQ(world.Board().Faults().Total(), 0u);
    }
    EXPECT_EQ(z9::eng::OutstandingCount(), 0u) << z9::eng::DescribeOutstanding();
  }
}

INSTANTIATE_TEST_SUITE_P(Chips, EveryMode,
                         ::testing::Values(z9::miniport::Chip::A, z9::miniport::Chip::B,
                                           z9::miniport::Chip::C),
                         [](const auto& info) {
                           // Names each instance by the chip's enum value, which must be 0 to 2
                           // here; another chip needs another letter in the string.
                           return std::string(1, "ABC"[int(info.param)]);
                         });

}  // namespace
}  // namespace z9test
