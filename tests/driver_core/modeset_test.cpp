// The mode set: stride, memory layout, the pointer decision and the
// engine's register sequence.
#include "driver_fixture.h"
#include "engine/cmdbuf.h"
#include "heap/heap.h"

namespace z9test {
namespace {

// Runs SetModeAndInitEngine on an enabled PDEV and compares the resulting memory layout, the
// register writes and the miniport requests with worked values. EnableWith lists a single mode, so
// the zeroed devmode selects it, and then maps the apertures, which the mode set needs for its
// register accesses. The fake board logs writes and requests in order; tests clear a log when they
// want to see the mode set's own entries.
class ModeSetTest : public DriverFixture {
 protected:
  PDEV* EnableWith(VIDEO_MODE_INFORMATION mode) {
    miniport.modes = {mode};
    if (!Enable()) return nullptr;
    MapApertures();
    return pdev;
  }
  ULONG LastWrite(uint32_t offset) {
    // Searches from the newest entry, so a register written several times yields its final value.
    // A register that was not written fails the test here, which keeps the returned 0 from passing
    // as a match.
    for (auto it = miniport.registers.writes.rbegin(); it != miniport.registers.writes.rend(); ++it)
      if (it->offset == offset) return it->value;
    ADD_FAILURE() << "no write to " << std::hex << offset;
    return 0;
  }
};

TEST_F(ModeSetTest, StrideIsRoundedForTheLayout) {
  struct Case {
    ULONG bpp, hz;
    ULONG previousAttributes;
    LONG stride;
  } cases[] = {
      {8, 60, 0, 1440},        // a multiple of 32 stays
      {8, 60, 0x1000, 1472},   // wide alignment before: a multiple of 64
      {16, 60, 0, 1536},       // tiled: a multiple of 128
  };
  for (const Case& c : cases) {
    auto mode = FakeMiniport::Mode(0, 720, 480, c.bpp, c.hz);
    // 1440 tells the three roundings apart: it is 45 x 32, but lies between multiples of 64 and of
    // 128, giving 23 x 64 = 1472 and 12 x 128 = 1536.
    mode.ScreenStride = 1440;
    ASSERT_NE(EnableWith(mode), nullptr);
    // Has to be in place before the mode set, which reads the earlier alignment from these flags.
    pdev->AttributeFlags |= c.previousAttributes;
    ASSERT_TRUE(SetModeAndInitEngine(pdev, ModeSet::Enable));
    EXPECT_EQ(pdev->ScreenStride, c.stride) << c.bpp << " " << c.previousAttributes;
    // In pixels, not bytes: the tiled case gives 1536 / 2 = 768.
    EXPECT_EQ(pdev->MemoryPitchPixels, c.stride / pdev->BytesPerPixel);
    DrvDisablePDEV(HandleOf(pdev));
    pdev = nullptr;
  }
}

TEST_F(ModeSetTest, APointerImageInsideTheScreenMeansNoHardwarePointer) {
  // 4 MB at 1600 x 1200 x 32 bpp: the pointer image row lies inside the screen.
  ASSERT_NE(EnableWith(FakeMiniport::Mode(0, 1600, 1200, 32, 48)), nullptr);
  ASSERT_TRUE(SetModeAndInitEngine(pdev, ModeSet::Enable));
  EXPECT_TRUE(pdev->AttributeFlags & AttrNoHardwarePointer);
  // Rows that fit in memory, not visible lines: 0x3BFFFF / 6400 = 614, although the mode has 1200
  // lines.
  EXPECT_EQ(pdev->MemoryRows, LONG(pdev->OffscreenLimit / 6400));
}

TEST_F(ModeSetTest, TheScreenEndsAboveThePointerImage) {
  ASSERT_NE(EnableWith(FakeMiniport::Mode(0, 640, 480, 8, 60)), nullptr);
  ASSERT_TRUE(SetModeAndInitEngine(pdev, ModeSet::Enable));
  EXPECT_FALSE(pdev->AttributeFlags & AttrNoHardwarePointer);
  EXPECT_EQ(pdev->MemoryRows, LONG(0x3BF800 / 640));
  // Enable left the limit at 0x3BFFFF; it drops to the pointer image's offset so that offscreen
  // memory ends before the image. The rows follow: 0x3BF800 / 640 = 6140.
  EXPECT_EQ(pdev->OffscreenLimit, 0x3BF800u);
}

TEST_F(ModeSetTest, TiledRowsAreAMultipleOfSixteen) {
  ASSERT_NE(EnableWith(FakeMiniport::Mode(0, 800, 600, 16, 60)), nullptr);
  ASSERT_TRUE(SetModeAndInitEngine(pdev, ModeSet::Enable));
  // 800 pixels take 1600 bytes, rounded up to 13 x 128 = 1664.
  EXPECT_EQ(pdev->ScreenStride, 1664);
  EXPECT_EQ(pdev->MemoryRows % 16, 0);
  EXPECT_EQ(pdev->TiledStride, 8192);
}

TEST_F(ModeSetTest, TheSecondProcessorIsAskedForOnlyOnEarlyChipVariantC) {
  miniport.hardwareInfo[0] = ChipVariantC;
  miniport.registry[RegistryName(u"\\Registry\\Machine\\Hardware\\Description\\System\\CentralProcessor\\1", u"~MHz")] = 700;
  for (UCHAR revision : {UCHAR(2), UCHAR(3)}) {
    ASSERT_NE(EnableWith(FakeMiniport::Mode(0, 640, 480, 8, 60)), nullptr);
    miniport.registers.cr[0x2F] = revision;
    // Enable queries the registry as well, so its requests must not be counted here.
    miniport.requests.clear();
    // Drops what enable found, so the bits 0x10002 checked below can come from the mode set alone.
    pdev->AttributeFlags = 0;
    ASSERT_TRUE(SetModeAndInitEngine(pdev, ModeSet::Enable));
    bool asked = miniport.Count(Z9_IOCTL_QUERY_REGISTRY_DWORD) > 0;
    EXPECT_EQ(asked, revision == 2);
    EXPECT_EQ((pdev->AttributeFlags & 0x10002) == 0x10002, revision == 2);
    EXPECT_EQ(miniport.Count(Z9_IOCTL_ENGINE_READY), 1);
    DrvDisablePDEV(HandleOf(pdev));
    pdev = nullptr;
  }
}

TEST_F(ModeSetTest, AnUnwrittenRegistryStatusIsNotTakenForAValue) {
  miniport.registryLeavesStatus = true;
  miniport.registry[RegistryName(u"\\Registry\\Machine\\Hardware\\Description\\System\\CentralProcessor\\1", u"~MHz")] = 700;
  ASSERT_NE(EnableWith(FakeMiniport::Mode(0, 640, 480, 8, 60)), nullptr);
  // The value 700 is there, but the request's status was not filled in. Enable must then go on as
  // with one processor.
  EXPECT_EQ(miniport.lastCommandBufferMp, 0u);
}

TEST_F(ModeSetTest, EngineRegistersAreProgrammedForTheMode) {
  miniport.registers.values[0x48C18] = 0xABCD000F;
  ASSERT_NE(EnableWith(FakeMiniport::Mode(0, 1024, 768, 32, 60)), nullptr);
  miniport.registers.writes.clear();
  ASSERT_TRUE(SetModeAndInitEngine(pdev, ModeSet::Enable));
  const auto& w = miniport.registers.writes;
  std::vector<uint32_t> fetch;
  for (const auto& x : w)
    if (x.offset == 0x48C18) fetch.push_back(x.value);
  // The order matters. The first write loses the upper half, 0xABCD000F AND 0xFFF7 being 7, so the
  // second needs a value read before it to bring 0xABCD back.
  ASSERT_EQ(fetch.size(), 3u);
  EXPECT_EQ(fetch[0], 0x0007u);         // r AND 0xFFF7
  EXPECT_EQ(fetch[1], 0xABCD0007u);     // bit 3 cleared, bit 1 set, high half kept
  EXPECT_EQ(fetch[2], 0xABCD000Fu);     // bits 2 and 3 set on the current value
  EXPECT_EQ(LastWrite(0x48C10), 0x78207220u);
  EXPECT_EQ(LastWrite(0x48C0C), (0x00F00000u & ~0x1Eu) | 1);
  // The reserve's offset in units of 2 KB: 0x3C0000 >> 11 = 0x780.
  EXPECT_EQ(LastWrite(0x48C14), (0x3C0000u >> 11) | 0x40000000u);
  // The 4096-byte stride appears twice, in the low bits and shifted up by 17, which makes
  // 0xE0001000.
  EXPECT_EQ(LastWrite(0x81C8), (4096u & 0x1FFF) | ((4096u << 17) & 0xFFFFE000) | 0xC0000000);
  EXPECT_EQ(LastWrite(0x8128), 0xFFFFFFFFu);
  // The top byte takes the width in units of 32 pixels, rounded up: 1055 / 32 gives 32, so the
  // register gets 0xE0000000.
  EXPECT_EQ(LastWrite(0x48C40), (((1024u + 31) << 19) & 0xFF000000) | 0xC0000000);
  // Pitch in pixels, then depth in bits 16 to 23: 0x13200400 in all.
  EXPECT_EQ(pdev->PrimaryDescriptor, 1024u | 32u << 16 | 0x13u << 24);
  EXPECT_EQ(LastWrite(0x816C), pdev->PrimaryDescriptor | 9);
  EXPECT_EQ(LastWrite(0x8168), 0u);
  EXPECT_EQ((pdev->TextDstDescriptor >> 16) & 0xFF, 32u);
  EXPECT_EQ(pdev->PixelShift, 2u);
  EXPECT_TRUE(miniport.registers.cr[0x88] & 0x10);
  EXPECT_EQ(miniport.registers.cr[0x50] & 0xC1, 0xC1);
  EXPECT_EQ(miniport.registers.cr[0x69] & 0x80, 0x80);
  auto sr = miniport.registers.IndexedWrites(0x83C4);
  std::vector<int> sr01;
  for (auto& p : sr)
    if (p.first == 0x01) sr01.push_back(p.second);
  // Bit 5 of SR01 turns the VGA screen off, so the display goes dark first and comes back
  // afterwards.
  EXPECT_EQ(sr01, (std::vector<int>{0x21, 0x01}));
  // The global descriptor is written last.
  EXPECT_EQ(w.back().offset, 0x816Cu);
}

TEST_F(ModeSetTest, HandingTheBoardBackOnChipVariantC) {
  miniport.hardwareInfo[0] = ChipVariantC;
  ASSERT_NE(EnableWith(FakeMiniport::Mode(0, 640, 480, 8, 60)), nullptr);
  ASSERT_TRUE(SetModeAndInitEngine(pdev, ModeSet::Enable));
  miniport.requests.clear();
  EXPECT_TRUE(SetModeAndInitEngine(pdev, ModeSet::Disable));
  // The engine must be released before the reset, while the mode it was set up for still stands.
  EXPECT_EQ(miniport.requests,
            (std::vector<ULONG>{Z9_IOCTL_ENGINE_RELEASE, IOCTL_VIDEO_RESET_DEVICE}));
  // A failed reset takes the engine back.
  miniport.requests.clear();
  miniport.failures[IOCTL_VIDEO_RESET_DEVICE] = 1;
  EXPECT_FALSE(SetModeAndInitEngine(pdev, ModeSet::Disable));
  EXPECT_EQ(miniport.requests, (std::vector<ULONG>{Z9_IOCTL_ENGINE_RELEASE, IOCTL_VIDEO_RESET_DEVICE,
                                                   Z9_IOCTL_ENGINE_READY}));
}

}  // namespace
}  // namespace z9test
