// The board attaches its ranges and its clock to whatever host it is plugged
// into, and takes them all back when it goes.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "board_fixture.h"
#include "engine/bus_device.h"

namespace z9::board::test {
namespace {

// Records what the board attaches and forwards the ranges to the process's
// register-access routines so that the board still works.
class RecordingHost : public z9::bus::Host {
 public:
  void* MapDevice(z9::bus::Device* device, size_t size) override {
    void* base = z9::eng::SystemHost().MapDevice(device, size);
    if (base) live.push_back(base);
    return base;
  }
  bool MapDeviceAt(z9::bus::Device* device, void* base, size_t size) override {
    const bool ok = z9::eng::SystemHost().MapDeviceAt(device, base, size);
    if (ok) live.push_back(base);
    return ok;
  }
  void UnmapDevice(void* base) override {
    auto it = std::find(live.begin(), live.end(), base);
    ASSERT_NE(it, live.end()) << "unmapped a range it never mapped";
    live.erase(it);
    z9::eng::SystemHost().UnmapDevice(base);
  }
  void AttachClock(z9::bus::Clock* c) override { clock = c; }
  void DetachClock(z9::bus::Clock* c) override {
    EXPECT_EQ(c, clock);
    clock = nullptr;
  }
  std::vector<void*> live;
  z9::bus::Clock* clock = nullptr;
};

TEST(Host, RangesAndClockGoToTheHostAndComeBack) {
  RecordingHost host;
  {
    Board board(Config(ChipVariant::B, 8u << 20), host);
    EXPECT_EQ(host.live.size(), 2u);  // register aperture and command window
    EXPECT_NE(std::find(host.live.begin(), host.live.end(), board.RegisterAperture()), host.live.end());
    EXPECT_NE(std::find(host.live.begin(), host.live.end(), board.CommandWindow()), host.live.end());

    // A view reaching past video memory into the tiled windows routes the gap
    // and the windows through the host.
    void* view = board.MapView(0, 0x6000000);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(host.live.size(), 4u);
    ASSERT_TRUE(board.UnmapView(view));
    EXPECT_EQ(host.live.size(), 2u);

    // The clock the host sees is the board's virtual time, at 100 MHz.
    ASSERT_NE(host.clock, nullptr);
    EXPECT_EQ(host.clock->Frequency(), 100000000u);
    const uint64_t before = board.Now();
    EXPECT_EQ(host.clock->Read(), before);
    board.Advance(1000);
    EXPECT_GE(host.clock->Read(), before + 1000);
  }
  EXPECT_TRUE(host.live.empty());
  EXPECT_EQ(host.clock, nullptr);
}

}  // namespace
}  // namespace z9::board::test
