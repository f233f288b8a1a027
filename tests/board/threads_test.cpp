// Two threads on one board: the pointer moves while another thread makes
// indexed writes. Each thread's 16-bit index-and-data stores land whole.
#include <gtest/gtest.h>

#include <thread>

#include "board_fixture.h"
#include "engine/bus_device.h"

namespace z9::board::test {
namespace {

TEST(Threads, IndexedStoresOfTwoThreadsLandWhole) {
  Board board(Config(ChipVariant::A), z9::eng::SystemHost());
  // Every CR and SR write is checked as it happens: the pointer thread only
  // writes even values to CR46-CR49, the other only odd values to CR92/CR93
  // and SR89.
  std::atomic<int> misplaced{0}, writes{0};
  board.SetRegisterTrace([&](const RegisterTraceRecord& r) {
    if (r.event == TraceEvent::CrtcWrite) {
      ++writes;
      const bool pointer = r.index >= 0x46 && r.index <= 0x49;
      const bool other = r.index == 0x92 || r.index == 0x93;
      if (!(pointer && r.value % 2 == 0) && !(other && r.value % 2 == 1)) ++misplaced;
    } else if (r.event == TraceEvent::SequencerWrite) {
      ++writes;
      if (r.index != 0x89 || r.value % 2 != 1) ++misplaced;
    }
  });
  constexpr int kRounds = 20000;
  std::thread pointer([&] {
    Bus bus(board);
    for (int i = 0; i < kRounds; ++i) {
      const uint8_t v = static_cast<uint8_t>((i * 2) & 0xFF);
      bus.SetCr(0x46, v);
      bus.SetCr(0x47, v);
      bus.SetCr(0x49, v);
      bus.SetCr(0x48, v);
    }
  });
  std::thread other([&] {
    Bus bus(board);
    for (int i = 0; i < kRounds; ++i) {
      const uint8_t v = static_cast<uint8_t>((i * 2 + 1) & 0xFF);
      bus.SetCr(0x92, v);
      bus.SetCr(0x93, v);
      bus.SetSr(0x89, v);
    }
  });
  pointer.join();
  other.join();
  board.SetRegisterTrace(nullptr);
  EXPECT_EQ(misplaced.load(), 0);
  EXPECT_EQ(writes.load(), kRounds * 7);
  // The final values are each thread's last.
  const uint8_t lastEven = static_cast<uint8_t>(((kRounds - 1) * 2) & 0xFF);
  const uint8_t lastOdd = static_cast<uint8_t>(((kRounds - 1) * 2 + 1) & 0xFF);
  for (uint8_t i : {0x46, 0x47, 0x48, 0x49}) EXPECT_EQ(board.Cr(i), lastEven);
  EXPECT_EQ(board.Cr(0x92), lastOdd);
  EXPECT_EQ(board.Cr(0x93), lastOdd);
  EXPECT_EQ(board.Sr(0x89), lastOdd);
}

}  // namespace
}  // namespace z9::board::test
