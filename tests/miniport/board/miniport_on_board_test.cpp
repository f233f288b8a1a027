// The miniport on the emulated board, without the driver: what its mode set,
// views, colour registers, power states and reset do to the board.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "ddi/bus.h"
#include "engine/bus_device.h"
#include "miniport/host/board_adapter.h"
#include "miniport/miniport.h"
#include "miniport/mode_table.h"

namespace z9::miniport {
namespace {

// Sends control codes to a miniport attached to an emulated board and reads the effects back from
// the board: its mode, scan-out, palette entries and registers. SetUp builds the board, then the
// adapter on it, then the miniport on the adapter, and starts the miniport. The members are
// destroyed in the reverse order, so their declaration order matters. Tests that look at the
// picture first set a mode, then map video memory with ShareLinear and write pixels through the
// mapping.
class OnBoard : public ::testing::Test {
 protected:
  void SetUp() override {
    boardConfig.variant = board::ChipVariant::B;
    boardConfig.videoMemorySize = 8u << 20;
    board = std::make_unique<board::Board>(boardConfig, eng::SystemHost());
    link = std::make_unique<BoardAdapter>(*board);
    miniport = std::make_unique<Miniport>(*link, ConfigForBoard(boardConfig));
    std::string error;
    ASSERT_TRUE(miniport->Start(&error)) << error;
  }
  // Returns the status, where 0 is success, and drops the returned byte count.
  ULONG Call(ULONG code, void* in, ULONG inSize, void* out, ULONG outSize) {
    ULONG returned = 0;
    return miniport->IoControl(code, in, inSize, out, outSize, &returned);
  }
  // When nothing matches, the failure is recorded but the test runs on with index 0, so later
  // errors in the same test may only be a consequence.
  uint32_t ModeIndex(uint32_t w, uint32_t h, uint32_t bpp, uint32_t hz) {
    for (const auto& m : miniport->Modes()) {
      if (IsDesktopMode(m) && m.VisScreenWidth == w && m.VisScreenHeight == h &&
          m.BitsPerPlane == bpp && m.Frequency == hz) {
        return m.ModeIndex;
      }
    }
    ADD_FAILURE() << "mode not listed";
    return 0;
  }
  // Maps the whole configured video memory from offset 0. `out` starts zeroed, so a call that
  // fills in nothing yields a null pointer.
  void* ShareLinear() {
    VIDEO_SHARE_MEMORY in{nullptr, 0, boardConfig.videoMemorySize, nullptr};
    VIDEO_SHARE_MEMORY_INFORMATION out{};
    EXPECT_EQ(Call(IOCTL_VIDEO_SHARE_VIDEO_MEMORY, &in, sizeof in, &out, sizeof out), 0u);
    return out.VirtualAddress;
  }

  board::BoardConfig boardConfig;
  std::unique_ptr<board::Board> board;
  std::unique_ptr<BoardAdapter> link;
  std::unique_ptr<Miniport> miniport;
};

TEST_F(OnBoard, TheModeSetAloneShowsTheLinearScreen) {
  VIDEO_MODE mode{ModeIndex(640, 480, 32, 60)};
  ASSERT_EQ(Call(IOCTL_VIDEO_SET_CURRENT_MODE, &mode, 4, nullptr, 0), 0u);
  EXPECT_EQ(board->Mode().width, 640u);
  EXPECT_EQ(board->Mode().bitsPerPixel, 32u);
  auto* pixels = static_cast<ULONG*>(ShareLinear());
  ASSERT_TRUE(pixels);
  // Pixel (x, y) at y * 2560 + 4 x, written through the register routines.
  for (uint32_t y = 0; y < 480; y += 7) {
    for (uint32_t x = 0; x < 640; x += 13) {
      // `pixels` counts ULONGs, so a row of 2560 bytes is 640 elements. The mask drops what x
      // carries past 24 bits: at (260, 0) the product 0x01040104 becomes 0x040104. The check below
      // must use the same expression.
      WRITE_REGISTER_ULONG(pixels + y * 640 + x, (x * 0x10001u + y * 0x100u) & 0xFFFFFF);
    }
  }
  z9::Image shown = board->ScanOut();
  ASSERT_EQ(shown.width, 640);
  ASSERT_EQ(shown.height, 480);
  for (uint32_t y = 0; y < 480; y += 7) {
    for (uint32_t x = 0; x < 640; x += 13) {
      ASSERT_EQ(shown.at(x, y), (x * 0x10001u + y * 0x100u) & 0xFFFFFF) << x << "," << y;
    }
  }
  EXPECT_EQ(board->Faults().Total(), 0u);
}

TEST_F(OnBoard, LinearTiledAndDirectDrawViewsAreMappedAndReleased) {
  // The last size, 0x6000000, is 96 MB on a board with 8 MB, so a view may span more address space
  // than there is memory.
  struct Case {
    uint32_t offset, size;
  } cases[] = {{0, 8u << 20}, {0x2000000, 608 * 8192}, {0, 0x6000000}};
  for (const Case& c : cases) {
    VIDEO_SHARE_MEMORY in{nullptr, c.offset, c.size, nullptr};
    VIDEO_SHARE_MEMORY_INFORMATION out{};
    ASSERT_EQ(Call(IOCTL_VIDEO_SHARE_VIDEO_MEMORY, &in, sizeof in, &out, sizeof out), 0u)
        << std::hex << c.offset;
    EXPECT_NE(out.VirtualAddress, nullptr);
    // A release is identified by the mapped address alone; offset and size stay zero. Each view is
    // released before the next one is mapped.
    VIDEO_SHARE_MEMORY release{nullptr, 0, 0, out.VirtualAddress};
    EXPECT_EQ(Call(IOCTL_VIDEO_UNSHARE_VIDEO_MEMORY, &release, sizeof release, nullptr, 0), 0u);
  }
  EXPECT_EQ(board->Faults().Total(), 0u);
}

TEST_F(OnBoard, ColourRegistersAreTheEightBitPalette) {
  VIDEO_MODE mode{ModeIndex(800, 600, 8, 60)};
  ASSERT_EQ(Call(IOCTL_VIDEO_SET_CURRENT_MODE, &mode, 4, nullptr, 0), 0u);
  // A 4-byte header, two little-endian 16-bit numbers for count and first entry, followed by 4
  // bytes per colour: 12 bytes for two.
  std::vector<uint8_t> clut(4 + 4 * 2, 0);
  clut[0] = 2, clut[2] = 7;                         // two entries from 7
  clut[4] = 0x3F, clut[5] = 0x20, clut[6] = 0x01;  // 6-bit values
  clut[8] = 0x00, clut[9] = 0x3F, clut[10] = 0x10;
  ASSERT_EQ(Call(IOCTL_VIDEO_SET_COLOR_REGISTERS, clut.data(), ULONG(clut.size()), nullptr, 0), 0u);
  EXPECT_EQ(board->DacEntry(7).r, 0x3F);
  EXPECT_EQ(board->DacEntry(8).g, 0x3F);
  auto* bytes = static_cast<UCHAR*>(ShareLinear());
  // At 8 bpp a byte in memory is a palette index, so these two pixels show the entries just
  // loaded.
  WRITE_REGISTER_UCHAR(bytes + 0, 7);
  WRITE_REGISTER_UCHAR(bytes + 1, 8);
  z9::Image shown = board->ScanOut();
  EXPECT_EQ(shown.at(0, 0), 0xFC8004u);  // 6-bit values shown shifted left by 2
  EXPECT_EQ(shown.at(1, 0), 0x00FC40u);
}

TEST_F(OnBoard, PowerStatesBlankThePictureWhileTheTimingRuns) {
  VIDEO_MODE mode{ModeIndex(640, 480, 32, 60)};
  ASSERT_EQ(Call(IOCTL_VIDEO_SET_CURRENT_MODE, &mode, 4, nullptr, 0), 0u);
  auto* pixels = static_cast<ULONG*>(ShareLinear());
  // A white pixel is needed first: on empty memory the black expected after power-off would prove
  // nothing.
  WRITE_REGISTER_ULONG(pixels, 0xFFFFFF);
  VIDEO_POWER_MANAGEMENT off{12, 1, VideoPowerOff};
  ASSERT_EQ(Call(IOCTL_VIDEO_SET_POWER_MANAGEMENT, &off, 12, nullptr, 0), 0u);
  EXPECT_EQ(board->ScanOut().at(0, 0), 0u);
  // Input status 1 still shows retrace coming and going.
  auto* status = static_cast<UCHAR*>(board->RegisterAperture()) + 0x83DA;
  bool sawRetrace = false, sawActive = false;
  // Ends once both states have been seen; the cap turns a status bit that never changes into a
  // failure instead of a hang.
  for (int i = 0; i < 20000 && !(sawRetrace && sawActive); ++i) {
    // Bit 3 of input status 1 is the VGA vertical retrace flag.
    bool bit = (READ_REGISTER_UCHAR(status) & 0x08) != 0;
    (bit ? sawRetrace : sawActive) = true;
  }
  EXPECT_TRUE(sawRetrace && sawActive);
  VIDEO_POWER_MANAGEMENT on{12, 1, VideoPowerOn};
  ASSERT_EQ(Call(IOCTL_VIDEO_SET_POWER_MANAGEMENT, &on, 12, nullptr, 0), 0u);
  // Nothing was redrawn, so the white pixel proves that the mode and the memory contents survived
  // the power-off.
  EXPECT_EQ(board->ScanOut().at(0, 0), 0xFFFFFFu);
}

TEST_F(OnBoard, ResetLeavesTheTextTimingAndTheChipIdentity) {
  VIDEO_MODE mode{ModeIndex(1024, 768, 16, 75)};
  ASSERT_EQ(Call(IOCTL_VIDEO_SET_CURRENT_MODE, &mode, 4, nullptr, 0), 0u);
  ASSERT_EQ(Call(IOCTL_VIDEO_RESET_DEVICE, nullptr, 0, nullptr, 0), 0u);
  EXPECT_EQ(board->Mode().width, 720u);
  EXPECT_EQ(board->Mode().height, 400u);
  // The chip identity is split over two CRT controller registers, high byte in 0x2D and low byte
  // in 0x2E.
  EXPECT_EQ(board->Cr(0x2D) << 8 | board->Cr(0x2E), int(ChipVariantB));
  // The board's clocks read back as the miniport programmed them.
  ASSERT_EQ(Call(IOCTL_VIDEO_SET_CURRENT_MODE, &mode, 4, nullptr, 0), 0u);
  uint8_t request[44] = {};
  uint8_t answer[112] = {};
  request[0] = 1;
  ASSERT_EQ(Call(Z9_IOCTL_OVERLAY_REQUEST, request, 44, answer, 112), 0u);
  // Little-endian, low byte first: 125 is 0x7D at 0x30 and 0 at 0x31.
  uint32_t memoryMHz = answer[0x30] | answer[0x31] << 8;
  EXPECT_EQ(memoryMHz, 125u);
}

}  // namespace
}  // namespace z9::miniport
