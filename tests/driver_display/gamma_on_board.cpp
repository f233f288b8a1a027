// Gamma through the whole stack: after the support query switches gamma on,
// a ramp written with the gamma escape changes the board's scan-out colours
// at 16 and 32 bpp exactly as the DAC entries say.
#include <gtest/gtest.h>

#include <cstring>

#include "engine/ledger.h"
#include "engine/surface.h"
#include "world.h"

namespace z9test {
namespace {

class GammaOnBoard : public ::testing::TestWithParam<ULONG> {};

TEST_P(GammaOnBoard, RampChangesTheScanOut) {
  const ULONG bpp = GetParam();
  z9::miniport::MiniportConfig config;
  z9::World world(config);
  std::string error;
  ASSERT_TRUE(world.Start(&error)) << error;
  {
    auto session = z9::DriverSession::Open(world, z9::DriverPath(), &error);
    ASSERT_TRUE(session) << error;
    ASSERT_TRUE(session->Enable(640, 480, bpp, 60, &error)) << error;
    z9::eng::Device& device = session->Device();
    SURFOBJ* screen = EngLockSurface(device.primary());
    ASSERT_NE(screen, nullptr);
    // Four colour bands written through the CPU view of the primary.
    const ULONG colours32[4] = {0xC08040, 0x10F0A0, 0xFFFFFF, 0x000000};
    const ULONG colours16[4] = {0xC408, 0x17D4, 0xFFFF, 0x0000};
    for (LONG y = 0; y < 480; ++y) {
      BYTE* row = static_cast<BYTE*>(screen->pvScan0) + y * screen->lDelta;
      for (LONG x = 0; x < 640; ++x) {
        int band = x / 160;
        if (bpp == 32)
          WRITE_REGISTER_ULONG(reinterpret_cast<volatile ULONG*>(row) + x, colours32[band]);
        else
          WRITE_REGISTER_USHORT(reinterpret_cast<volatile USHORT*>(row) + x, USHORT(colours16[band]));
      }
    }
    z9::Image before = world.Board().ScanOut();
    auto escape = device.table().Get<INDEX_DrvEscape>();
    ASSERT_NE(escape, nullptr);

    ULONG asked = 0x3002, answer = 0;
    ASSERT_EQ(escape(screen, 8, 4, &asked, 4, &answer), 1u);
    EXPECT_EQ(answer, 1u);

    std::vector<ULONG> ramp(2 + 256);
    ramp[0] = 1;  // write
    ramp[1] = 0;  // do not save
    for (ULONG i = 0; i < 256; ++i) ramp[2 + i] = (255 - i) << 16 | (i / 2) << 8 | (i ^ 0x55);
    ASSERT_EQ(escape(screen, 0x3002, ULONG(ramp.size() * 4), ramp.data(), 0, nullptr), 1u);
    z9::Image after = world.Board().ScanOut();
    ASSERT_EQ(after.pixels.size(), before.pixels.size());
    size_t wrong = 0;
    for (size_t i = 0; i < before.pixels.size(); ++i) {
      uint32_t p = before.pixels[i];
      uint32_t want = (ramp[2 + (p >> 16 & 0xFF)] & 0xFF0000) | (ramp[2 + (p >> 8 & 0xFF)] & 0xFF00) |
                      (ramp[2 + (p & 0xFF)] & 0xFF);
      wrong += after.pixels[i] != want;
    }
    EXPECT_EQ(wrong, 0u);
    EXPECT_NE(after.pixels[0], before.pixels[0]);

    // Reading the ramp back gives what was written.
    std::vector<ULONG> read(256);
    ULONG select = 0;
    ASSERT_EQ(escape(screen, 0x3002, 4, &select, 1024, read.data()), 1u);
    EXPECT_TRUE(std::equal(read.begin(), read.end(), ramp.begin() + 2));
    EngUnlockSurface(screen);
  }
  EXPECT_EQ(z9::eng::OutstandingCount(), 0u) << z9::eng::DescribeOutstanding();
}

INSTANTIATE_TEST_SUITE_P(Depths, GammaOnBoard, ::testing::Values(16u, 32u),
                         [](const auto& info) { return std::to_string(info.param) + "bpp"; });

}  // namespace
}  // namespace z9test
