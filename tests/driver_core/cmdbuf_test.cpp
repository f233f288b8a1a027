// The command buffer: slot headers, reservations, kicks, padding, the ring.
#include "engine/cmdbuf.h"

#include <atomic>
#include <thread>

#include "driver_fixture.h"
#include "heap/heap.h"

namespace z9test {
namespace {

// Takes the command buffer through reserve, write, commit and kick, and checks the slot headers in
// memory and the writes that reach the register window. The buffer is a ring of four 8192-byte
// slots, each with a 32-byte header before its commands. A commit only queues words; a kick pads
// the batch, makes four window writes and moves on to the next slot. The lock is held from the
// reservation until the kick.
class CommandBuffer : public DriverFixture {
 protected:
  Z9_COMMAND_BUFFER_CONTROL* cb = nullptr;
  void SetUp() override {
    ASSERT_NE(Enable(), nullptr);
    MapApertures();
    cb = pdev->CommandBuffer;
  }
  ULONG* Slot(ULONG i) { return reinterpret_cast<ULONG*>(cb->Base + 8192 * i); }
  void Emit(ULONG words) {
    ULONG* p = ReserveCommand(pdev, words);
    for (ULONG i = 0; i < words; ++i) *p++ = 0x4B000000 + i;
    CommitCommand(pdev, p);
    KickCommandBuffer(pdev);
  }
  const std::vector<std::pair<uint32_t, uint32_t>>& Window() { return miniport.window.writes; }
};

TEST_F(CommandBuffer, SlotsAreFormattedAtEnable) {
  EXPECT_EQ(cb->SlotCount, 4u);
  EXPECT_EQ(cb->ControlWord, 0x98400000u);
  EXPECT_EQ(cb->Base, ULONG(reinterpret_cast<uintptr_t>(miniport.commandBuffer.data())));
  EXPECT_EQ(cb->Limit, cb->Base + 4 * 8192 - 4);
  EXPECT_EQ(cb->BatchStart, cb->Base + 32);
  EXPECT_EQ(cb->WritePointer, cb->BatchStart);
  for (ULONG i = 0; i < 4; ++i) {
    EXPECT_EQ(Slot(i)[0], i);
    EXPECT_EQ(Slot(i)[1], 0x96010051u);
    // For slot 1 this is 0x01000000 + 32 + 8192 = 0x01002020, and with bit 0 set 0x01002021.
    EXPECT_EQ(Slot(i)[2], (0x01000000u + 32 + 8192 * i) | 1);
    EXPECT_EQ(Slot(i)[3], 0xA8000000u);
    EXPECT_EQ(Slot(i)[4], i);
  }
}

TEST_F(CommandBuffer, AnEmptyKickOnlyReleasesTheLock) {
  ReserveCommand(pdev, 4);  // reserved but nothing written
  EXPECT_EQ(cb->Lock & 1, 1u);
  KickCommandBuffer(pdev);
  EXPECT_TRUE(Window().empty());
  EXPECT_EQ(cb->Lock, 0u);
}

TEST_F(CommandBuffer, BatchesArePaddedToThirtyTwoBytes) {
  struct Case {
    // Batches round up to eight words, and the length code is half the padded count less one: 9 +
    // 7 = 16 words gives 7.
    ULONG words, nops, lengthCode;
  } cases[] = {{5, 3, 3}, {8, 0, 3}, {9, 7, 7}, {1, 7, 3}};
  for (const Case& c : cases) {
    miniport.window.writes.clear();
    // Read before Emit, because the kick moves BatchStart on to the next slot.
    ULONG start = cb->BatchStart;
    ULONG* header = reinterpret_cast<ULONG*>(start - 32);
    Emit(c.words);
    ASSERT_EQ(Window().size(), 4u);
    EXPECT_EQ(Window()[0], std::make_pair(0x00u, 0x98400000u | header[0]));
    EXPECT_EQ(Window()[1], std::make_pair(0x10u, 0x96010051u));
    EXPECT_EQ(Window()[2], std::make_pair(0x20u, header[2]));
    EXPECT_EQ(Window()[3], std::make_pair(0x30u, 0xA8000000u | c.lengthCode));
    auto* words = reinterpret_cast<ULONG*>(start);
    for (ULONG i = 0; i < c.nops; ++i) EXPECT_EQ(words[c.words + i], 0xC0000000u);
    // The header keeps the padded length in bytes: 5 + 3 words give 32.
    EXPECT_EQ(header[5], (c.words + c.nops) * 4);
    EXPECT_EQ(cb->QueuedDwords, 0u);
    EXPECT_EQ(cb->Lock, 0u);
  }
}

TEST_F(CommandBuffer, TheRingWrapsToTheFirstSlot) {
  for (ULONG i = 0; i < 4; ++i) {
    EXPECT_EQ(cb->BatchStart, cb->Base + 32 + 8192 * i);
    Emit(4);
  }
  EXPECT_EQ(cb->BatchStart, cb->Base + 32);
  // Each kick makes four writes, so entry 12 opens the fourth kick and entry 16 the fifth.
  EXPECT_EQ(Window()[12].second & 0xFFF, 3u);  // the last slot's control word
  Emit(4);
  EXPECT_EQ(Window()[16].second, 0x98400000u);
}

TEST_F(CommandBuffer, AReservationThatWouldOverflowTheSlotKicksFirst) {
  // A slot holds (8192 - 32) / 4 = 2040 words, so 2000 queued plus 41 more is one too many.
  ULONG* p = ReserveCommand(pdev, 2000);
  for (int i = 0; i < 2000; ++i) *p++ = 0x4B000000;
  CommitCommand(pdev, p);  // queued, not kicked
  ULONG first = cb->BatchStart;
  ULONG* q = ReserveCommand(pdev, 41);
  EXPECT_EQ(Window().size(), 4u);  // the full batch went first
  EXPECT_EQ(ULONG(reinterpret_cast<uintptr_t>(q)), first + 8192);
  EXPECT_EQ(cb->QueuedDwords, 41u);
  CommitCommand(pdev, q);
  KickCommandBuffer(pdev);
}

TEST_F(CommandBuffer, SynchronizeLeavesNothingQueued) {
  ULONG* p = ReserveCommand(pdev, 3);
  *p++ = 0x4B550000;
  *p++ = 0;
  *p++ = 0x00010001;
  CommitCommand(pdev, p);
  // The batch was committed but not kicked, so the synchronize has to send it itself.
  DrvSynchronize(HandleOf(pdev), nullptr);
  EXPECT_EQ(Window().size(), 4u);
  EXPECT_EQ(cb->WritePointer, cb->BatchStart);
  EXPECT_EQ(cb->Lock, 0u);
  EXPECT_EQ(pdev->LatchedStatus, 0u);
}

// Another agent that shares the control block holds the lock or sets the
// hold flag: the driver neither kicks nor takes over until it lets go.
TEST_F(CommandBuffer, WaitsForOtherAgentsOnTheControlBlock) {
  enum class Agent { HoldsLock, SetsHold };
  for (Agent agent : {Agent::HoldsLock, Agent::SetsHold}) {
    miniport.window.writes.clear();
    volatile ULONG& word = agent == Agent::HoldsLock ? cb->Lock : cb->Hold;
    word = 1;
    std::atomic<bool> started{false};
    // Emit blocks while the word is set, so it needs a thread of its own.
    std::thread drawer([&] {
      started = true;
      Emit(4);
    });
    while (!started) std::this_thread::yield();
    // Gives the drawer plenty of turns to reach the wait before the window is checked.
    for (int i = 0; i < 10000; ++i) std::this_thread::yield();
    EXPECT_TRUE(Window().empty());
    word = 0;
    // Joining first means the drawer's writes are complete and visible to the checks below.
    drawer.join();
    EXPECT_EQ(Window().size(), 4u);
    EXPECT_EQ(cb->Lock, 0u);
    EXPECT_FALSE(pdev->OwnsCommandBufferLock);
  }
}

}  // namespace
}  // namespace z9test
