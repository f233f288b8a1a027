// The mode list as the engine sees it, and mode selection.
#include "core/modes.h"

#include "driver_fixture.h"

namespace z9test {
namespace {

using Modes = DriverFixture;

// Feeds hand-made mode lists to DrvGetModes and to Enable, and checks which modes reach the engine
// and how GDIINFO, DEVINFO and the PDEV describe the chosen one. Planar and Text build entries the
// driver must pass over. The fixture's devmode starts zeroed, so Enable takes the first usable
// entry of miniport.modes. Tests that enable twice disable and null pdev in between, since Enable
// overwrites the pointer.
VIDEO_MODE_INFORMATION Planar(ULONG index) {
  auto m = FakeMiniport::Mode(index, 640, 480, 8, 60);
  m.NumberOfPlanes = 4;
  m.BitsPerPlane = 1;
  return m;
}

VIDEO_MODE_INFORMATION Text(ULONG index) {
  auto m = FakeMiniport::Mode(index, 640, 480, 8, 60);
  // Replaces the whole flag word, so the graphics bit is gone and the entry counts as a text mode.
  m.AttributeFlags = VIDEO_MODE_COLOR;
  return m;
}

TEST_F(Modes, OnlyUnusableModesGiveNoRecordsButCountInTheSize) {
  miniport.modes = {FakeMiniport::Mode(0, 640, 480, 15, 60), Planar(1), Text(2)};
  std::vector<DEVMODEW> out(4);
  EXPECT_EQ(DrvGetModes(miniport.handle(), ULONG(out.size() * 220), out.data()), 0u);
  // The size query does not filter: three listed modes give 660 bytes although none is usable, so
  // the size is an upper bound.
  EXPECT_EQ(DrvGetModes(miniport.handle(), 0, nullptr), 3u * 220);
}

TEST_F(Modes, RecordsDescribeEachUsableModeInListOrder) {
  miniport.modes = {FakeMiniport::Mode(0, 640, 480, 15, 60), FakeMiniport::Mode(1, 800, 600, 16, 75),
                    Planar(2), FakeMiniport::Mode(3, 1024, 768, 32, 60)};
  std::vector<DEVMODEW> out(4);
  // A non-zero fill, so that the zeros expected below must have been written by the driver.
  for (auto& d : out) std::memset(&d, 0xCC, sizeof(d));
  ASSERT_EQ(DrvGetModes(miniport.handle(), 4 * 220, out.data()), 2u * 220);
  const std::u16string name(out[0].dmDeviceName);
  EXPECT_EQ(name, u"Z9TARVEX");
  // The name's eight characters end at index 8; a zero at index 9 shows that the rest of the field
  // was cleared too.
  EXPECT_EQ(out[0].dmDeviceName[9], 0);
  EXPECT_EQ(out[0].dmSpecVersion, 0x0401);
  EXPECT_EQ(out[0].dmDriverVersion, 0x0401);
  EXPECT_EQ(out[0].dmSize, 220);
  EXPECT_EQ(out[0].dmDriverExtra, 0);
  // The bits for depth, width, height, display flags and frequency.
  EXPECT_EQ(out[0].dmFields, 0x007C0000u);
  EXPECT_EQ(out[0].dmBitsPerPel, 16u);
  EXPECT_EQ(out[0].dmPelsWidth, 800u);
  EXPECT_EQ(out[0].dmDisplayFrequency, 75u);
  EXPECT_EQ(out[1].dmBitsPerPel, 32u);
  EXPECT_EQ(out[1].dmPelsHeight, 768u);
  // The unused records are zeroed.
  EXPECT_EQ(out[2].dmSize, 0);
  EXPECT_EQ(out[3].dmFields, 0u);
}

TEST_F(Modes, ABufferTooSmallForOneRecordReceivesNothing) {
  std::vector<uint8_t> buffer(219, 0xCC);
  EXPECT_EQ(DrvGetModes(miniport.handle(), 219, reinterpret_cast<DEVMODEW*>(buffer.data())), 0u);
}

TEST_F(Modes, AnAllZeroDevmodeSelectsTheFirstUsableMode) {
  miniport.modes = {FakeMiniport::Mode(4, 640, 480, 15, 60), FakeMiniport::Mode(5, 800, 600, 8, 60)};
  ASSERT_NE(Enable(), nullptr);
  // The miniport's own mode number, not the position in the list, which would be 1.
  EXPECT_EQ(pdev->ModeIndex, 5u);
  EXPECT_EQ(pdev->ScreenWidth, 800);
  EXPECT_EQ(gdi.ulHorzRes, 800u);
  EXPECT_EQ(gdi.ulPanningHorzRes, 800u);
}

TEST_F(Modes, TrueColourModesAreTiledExceptAt43And48Hz) {
  struct Case {
    ULONG bpp, hz;
    ULONG tiled;
  } cases[] = {{16, 60, 1}, {16, 43, 0}, {16, 48, 0}, {32, 75, 1}, {32, 48, 0}, {8, 60, 0}};
  for (const Case& c : cases) {
    // With a single entry and a zeroed devmode, this mode is the one selected.
    miniport.modes = {FakeMiniport::Mode(0, 1024, 768, c.bpp, c.hz)};
    ASSERT_NE(Enable(), nullptr);
    EXPECT_EQ(pdev->TiledPrimary, c.tiled) << c.bpp << " bpp " << c.hz << " Hz";
    DrvDisablePDEV(HandleOf(pdev));
    pdev = nullptr;
  }
}

TEST_F(Modes, CapabilitiesFollowTheDepth) {
  auto m = FakeMiniport::Mode(0, 800, 600, 8, 60);
  m.NumberRedBits = m.NumberGreenBits = m.NumberBlueBits = 6;
  miniport.modes = {m};
  devmode.dmLogPixels = 96;
  ASSERT_NE(Enable(), nullptr);
  // Eight bits less the DAC's six.
  EXPECT_EQ(pdev->PaletteShift, 2u);
  EXPECT_EQ(pdev->HookFlags, 0x1579u);
  EXPECT_EQ(gdi.ulVersion, 0x4000u);
  // A palette device reports the 20 static system colours here, and its 256 entries in
  // ulNumPalReg.
  EXPECT_EQ(gdi.ulNumColors, 20u);
  EXPECT_EQ(gdi.ulNumPalReg, 256u);
  EXPECT_EQ(gdi.ulDACRed, 6u);
  EXPECT_EQ(gdi.ulLogPixelsX, 96u);
  EXPECT_EQ(gdi.ulHTOutputFormat, 4u);
  // Chromaticities carry four decimals: 3127 stands for 0.3127.
  EXPECT_EQ(gdi.ciDevice.AlignmentWhite.x, 3127);
  EXPECT_EQ(devinfo.flGraphicsCaps, 0x0028552Cu);
  EXPECT_EQ(devinfo.iDitherFormat, ULONG(BMF_8BPP));
  EXPECT_EQ(std::u16string(devinfo.lfAnsiFixFont.lfFaceName), u"Courier");
  EXPECT_EQ(devinfo.lfAnsiFixFont.lfPitchAndFamily, 1);
  DrvDisablePDEV(HandleOf(pdev));
  pdev = nullptr;

  miniport.modes = {FakeMiniport::Mode(0, 800, 600, 16, 60)};
  ASSERT_NE(Enable(), nullptr);
  EXPECT_EQ(pdev->BytesPerPixel, 2);
  EXPECT_EQ(pdev->RedMask, 0xF800u);
  // All ones, because the colours no longer come from a palette; the palette capabilities checked
  // below go away as well.
  EXPECT_EQ(gdi.ulNumColors, 0xFFFFFFFFu);
  EXPECT_EQ(gdi.ulNumPalReg, 0u);
  EXPECT_EQ(gdi.ulHTOutputFormat, 5u);
  EXPECT_EQ(devinfo.iDitherFormat, ULONG(BMF_16BPP));
  EXPECT_EQ(devinfo.flGraphicsCaps, 0x0028552Cu & ~(GCAPS_PALMANAGED | GCAPS_COLOR_DITHER));
}

TEST_F(Modes, AShortModeEntryLengthIsRefused) {
  // Shorter than a VIDEO_MODE_INFORMATION, so even the size query must answer 0.
  miniport.modeEntryLength = 40;
  EXPECT_EQ(DrvGetModes(miniport.handle(), 0, nullptr), 0u);
}

}  // namespace
}  // namespace z9test
