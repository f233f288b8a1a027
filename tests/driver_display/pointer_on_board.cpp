// The hardware pointer through the whole stack: the driver loaded by the
// engine over the emulated board, shapes set and moved through its table,
// and the pointer read back from the board's scan-out.
#include <gtest/gtest.h>

#include "engine/ledger.h"
#include "engine/surface.h"
#include "pointer_shapes.h"
#include "world.h"

namespace z9test {
namespace {

constexpr uint32_t kBackground = 0x00FF0000;  // the screen's red at 32 bpp

// Each non-transparent shape pixel as the monitor shows it over a red
// screen: black, white, or red inverted (cyan).
uint32_t Colour(std::pair<int, int> andXor) {
  if (andXor.first == 0) return andXor.second ? 0xFFFFFF : 0x000000;
  return kBackground ^ 0xFFFFFF;
}

class PointerOnBoard : public ::testing::TestWithParam<z9::miniport::Chip> {};

TEST_P(PointerOnBoard, ScanOutShowsThePointerWhereTheHotSpotSays) {
  z9::miniport::MiniportConfig config;
  config.chip = GetParam();
  z9::World world(config);
  std::string error;
  ASSERT_TRUE(world.Start(&error)) << error;
  {
    auto session = z9::DriverSession::Open(world, z9::DriverPath(), &error);
    ASSERT_TRUE(session) << error;
    ASSERT_TRUE(session->Enable(640, 480, 32, 60, &error)) << error;
    z9::eng::Device& device = session->Device();
    SURFOBJ* screen = EngLockSurface(device.primary());
    ASSERT_NE(screen, nullptr);
    // A red screen, written through the CPU view of the primary.
    for (LONG y = 0; y < 480; ++y) {
      auto* row = reinterpret_cast<volatile ULONG*>(static_cast<BYTE*>(screen->pvScan0) + y * screen->lDelta);
      for (LONG x = 0; x < 640; ++x) WRITE_REGISTER_ULONG(row + x, kBackground);
    }
    auto setShape = device.table().Get<INDEX_DrvSetPointerShape>();
    auto movePointer = device.table().Get<INDEX_DrvMovePointer>();
    ASSERT_NE(setShape, nullptr);
    ASSERT_NE(movePointer, nullptr);

    struct Case {
      LONG w, h, xHot, yHot, x, y;
    } cases[] = {
        {32, 32, 0, 0, 100, 80},  {32, 32, 5, 3, 0, 0},    {32, 32, 31, 31, 20, 10},
        {64, 63, 0, 0, 300, 200}, {64, 63, 5, 3, 2, 1},    {64, 63, 31, 31, 600, 450},
        {32, 32, 31, 31, 0, 0},   {64, 63, 31, 31, 10, 5},
    };
    uint32_t seed = 100;
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " hot " << c.xHot << "," << c.yHot
                                      << " at " << c.x << "," << c.y);
      PointerShape shape(c.w, c.h, seed++);
      ASSERT_EQ(setShape(screen, &shape.mask, nullptr, nullptr, c.xHot, c.yHot, c.x, c.y, nullptr,
                         SPS_CHANGE),
                ULONG(SPS_ACCEPT_NOEXCLUDE));
      PointerPixels expected = shape.Expected(c.x, c.y, c.xHot, c.yHot);
      z9::Image shown = world.Board().ScanOut();
      ASSERT_EQ(shown.width, 640);
      size_t wrong = 0;
      for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) {
          auto it = expected.find({x, y});
          uint32_t want = it == expected.end() ? kBackground : Colour(it->second);
          wrong += shown.at(x, y) != want;
        }
      EXPECT_EQ(wrong, 0u);
      if (wrong) {
        z9::WritePng(shown, "pointer_on_board_actual.png");
      }
    }
    // A hidden pointer does not appear.
    movePointer(screen, -1, -1, nullptr);
    z9::Image hidden = world.Board().ScanOut();
    size_t notRed = 0;
    for (uint32_t p : hidden.pixels) notRed += p != kBackground;
    EXPECT_EQ(notRed, 0u);
    EngUnlockSurface(screen);

    // Across a mode switch the image is re-initialised; the same narrow
    // shape set again afterwards is shown, not taken for the one before.
    PointerShape again(32, 32, 7);
    screen = EngLockSurface(device.primary());
    ASSERT_EQ(setShape(screen, &again.mask, nullptr, nullptr, 5, 3, 200, 100, nullptr, SPS_CHANGE),
              ULONG(SPS_ACCEPT_NOEXCLUDE));
    EngUnlockSurface(screen);
    ASSERT_TRUE(device.AssertMode(z9::eng::ModeAssert::GiveAway)) << device.lastError();
    ASSERT_TRUE(device.AssertMode(z9::eng::ModeAssert::TakeBack)) << device.lastError();
    screen = EngLockSurface(device.primary());
    for (LONG y = 0; y < 480; ++y) {
      auto* row = reinterpret_cast<volatile ULONG*>(static_cast<BYTE*>(screen->pvScan0) + y * screen->lDelta);
      for (LONG x = 0; x < 640; ++x) WRITE_REGISTER_ULONG(row + x, kBackground);
    }
    ASSERT_EQ(setShape(screen, &again.mask, nullptr, nullptr, 5, 3, 200, 100, nullptr, SPS_CHANGE),
              ULONG(SPS_ACCEPT_NOEXCLUDE));
    EngUnlockSurface(screen);
    PointerPixels expected = again.Expected(200, 100, 5, 3);
    z9::Image shown = world.Board().ScanOut();
    size_t wrong = 0;
    for (int y = 0; y < 480; ++y)
      for (int x = 0; x < 640; ++x) {
        auto it = expected.find({x, y});
        wrong += shown.at(x, y) != (it == expected.end() ? kBackground : Colour(it->second));
      }
    EXPECT_EQ(wrong, 0u) << "after the mode switch";
    EXPECT_EQ(world.Board().Faults().Total(), 0u);
  }
  EXPECT_EQ(z9::eng::OutstandingCount(), 0u) << z9::eng::DescribeOutstanding();
}

INSTANTIATE_TEST_SUITE_P(Chips, PointerOnBoard,
                         ::testing::Values(z9::miniport::Chip::A, z9::miniport::Chip::C),
                         [](const auto& info) { return std::string(1, "ABC"[int(info.param)]); });

}  // namespace
}  // namespace z9test
