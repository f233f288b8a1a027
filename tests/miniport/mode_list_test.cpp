// The mode lists per chip, memory and flat panel.
#include <gtest/gtest.h>

#include "memory_layout.h"
#include "rig.h"

namespace z9::miniport::testing {
namespace {

// Checks which modes the miniport lists for a given chip, memory size and flat panel, and how it
// reports them to callers. A test adjusts a MiniportConfig, builds a Rig from it, and then
// inspects Modes(), searches with FindMode, which gives a negative result for an absent mode, or
// sends the query calls. Changes to the configuration must come before the Rig is built. The
// memory layout is pinned by its own tests and then serves as the limit that listed modes have to
// respect.
struct ChipCase {
  Chip chip;
  uint32_t maxWidth;
  uint32_t attributeFlags;  // before the per-mode overlay bit
};

class ModeListPerChip : public ::testing::TestWithParam<ChipCase> {};

TEST_P(ModeListPerChip, HoldsDesktopModesAndTheEntriesTheDriverRejects) {
  const ChipCase& c = GetParam();
  MiniportConfig config = ConfigFor(c.chip);
  // With 16 MB, 1600 x 1200 at 32 bpp (7,680,000 bytes) would fit, so the widest mode found
  // reflects the chip and not the memory.
  config.memoryBytes = 16u << 20;
  Rig rig(config);
  auto modes = rig.miniport.Modes();
  ASSERT_FALSE(modes.empty());
  int fifteen = 0, planar = 0, text = 0, interlaced = 0, desktop = 0;
  uint32_t widest = 0;
  for (size_t i = 0; i < modes.size(); ++i) {
    const auto& m = modes[i];
    // The index equals the position in the list, which lets other tests use a mode number directly
    // as a subscript.
    EXPECT_EQ(m.ModeIndex, i);
    EXPECT_EQ(m.Length, sizeof(VIDEO_MODE_INFORMATION));
    if (m.BitsPerPlane == 15) ++fifteen;
    if (m.NumberOfPlanes == 4) ++planar;
    if (!(m.AttributeFlags & VIDEO_MODE_GRAPHICS)) ++text;
    if (IsDesktopMode(m)) {
      ++desktop;
      widest = std::max(widest, m.VisScreenWidth);
      if (IsInterlacedFrequency(m.Frequency)) ++interlaced;
      // The overlay bit depends on width alone: present up to and including 1280, absent at 1600.
      uint32_t expected = c.attributeFlags | (m.VisScreenWidth <= 1280 ? ModeOverlay : 0);
      EXPECT_EQ(m.DriverSpecificAttributeFlags, expected)
          << m.VisScreenWidth << "x" << m.VisScreenHeight;
      // The reported stride is the plain row size, also for tiled modes: 800 pixels at 16 bpp give
      // 1600, although a tiled row takes 1664 bytes.
      EXPECT_EQ(m.ScreenStride, m.VisScreenWidth * m.BitsPerPlane / 8);
    }
  }
  EXPECT_GE(fifteen, 1);
  EXPECT_GE(planar, 1);
  EXPECT_GE(text, 1);
  EXPECT_GE(interlaced, 2);
  EXPECT_EQ(widest, c.maxWidth);
  // Every depth at 640 x 480 and 60 Hz, and 75 Hz everywhere.
  for (uint32_t bpp : {8u, 16u, 32u}) {
    EXPECT_GE(rig.FindMode(640, 480, bpp, 60), 0) << bpp;
    EXPECT_GE(rig.FindMode(1024, 768, bpp, 75), 0) << bpp;
  }
  EXPECT_GE(desktop, 30);
}

// The test name picks a letter by the chip's enum value, so A, B and C must keep the values 0, 1
// and 2.
INSTANTIATE_TEST_SUITE_P(Chips, ModeListPerChip,
                         ::testing::Values(ChipCase{Chip::A, 1280, ModeCommandBuffer},
                                           ChipCase{Chip::B, 1600, ModeCommandBuffer},
                                           ChipCase{Chip::C, 1600,
                                                    ModeCommandBuffer | ModeWideAlignment |
                                                        ModeFillWait}),
                         [](const auto& info) { return std::string(1, "ABC"[int(info.param.chip)]); });

TEST(ModeList, EightBitModesUseASixBitDacAndTrueColourModesTheirMasks) {
  Rig rig(ConfigFor(Chip::B));
  auto modes = rig.miniport.Modes();
  const auto& m8 = modes[rig.FindMode(800, 600, 8, 60)];
  EXPECT_EQ(m8.NumberRedBits, 6u);
  EXPECT_TRUE(m8.AttributeFlags & VIDEO_MODE_PALETTE_DRIVEN);
  const auto& m16 = modes[rig.FindMode(800, 600, 16, 60)];
  // The three masks are 5, 6 and 5 bits wide and together cover the 16 bits without overlap.
  EXPECT_EQ(m16.RedMask, 0xF800u);
  EXPECT_EQ(m16.GreenMask, 0x07E0u);
  EXPECT_EQ(m16.BlueMask, 0x001Fu);
  const auto& m32 = modes[rig.FindMode(800, 600, 32, 60)];
  EXPECT_EQ(m32.RedMask, 0xFF0000u);
  EXPECT_EQ(m32.NumberGreenBits, 8u);
}

TEST(MemoryLayout, MatchesTheDriversLayout) {
  // The top reserve is the last 0x40000 bytes of the 0x800000. offscreenLimit is inclusive, the
  // byte just before the reserve, and the pointer image starts 0x800 bytes below the reserve.
  MemoryLayout eight = LayoutFor(8u << 20, false);
  EXPECT_EQ(eight.topReserveOffset, 0x7C0000u);
  EXPECT_EQ(eight.offscreenLimit, 0x7BFFFFu);
  EXPECT_EQ(eight.pointerImageOffset, 0x7BF800u);
  MemoryLayout reserved = LayoutFor(8u << 20, true);
  EXPECT_EQ(reserved.reservedAreaTop, 0x7BFFF8u);
  // The reserved area takes 0x20000 bytes below its top, and the extra 1 makes the limit the last
  // usable byte: 0x79FFF7.
  EXPECT_EQ(reserved.offscreenLimit, 0x7BFFF8u - 0x20001u);
  // Boards above 16 MB keep the reserve below 16 MB.
  EXPECT_EQ(LayoutFor(32u << 20, false).topReserveOffset, 0xFC0000u);
}

TEST(MemoryLayout, TiledScreensRoundRowsToSixteenLinesAndStridesToTiles) {
  EXPECT_EQ(ScreenBytesFor(800, 600, 2, ScreenLayout::Linear), 1600u * 600);
  // 1600 bytes round up to 13 tiles of 128, which is 1664, and 600 lines to 38 groups of 16, which
  // is 608. The next case is already a multiple of both and stays unchanged.
  EXPECT_EQ(ScreenBytesFor(800, 600, 2, ScreenLayout::Tiled), 1664u * 608);
  EXPECT_EQ(ScreenBytesFor(1024, 768, 4, ScreenLayout::Tiled), 4096u * 768);
  EXPECT_EQ(ScreenStrideFor(1152, 1, ScreenLayout::Linear), 1152u);
}

TEST(ModeList, LeavesOutModesThatDoNotFitTheMemory) {
  MiniportConfig config = ConfigFor(Chip::B);
  config.memoryBytes = 2u << 20;  // 0x1BF800 bytes below the pointer image
  Rig rig(config);
  // 2048 * 768 = 1,572,864 bytes, below the limit of 0x1BF800 = 1,833,984.
  EXPECT_GE(rig.FindMode(1024, 768, 16, 60), 0);  // 1.5 MB tiled
  EXPECT_GE(rig.FindMode(1024, 768, 16, 43), 0);  // interlaced, linear
  EXPECT_GE(rig.FindMode(1280, 1024, 8, 60), 0);
  EXPECT_LT(rig.FindMode(800, 600, 32, 60), 0);  // 3200 x 608 tiled
  EXPECT_LT(rig.FindMode(1280, 1024, 16, 60), 0);
  // 1,920,000 bytes would fit in 2 MB as such, but reach past the start of the pointer image,
  // which is the limit that counts.
  EXPECT_LT(rig.FindMode(1600, 1200, 8, 60), 0);
  MemoryLayout layout = LayoutFor(config.memoryBytes, false);
  for (const auto& m : rig.miniport.Modes()) {
    if (!IsDesktopMode(m)) continue;
    ScreenLayout l = IsTiledMode(m) ? ScreenLayout::Tiled : ScreenLayout::Linear;
    // Equality is allowed because the offset is the first byte of the pointer image, so a screen
    // of exactly that size ends just before it.
    EXPECT_LE(ScreenBytesFor(m.VisScreenWidth, m.VisScreenHeight, m.BitsPerPlane / 8, l),
              layout.pointerImageOffset);
  }
}

TEST(ModeList, AFlatPanelLimitsTheModesToItsSize) {
  MiniportConfig config = ConfigFor(Chip::C);
  config.panel.active = true;
  config.panel.width = 1024;
  config.panel.height = 768;
  Rig rig(config);
  for (const auto& m : rig.miniport.Modes()) {
    // Text modes are skipped; the size limit is checked for graphics modes only, including those
    // that are not desktop modes.
    if (!(m.AttributeFlags & VIDEO_MODE_GRAPHICS)) continue;
    EXPECT_LE(m.VisScreenWidth, 1024u);
    EXPECT_LE(m.VisScreenHeight, 768u);
  }
  EXPECT_GE(rig.FindMode(1024, 768, 32, 60), 0);
  EXPECT_GE(rig.FindMode(800, 600, 16, 75), 0);
  EXPECT_LT(rig.FindMode(1152, 864, 8, 60), 0);
  // The count and the entries agree, and mode numbers are unique.
  auto modes = rig.miniport.Modes();
  EXPECT_EQ(rig.Query(IOCTL_VIDEO_QUERY_NUM_AVAIL_MODES, 8).Dword(0), modes.size());
  // Strictly rising numbers rule out duplicates without comparing every pair.
  for (size_t i = 1; i < modes.size(); ++i) EXPECT_LT(modes[i - 1].ModeIndex, modes[i].ModeIndex);
}

TEST(ModeList, VariationWithOnlyRejectedEntries) {
  MiniportConfig config = ConfigFor(Chip::A);
  config.modeList = ModeListVariant::OnlyRejected;
  Rig rig(config);
  auto modes = rig.miniport.Modes();
  // Without this an empty list would pass the loop below, which has to see entries that are
  // present but not usable as a desktop.
  ASSERT_FALSE(modes.empty());
  for (const auto& m : modes) EXPECT_FALSE(IsDesktopMode(m));
}

TEST(ModeList, VariationWithoutCommandBuffer) {
  MiniportConfig config = ConfigFor(Chip::B);
  config.modeList = ModeListVariant::NoCommandBuffer;
  Rig rig(config);
  for (const auto& m : rig.miniport.Modes()) {
    EXPECT_EQ(m.DriverSpecificAttributeFlags & ModeCommandBuffer, 0u);
  }
  uint32_t query[6] = {};
  // The flag and the call have to agree: when no mode offers the command buffer, asking for it
  // must fail as well.
  EXPECT_NE(rig.Send(Z9_IOCTL_QUERY_COMMAND_BUFFER, query, 24, 24).status, 0u);
}

TEST(ModeList, AnswersCountAndEntriesWithinTheCallersBuffer) {
  Rig rig(ConfigFor(Chip::B));
  Answer num = rig.Query(IOCTL_VIDEO_QUERY_NUM_AVAIL_MODES, 8);
  ASSERT_EQ(num.status, 0u);
  EXPECT_EQ(num.returned, 8u);
  uint32_t count = num.Dword(0);
  EXPECT_EQ(count, rig.miniport.Modes().size());
  // The second value is the size of one entry; the buffer sizes below are multiples of it.
  EXPECT_EQ(num.Dword(1), 80u);
  for (ULONG size : {0u, 7u}) {
    Answer a = rig.Query(IOCTL_VIDEO_QUERY_NUM_AVAIL_MODES, size);
    EXPECT_EQ(a.status, ULONG(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(a.returned, 0u);
  }
  // One entry would fit in 80 bytes, yet the call is refused: the list is delivered whole or not
  // at all, and a buffer one byte short returns nothing.
  for (ULONG size : {0u, 80u, count * 80 - 1}) {
    Answer a = rig.Query(IOCTL_VIDEO_QUERY_AVAIL_MODES, size);
    EXPECT_EQ(a.status, ULONG(ERROR_INSUFFICIENT_BUFFER)) << size;
    EXPECT_EQ(a.returned, 0u);
  }
  Answer all = rig.Query(IOCTL_VIDEO_QUERY_AVAIL_MODES, count * 80);
  ASSERT_EQ(all.status, 0u);
  EXPECT_EQ(all.returned, count * 80);
  // The answer must be a byte-for-byte copy of the miniport's own list, in the same order.
  EXPECT_EQ(std::memcmp(all.bytes.data(), rig.miniport.Modes().data(), count * 80), 0);
}

}  // namespace
}  // namespace z9::miniport::testing
