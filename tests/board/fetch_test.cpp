// Command fetch: the kick protocol, the engine status and the shadow page.
#include <gtest/gtest.h>

#include <sstream>

#include "board_fixture.h"
#include "engine/bus_device.h"

namespace z9::board::test {
namespace {

// Kicks batches of fill commands through the command window and checks what the board then shows
// in the status register, the shadow page, video memory, the traces and the fault counters.
// Commands are copied into a slot before the window writes announce them, and the status reads of
// WaitIdle move the board's clock until the work is done. A display mode and a screen descriptor
// have to be set before a fill, since its coordinates are resolved against them. Malformed window
// sequences are replayed write by write, without the Kick helper.
constexpr uint32_t kFill = 0x4BCC8000;  // rectangle, x and y increasing, SRCCOPY, colour word

// Packs x and w into the low halves and y and h into the high halves of their words. The four
// words take 16 bytes, so Kick adds four no-ops and sends the length code (32 >> 3) - 1 = 3.
std::vector<uint32_t> SolidFill(uint32_t colour, uint32_t x, uint32_t y, uint32_t w, uint32_t h) {
  return {kFill, colour, x | y << 16, w | h << 16};
}

class Fetch : public ::testing::Test {
 protected:
  Fetch() : board_(Config(ChipVariant::A), z9::eng::SystemHost()), cb_(board_, 4) {
    board_.SetDisplayMode(Mode(256, 64, 32));
    SetScreenDescriptor(cb_.bus(), 256, 32);
  }
  uint32_t Pixel(uint32_t x, uint32_t y) const {
    // The 256 repeats the mode width and the descriptor pitch set in the constructor; change the
    // three together or the wrong pixel is read.
    return reinterpret_cast<const uint32_t*>(board_.VideoMemory())[y * 256 + x];
  }
  // Declared before cb_ because the command buffer maps its DMA memory on this board when built
  // and unmaps it when destroyed, so the board has to outlive it.
  Board board_;
  CommandBuffer cb_;
};

TEST_F(Fetch, BatchExecutesStatusBusyThenIdleShadowShowsTheSlot) {
  Bus& bus = cb_.bus();
  EXPECT_TRUE(bus.Idle());
  cb_.Kick(2, SolidFill(0x00ABCDEF, 10, 5, 20, 3));
  EXPECT_EQ(cb_.ShadowSlot(), 2u);
  // The low 21 bits count pending batches, and the idle pattern 0x05E00000 has them at zero, so a
  // single pending batch is enough to make the comparison with idle fail.
  const uint32_t busy = bus.R32(0x48C60);
  EXPECT_NE(busy & 0x05FFFFFF, 0x05E00000u);
  EXPECT_EQ(busy & 0x1FFFFF, 1u) << "one batch pending";
  const int reads = bus.WaitIdle();
  EXPECT_LT(reads, 10);  // the clock jumps to the end of the batch
  EXPECT_EQ(bus.R32(0x48C60) & 0x05FFFFFF, 0x05E00000u);
  EXPECT_EQ(bus.R32(0x48C60) & 0x1FFFFF, 0u);
  EXPECT_EQ(cb_.ShadowSlot(), 2u) << "the last slot worked on stays when idle";
  EXPECT_EQ(Pixel(10, 5), 0x00ABCDEFu);
  EXPECT_EQ(Pixel(29, 7), 0x00ABCDEFu);
  EXPECT_EQ(Pixel(30, 7), 0u);
  EXPECT_EQ(Pixel(10, 8), 0u);
  EXPECT_EQ(board_.Faults().Total(), 0u);
  EXPECT_EQ(board_.BatchesExecuted(), 1u);
}

// The ring advance of the kick: after kicking slot i the engine shows i, so
// a spin "while the shadow slot equals i + 1" ends at once, and after the
// last slot a spin "until the shadow slot is not 0" ends too.
TEST_F(Fetch, RingAdvanceSpinsEndForEverySlot) {
  Bus& bus = cb_.bus();
  for (uint32_t round = 0; round < 2; ++round) {
    for (uint32_t slot = 0; slot < cb_.slots(); ++slot) {
      // The round picks the line, so the second pass round the ring paints fresh pixels and can't
      // succeed on what the first pass left behind.
      cb_.Kick(slot, SolidFill(slot + 1, slot, round, 1, 1));
      const uint32_t next = slot + 1;
      if (next == cb_.slots()) {
        EXPECT_NE(cb_.ShadowSlot(), 0u);
      } else {
        EXPECT_NE(cb_.ShadowSlot(), next);
      }
      EXPECT_EQ(cb_.ShadowSlot(), slot);  // what the idle wait waits for
      bus.WaitIdle();
      // WaitIdle also returns when its read limit runs out, so idleness needs its own check.
      EXPECT_TRUE(bus.Idle());
      EXPECT_EQ(Pixel(slot, round), slot + 1);
    }
  }
  EXPECT_EQ(board_.Faults().Total(), 0u);
}

TEST_F(Fetch, ALoneControlWordIsNoFault) {
  cb_.bus().Window(0x00, 0x98400000);
  // Kick begins with a control word of its own, so the board sees two in a row. That restarts the
  // sequence without a fault; a control word after the header counts as Abandoned, as the fault
  // cases show.
  cb_.Kick(0, SolidFill(7, 0, 0, 1, 1));
  cb_.bus().WaitIdle();
  EXPECT_EQ(Pixel(0, 0), 7u);
  EXPECT_EQ(board_.Faults().Total(), 0u);
}

TEST_F(Fetch, BusyTimeGrowsWithTheWork) {
  Bus& bus = cb_.bus();
  auto busyTicks = [&](uint32_t w, uint32_t h) {
    cb_.Kick(0, SolidFill(1, 0, 0, w, h));
    const uint64_t t0 = board_.Now();
    bus.WaitIdle();
    return board_.Now() - t0;
  };
  const uint64_t small = busyTicks(1, 1), large = busyTicks(256, 64);
  // The large fill writes 256 * 64 * 4 = 65536 bytes, or 8192 ticks at 8 bytes a tick. Half of
  // that, 4096, is demanded as the difference, which leaves room for fixed costs.
  EXPECT_GT(large, small + 256 * 64 * 4 / 8 / 2);
}

struct BadKick {
  const char* name;
  std::vector<std::pair<uint32_t, uint32_t>> writes;  // window offset, value
  FetchFault fault;
};

class FetchFaults : public ::testing::TestWithParam<BadKick> {};

TEST_P(FetchFaults, MalformedSequencesAreCountedAndExecuteNothing) {
  Board board(Config(ChipVariant::A), z9::eng::SystemHost());
  board.SetDisplayMode(Mode(64, 16, 32));
  CommandBuffer cb(board, 2);
  SetScreenDescriptor(cb.bus(), 64, 32);
  // A valid batch sits in slot 0 so that any wrongly accepted kick shows.
  cb.Kick(0, SolidFill(0x55, 0, 0, 4, 4));
  cb.bus().WaitIdle();
  // Wipes the 0x55 pixels of the setup batch, so a nonzero first pixel later means that slot 0 was
  // run again.
  std::memset(board.VideoMemory(), 0, 64 * 16 * 4);
  const uint64_t batches = board.BatchesExecuted();
  for (auto [offset, value] : GetParam().writes) cb.bus().Window(offset, value);
  cb.bus().WaitIdle();
  EXPECT_EQ(board.Faults().fetch, 1u);
  EXPECT_EQ(board.LastFetchFault(), GetParam().fault);
  // A NotMapped kick is complete and well formed, so it still counts as a batch although its
  // commands can't be fetched: the count goes from 1 to 2. The other faults leave it at 1.
  EXPECT_EQ(board.BatchesExecuted(), batches + (GetParam().fault == FetchFault::NotMapped ? 1 : 0));
  EXPECT_EQ(reinterpret_cast<uint32_t*>(board.VideoMemory())[0], 0u);
}

// Bus address of slot 0's commands, 0x10000020. Its bit 0 is clear, which leaves that bit free for
// the valid flag that the cases add or omit.
constexpr uint32_t kArea0 = CommandBuffer::kBufferBus + 32;

// Each sequence ends with the write that should fault, which keeps the expected count at one.
// Names must be unique and free of spaces and punctuation, as GoogleTest builds the test names
// from them.
INSTANTIATE_TEST_SUITE_P(
    Cases, FetchFaults,
    ::testing::Values(
        BadKick{"HeaderWithoutControl", {{0x10, 0x96010051}}, FetchFault::OutOfOrder},
        BadKick{"WrongHeader", {{0x00, 0x98400000}, {0x10, 0x96010052}}, FetchFault::BadHeader},
        BadKick{"AddressWithoutValidBit",
                {{0x00, 0x98400000}, {0x10, 0x96010051}, {0x20, kArea0}},
                FetchFault::BadAddress},
        BadKick{"WrongLengthCode",
                {{0x00, 0x98400000}, {0x10, 0x96010051}, {0x20, kArea0 | 1}, {0x30, 0xA9000003}},
                FetchFault::BadLength},
        BadKick{"LengthSkippingTheAddress",
                {{0x00, 0x98400000}, {0x10, 0x96010051}, {0x30, 0xA8000003}},
                FetchFault::OutOfOrder},
        BadKick{"ControlCutsAKickShort",
                {{0x00, 0x98400000}, {0x10, 0x96010051}, {0x00, 0x98400000}},
                FetchFault::Abandoned},
        BadKick{"WrongControlWord", {{0x00, 0x12345678}}, FetchFault::BadControl},
        BadKick{"BatchOutsideDmaMemory",
                {{0x00, 0x98400000}, {0x10, 0x96010051}, {0x20, 0x30000000 | 1}, {0x30, 0xA8000003}},
                FetchFault::NotMapped},
        BadKick{"UnknownWindowOffset", {{0x08, 0}}, FetchFault::BadAccess}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FetchEngine, RefusedCommandsShowInTheFaultCount) {
  Board board(Config(ChipVariant::A, 1 << 20), z9::eng::SystemHost());
  board.SetDisplayMode(Mode(256, 64, 32));
  CommandBuffer cb(board, 2);
  SetScreenDescriptor(cb.bus(), 256, 32);
  cb.Kick(0, SolidFill(1, 0, 2000, 16, 16));  // far below the end of video memory
  cb.bus().WaitIdle();
  // The kick itself is well formed, so the refusal is counted under engine and the fetch counter
  // stays at zero.
  EXPECT_EQ(board.Faults().engine, 1u);
  EXPECT_EQ(board.Faults().fetch, 0u);
}

TEST(FetchTrace, CommandTraceHasOneBlockPerBatch) {
  Board board(Config(ChipVariant::A), z9::eng::SystemHost());
  board.SetDisplayMode(Mode(64, 16, 32));
  std::ostringstream trace;
  board.SetCommandTrace(&trace);
  CommandBuffer cb(board, 2);
  SetScreenDescriptor(cb.bus(), 64, 32);
  cb.Kick(1, SolidFill(0x123456, 1, 2, 3, 4));
  cb.bus().WaitIdle();
  // The second command names a 24 bpp bitmap, which the engine refuses.
  cb.Kick(0, {0x4BCC8000, 1, 0, 1 | 1 << 16, 0x4BCC8C00, 0, 64 | 24 << 16, 2, 0, 1 | 1 << 16});
  // There is no wait after the second kick, so its block must be in the trace by the time Kick
  // returns. Detaching also matters because the stream is destroyed before the board.
  board.SetCommandTrace(nullptr);
  const std::string text = trace.str();
  EXPECT_NE(text.find("# batch 1 slot 1"), std::string::npos) << text;
  // The descriptor word is 64 | 32 << 16 | 9, that is 0x40 + 0x200000 + 9.
  EXPECT_NE(text.find("# global-descriptor 00200049"), std::string::npos) << text;
  EXPECT_NE(text.find("4BCC8000 00123456 00020001 00040003 C0000000 C0000000 C0000000 C0000000"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("# batch 2 slot 0"), std::string::npos) << text;
  // Words are counted from the start of the batch: the valid fill takes words 0 to 3, so the
  // refused command starts at word 4.
  EXPECT_NE(text.find("# refused word 4: "), std::string::npos) << text;
  EXPECT_EQ(text.find("# refused word 0"), std::string::npos) << text;
}

}  // namespace
}  // namespace z9::board::test

namespace z9::board::test {
namespace {

TEST(FetchQueue, BatchesKickedWhileBusyQueueAndCountAsPendingWork) {
  Board board(Config(ChipVariant::B), z9::eng::SystemHost());
  board.SetDisplayMode(Mode(256, 64, 32));
  CommandBuffer cb(board, 4);
  SetScreenDescriptor(cb.bus(), 256, 32);
  cb.Kick(0, {0x4BCC8000, 1, 0, 256 | 64 << 16});
  cb.Kick(1, {0x4BCC8000, 2, 0, 256 | 64 << 16});
  // The count includes the batch being drawn, not just the one waiting behind it.
  EXPECT_EQ(cb.bus().R32(0x48C60) & 0x1FFFFF, 2u);
  EXPECT_EQ(cb.ShadowSlot(), 0u) << "the engine is still on the first batch";
  // The status reads move the clock, so polling is what lets the first batch finish; the limit
  // stops a stuck count from hanging the test.
  int reads = 0;
  while ((cb.bus().R32(0x48C60) & 0x1FFFFF) == 2 && reads < 100) ++reads;
  EXPECT_EQ(cb.bus().R32(0x48C60) & 0x1FFFFF, 1u) << "the first batch finished first";
  EXPECT_EQ(cb.ShadowSlot(), 1u) << "the shadow page moved on to the second";
  cb.bus().WaitIdle();
  EXPECT_TRUE(cb.bus().Idle());
  // Both fills cover the whole screen, so colour 2 here shows that they ran in the order they were
  // kicked.
  EXPECT_EQ(reinterpret_cast<uint32_t*>(board.VideoMemory())[0], 2u);
}

TEST(FetchQueue, ShadowPageOutsideDmaMemoryIsAFaultButTheBatchRuns) {
  Board board(Config(ChipVariant::A), z9::eng::SystemHost());
  board.SetDisplayMode(Mode(64, 16, 32));
  CommandBuffer cb(board, 2);
  SetScreenDescriptor(cb.bus(), 64, 32);
  // Replaces the shadow address that the CommandBuffer constructor set; bit 0 is the enable bit.
  cb.bus().W32(0x48C0C, 0x40000000 | 1);  // no DMA region there
  cb.Kick(0, {0x4BCC8000, 9, 0, 1 | 1 << 16});
  cb.bus().WaitIdle();
  EXPECT_EQ(board.LastFetchFault(), FetchFault::ShadowNotMapped);
  EXPECT_EQ(board.Faults().fetch, 1u);
  EXPECT_EQ(reinterpret_cast<uint32_t*>(board.VideoMemory())[0], 9u);
  // With the enable bit clear nothing is written and nothing faults.
  cb.bus().W32(0x48C0C, 0x40000000);
  cb.Kick(1, {0x4BCC8000, 10, 0, 1 | 1 << 16});
  // Still the one fault from the first kick, as the counter is not reset in between.
  EXPECT_EQ(board.Faults().fetch, 1u);
}

TEST(FetchQueue, WindowAcceptsOnlyThirtyTwoBitWrites) {
  Board board(Config(ChipVariant::A), z9::eng::SystemHost());
  auto* window = static_cast<uint8_t*>(board.CommandWindow());
  WRITE_REGISTER_USHORT(reinterpret_cast<USHORT*>(window), 0x1234);
  EXPECT_EQ(board.LastFetchFault(), FetchFault::BadAccess);
  // A read faults even at the full 32-bit width, which brings the count to two.
  READ_REGISTER_ULONG(reinterpret_cast<ULONG*>(window + 0x10));
  EXPECT_EQ(board.Faults().fetch, 2u);
}

}  // namespace
}  // namespace z9::board::test
