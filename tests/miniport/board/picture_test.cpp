// The board test picture through the miniport, in a tiled 32-bpp mode and an
// 8-bpp mode: pinned checksums of the scan-out, spot checks of pixels whose
// colour follows from the commands alone, and no faults. A mismatch writes
// the picture as a PNG for inspection.
#include <gtest/gtest.h>

#include <string>

#include "image/image.h"
#include "miniport/host/board_session.h"
#include "miniport/host/test_picture.h"

namespace z9::miniport {
namespace {

struct PictureCase {
  const char* name;
  board::ChipVariant chip;
  ModeRequest mode;
  bool tiled;
  uint64_t checksum;
};

// Scan-out colour of an RGB value drawn in the mode: 8 bpp goes through the
// 3-3-2 palette and the 6-bit DAC, 16 bpp through 5:6:5.
uint32_t Shown(const ScreenSetup& screen, uint32_t rgb) {
  uint32_t r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
  switch (screen.bytesPerPixel) {
    case 1: {
      uint32_t pr = ((r >> 5) * 255 / 7) >> 2 << 2, pg = ((g >> 5) * 255 / 7) >> 2 << 2;
      uint32_t pb = ((b >> 6) * 255 / 3) >> 2 << 2;
      return pr << 16 | pg << 8 | pb;
    }
    case 2: {
      uint32_t r5 = r >> 3, g6 = g >> 2, b5 = b >> 3;
      return (r5 << 3 | r5 >> 2) << 16 | (g6 << 2 | g6 >> 4) << 8 | (b5 << 3 | b5 >> 2);
    }
    default: return rgb;
  }
}

class BoardPicture : public ::testing::TestWithParam<PictureCase> {};

TEST_P(BoardPicture, MatchesTheReference) {
  const PictureCase& c = GetParam();
  board::BoardConfig config;
  config.variant = c.chip;
  config.videoMemorySize = 16u << 20;
  std::string error;
  auto session = BoardSession::Open(config, c.mode, &error);
  ASSERT_TRUE(session) << error;
  const ScreenSetup& screen = session->Screen();
  EXPECT_EQ(screen.tiled, c.tiled);
  ASSERT_TRUE(DrawTestPicture(*session));
  z9::Image picture = session->Board().ScanOut();
  ASSERT_EQ(picture.width, int(c.mode.width));
  ASSERT_EQ(picture.height, int(c.mode.height));

  board::FaultCounts faults = session->Board().Faults();
  EXPECT_EQ(faults.engine, 0u);
  EXPECT_EQ(faults.fetch, 0u);
  EXPECT_EQ(faults.bus, 0u);

  // Pixels whose colour follows from one command each.
  struct Spot {
    int x, y;
    uint32_t rgb;
  } spots[] = {
      {5, 5, 0x204080},  // background
      {0, 0, 0xFFFFFF},  // frame
      {int(c.mode.width) - 1, int(c.mode.height) - 1, 0xFFFFFF},
      {int(c.mode.width) - 2, int(c.mode.height) - 2, 0x204080},
      {int(c.mode.width) - 170, int(c.mode.height) - 60, 0xFF0000},  // copied fill
      {20, 20, 0xFF0000},
      {60, 60, 0x00FF00},              // solid fills
      {185, 20, 0x808080},             // grey band
      {200, 30, 0x808080 ^ 0xE0E000},  // S xor D (32 bpp values)
      {410, 30, 0x7F7F7F},             // not D
      {480, 30, 0x000000},
      {550, 30, 0xFFFFFF},
      {360, 90, 0x40C040},
      {380, 110, 0xC04040},  // primary-descriptor bitmap
  };
  for (const Spot& s : spots) {
    uint32_t expected = Shown(screen, s.rgb);
    // XOR and NOT act on device values; only check them at 32 bpp.
    bool deviceLogic = s.rgb == (0x808080 ^ 0xE0E000) || s.rgb == 0x7F7F7F;
    if (deviceLogic && screen.bytesPerPixel != 4) continue;
    EXPECT_EQ(picture.at(s.x, s.y), expected) << "at " << s.x << "," << s.y;
  }

  uint64_t checksum = PictureChecksum(picture);
  if (checksum != c.checksum) {
    std::string path = ::testing::TempDir() + "/board_picture_" + c.name + ".png";
    z9::WritePng(picture, path, nullptr);
    ADD_FAILURE() << "checksum " << std::hex << checksum << " differs from the reference "
                  << c.checksum << "; picture written to " << path;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Modes, BoardPicture,
    ::testing::Values(
        PictureCase{
            "tiled32", board::ChipVariant::B, {800, 600, 32, 60}, true, 0x1d2db5f7ee1b0d86ull},
        PictureCase{
            "linear8", board::ChipVariant::A, {640, 480, 8, 60}, false, 0xd137825d3e15a9c2ull}),
    [](const ::testing::TestParamInfo<PictureCase>& info) { return std::string(info.param.name); });

TEST(BoardPicturePanel, AFlatPanelExpandsThePictureToItsSize) {
  board::BoardConfig config;
  config.variant = board::ChipVariant::C;
  config.panel = {board::PanelPresence::Present, 1024, 768, 2, 4, 4};
  std::string error;
  auto session = BoardSession::Open(config, {800, 600, 16, 60}, &error);
  ASSERT_TRUE(session) << error;
  EXPECT_TRUE(session->Screen().tiled);
  ASSERT_TRUE(DrawTestPicture(*session));
  z9::Image picture = session->Board().ScanOut();
  EXPECT_EQ(picture.width, 1024);
  EXPECT_EQ(picture.height, 768);
  EXPECT_EQ(session->Board().Faults().Total(), 0u);
  // 5:4 both ways with offsets 8 and 9: desktop (20, 20), a red fill, lies
  // at panel (8 + 25, 9 + 25).
  EXPECT_EQ(picture.at(8 + 25, 9 + 25), Shown(session->Screen(), 0xFF0000));
  EXPECT_EQ(picture.at(2, 2), 0u);  // outside the expanded desktop
}

TEST(BoardPicturePanel, ModesLargerThanThePanelAreRefused) {
  board::BoardConfig config;
  config.variant = board::ChipVariant::B;
  config.panel = {board::PanelPresence::Present, 800, 600, 2, 4, 4};
  std::string error;
  EXPECT_FALSE(BoardSession::Open(config, {1024, 768, 16, 60}, &error));
  EXPECT_NE(error.find("not listed"), std::string::npos) << error;
}

}  // namespace
}  // namespace z9::miniport
