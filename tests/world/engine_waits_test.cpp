// The driver's waits on a board whose engine takes time: a kick returns with
// the engine idle, DrvSynchronize waits for work another agent queued, and a
// mode set drops commands that were never kicked. The board counts every CPU
// access to video memory the engine is still working on as a race.
#include <cstdlib>
#include <cstring>

#include "engine/cmdbuf.h"
#include "linked_world.h"

namespace z9test {
namespace {

constexpr ULONG kEngineStatus = 0x48C60;
constexpr ULONG kWidth = 640, kHeight = 480;

// Another agent sharing the engine (the miniport, say): its own batch in its
// own DMA memory, kicked through the command window.
class OtherAgent {
 public:
  static constexpr uint32_t kBus = 0x30000000;
  explicit OtherAgent(z9::board::Board& board)
      : board_(board), memory_(static_cast<uint32_t*>(std::aligned_alloc(4096, 8192))) {
    board_.MapDma(kBus, memory_, 8192);
  }
  ~OtherAgent() {
    board_.UnmapDma(kBus);
    std::free(memory_);
  }
  void Kick(uint32_t slot, std::vector<uint32_t> words) {
    while (words.size() % 8) words.push_back(0xC0000000);
    std::memcpy(memory_, words.data(), words.size() * 4);
    auto* window = static_cast<uint8_t*>(board_.CommandWindow());
    auto write = [&](uint32_t offset, uint32_t value) {
      WRITE_REGISTER_ULONG(reinterpret_cast<ULONG*>(window + offset), value);
    };
    write(0x00, 0x98400000 | slot);
    write(0x10, 0x96010051);
    write(0x20, kBus | 1);
    write(0x30, 0xA8000000 | (uint32_t(words.size() * 4 / 8) - 1));
  }

 private:
  z9::board::Board& board_;
  uint32_t* memory_;
};

std::vector<uint32_t> ScreenFill(uint32_t colour) {
  return {0x4BCC8000, colour, 0, kWidth | kHeight << 16};
}

class EngineWaits : public ::testing::Test {
 protected:
  LinkedWorld w{Chip(z9::miniport::Chip::B)};
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(w.Enable(kWidth, kHeight, 8, 60, &error)) << error;
  }
  PDEV* pdev() { return w.pdev(); }
  ULONG Pending() { return w.board().ReadRegister(kEngineStatus) & kStatusPendingMask; }
  // The last pixel of the screen, read by the CPU.
  UCHAR LastPixel() {
    return READ_REGISTER_UCHAR(pdev()->ScreenBase + (kHeight - 1) * pdev()->ScreenStride + kWidth - 1);
  }
  void QueueFill(uint32_t colour) {
    ULONG* p = ReserveCommand(pdev(), 4);
    for (uint32_t word : ScreenFill(colour)) *p++ = word;
    CommitCommand(pdev(), p);
  }
};

TEST_F(EngineWaits, AKickReturnsOnlyOnceTheEngineHasFinished) {
  const uint64_t before = w.board().Now();
  QueueFill(0x33);
  KickCommandBuffer(pdev());
  EXPECT_EQ(Pending(), 0u);
  // 300 KB written at 8 bytes a cycle.
  EXPECT_GE(w.board().Now() - before, uint64_t{kWidth} * kHeight / 8);
  EXPECT_EQ(LastPixel(), 0x33);
  EXPECT_EQ(w.board().Faults().Total(), 0u);
}

TEST_F(EngineWaits, WaitsWithNothingQueuedWaitForWorkAnotherAgentKicked) {
  struct Case {
    const char* what;
    void (*wait)(PDEV*);
  } cases[] = {
      {"WaitForEngineIdle", [](PDEV* p) { WaitForEngineIdle(p); }},
      {"DrvSynchronize", [](PDEV* p) { DrvSynchronize(HandleOf(p), nullptr); }},
  };
  OtherAgent agent(w.board());
  uint32_t colour = 0x5A;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    agent.Kick(0xABC, ScreenFill(++colour));
    ASSERT_EQ(Pending(), 1u);
    c.wait(pdev());
    EXPECT_EQ(Pending(), 0u);
    EXPECT_EQ(LastPixel(), colour);
    EXPECT_EQ(w.board().Faults().Total(), 0u);
  }
}

TEST_F(EngineWaits, ADrawingKickQueuedBehindAnotherAgentWaitsForBoth) {
  OtherAgent agent(w.board());
  agent.Kick(0xABC, ScreenFill(0x5A));
  QueueFill(0x21);
  WaitForEngineIdle(pdev());
  EXPECT_EQ(Pending(), 0u);
  EXPECT_EQ(LastPixel(), 0x21);
  EXPECT_EQ(w.board().Faults().Total(), 0u);
}

TEST_F(EngineWaits, AModeSetDropsCommandsThatWereNeverKicked) {
  QueueFill(0x77);  // reserved and written, never kicked
  ASSERT_TRUE(w.device().AssertMode(z9::eng::ModeAssert::GiveAway));
  ASSERT_TRUE(w.device().AssertMode(z9::eng::ModeAssert::TakeBack));
  Z9_COMMAND_BUFFER_CONTROL* cb = pdev()->CommandBuffer;
  EXPECT_EQ(cb->WritePointer, cb->BatchStart);
  const uint64_t batches = w.board().BatchesExecuted();
  ULONG* p = ReserveCommand(pdev(), 4);
  const uint32_t one[] = {0x4BCC8000, 0x11, 0, 1 | 1 << 16};
  for (uint32_t word : one) *p++ = word;
  CommitCommand(pdev(), p);
  KickCommandBuffer(pdev());
  EXPECT_EQ(w.board().BatchesExecuted(), batches + 1);
  EXPECT_NE(LastPixel(), 0x77) << "the dropped fill ran";
  EXPECT_EQ(READ_REGISTER_UCHAR(pdev()->ScreenBase), 0x11);
  EXPECT_EQ(w.board().Faults().Total(), 0u);
}

}  // namespace
}  // namespace z9test
