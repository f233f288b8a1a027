// The engine's time and the checking mode: the shadow page follows the
// batch the engine works on, and a CPU access to video memory (or a write
// into a batch) that the engine is not done with counts as a race.
#include <gtest/gtest.h>

#include "board_fixture.h"
#include "engine/bus_device.h"

namespace z9::board::test {
namespace {

constexpr uint32_t kPitch = 256;  // pixels, 32 bpp

std::vector<uint32_t> Fill(uint32_t colour, uint32_t x, uint32_t y, uint32_t w, uint32_t h) {
  return {0x4BCC8000, colour, x | y << 16, w | h << 16};
}

BoardConfig Checking(RaceChecking mode) {
  BoardConfig c = Config(ChipVariant::B);
  c.raceChecking = mode;
  return c;
}

class EngineTime : public ::testing::Test {
 protected:
  explicit EngineTime(RaceChecking mode = RaceChecking::On)
      : board_(Checking(mode), z9::eng::SystemHost()), cb_(board_, 4) {
    board_.SetDisplayMode(Mode(kPitch, 64, 32));
    SetScreenDescriptor(cb_.bus(), kPitch, 32);
    view_ = static_cast<uint8_t*>(board_.MapView(0, board_.VideoMemorySize()));
  }
  ~EngineTime() override { board_.UnmapView(view_); }
  volatile ULONG* At(uint32_t x, uint32_t y) {
    return reinterpret_cast<volatile ULONG*>(view_ + (y * kPitch + x) * 4);
  }
  Board board_;
  CommandBuffer cb_;
  uint8_t* view_ = nullptr;
};

TEST_F(EngineTime, TheShadowSlotMovesOnWhenTheBatchBeforeFinishes) {
  Bus& bus = cb_.bus();
  cb_.Kick(0, Fill(1, 0, 0, kPitch, 64));  // 64 KB written: 8192 cycles and more
  const uint64_t firstStarted = board_.Now();
  cb_.Kick(1, Fill(2, 0, 0, 16, 1));
  EXPECT_EQ(cb_.ReadShadowSlot(), 0u);
  // The driver's spin "until the shadow slot is the one kicked": bounded,
  // and it ends only once the first batch is done.
  int reads = 0;
  while (cb_.ReadShadowSlot() != 1 && reads < 100) ++reads;
  EXPECT_LT(reads, 10);
  EXPECT_EQ(cb_.ReadShadowSlot(), 1u);
  EXPECT_GE(board_.Now() - firstStarted, uint64_t{kPitch} * 64 * 4 / 8);
  EXPECT_EQ(bus.R32(0x48C60) & 0x1FFFFF, 1u) << "the second batch is still running";
  bus.WaitIdle();
  EXPECT_EQ(cb_.ShadowSlot(), 1u);
  EXPECT_EQ(board_.Faults().Total(), 0u);
}

// One filled rectangle, columns [16, 48) of lines [8, 24), and CPU accesses
// made while the engine is still on it, or after it has finished.
TEST_F(EngineTime, CpuAccessesToWhatTheEngineStillDrawsAreRaces) {
  struct Case {
    const char* what;
    uint32_t x, y;
    bool write, afterIdle;
    uint32_t races;
  } cases[] = {
      {"read inside", 20, 10, false, false, 1},
      {"write inside", 47, 23, true, false, 1},
      {"same line, left of it", 15, 10, false, false, 0},
      {"same line, right of it", 48, 10, true, false, 0},
      {"line above", 20, 7, false, false, 0},
      {"line below", 20, 24, true, false, 0},
      {"inside, engine idle", 20, 10, true, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const uint32_t before = board_.Faults().races;
    cb_.Kick(0, Fill(0x123456, 16, 8, 32, 16));
    if (c.afterIdle) cb_.bus().WaitIdle();
    if (c.write)
      WRITE_REGISTER_ULONG(At(c.x, c.y), 7);
    else
      (void)READ_REGISTER_ULONG(At(c.x, c.y));
    EXPECT_EQ(board_.Faults().races - before, c.races);
    if (c.races) {
      EXPECT_EQ(board_.LastRace().kind, RaceKind::VideoMemory);
    }
    cb_.bus().WaitIdle();
  }
  EXPECT_EQ(board_.Faults().engine + board_.Faults().fetch + board_.Faults().bus, 0u);
}

TEST_F(EngineTime, ABlockAccessCountsOnceAndOnlyWhileTheEngineRuns) {
  std::vector<ULONG> line(kPitch * 64);
  cb_.Kick(0, Fill(5, 100, 30, 8, 8));
  READ_REGISTER_BUFFER_ULONG(At(0, 0), line.data(), ULONG(line.size()));
  EXPECT_EQ(board_.Faults().races, 1u);
  cb_.bus().WaitIdle();
  READ_REGISTER_BUFFER_ULONG(At(0, 0), line.data(), ULONG(line.size()));
  EXPECT_EQ(board_.Faults().races, 1u);
  EXPECT_EQ(line[30 * kPitch + 100], 5u);
}

TEST_F(EngineTime, ABatchRewrittenBeforeTheEngineFinishedIsARace) {
  cb_.Kick(2, Fill(1, 0, 0, kPitch, 64));
  cb_.Commands(2)[1] = 9;  // the colour word, while the engine still reads the slot
  cb_.bus().WaitIdle();
  EXPECT_EQ(board_.Faults().races, 1u);
  EXPECT_EQ(board_.LastRace().kind, RaceKind::Batch);
  // Written again once the engine is done: no race.
  cb_.Commands(2)[1] = 10;
  cb_.Kick(3, Fill(1, 0, 0, 8, 1));
  cb_.bus().WaitIdle();
  EXPECT_EQ(board_.Faults().races, 1u);
}

class EngineTimeUnchecked : public EngineTime {
 protected:
  EngineTimeUnchecked() : EngineTime(RaceChecking::Off) {}
};

TEST_F(EngineTimeUnchecked, WithoutTheCheckingModeNothingIsCounted) {
  cb_.Kick(0, Fill(0x123456, 16, 8, 32, 16));
  WRITE_REGISTER_ULONG(At(20, 10), 7);
  cb_.Commands(0)[1] = 9;
  cb_.bus().WaitIdle();
  EXPECT_EQ(board_.Faults().Total(), 0u);
}

}  // namespace
}  // namespace z9::board::test
