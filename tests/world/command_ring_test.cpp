// The command ring on the board: every accepted slot count wraps at its
// last slot, and every batch of a lap and after it runs.
#include "engine/cmdbuf.h"
#include "linked_world.h"

namespace z9test {
namespace {

class CommandRing : public ::testing::TestWithParam<ULONG> {};

TEST_P(CommandRing, WrapsAtTheSlotCountAndRunsEveryBatch) {
  const ULONG slots = GetParam();
  z9::miniport::MiniportConfig config = Chip(z9::miniport::Chip::B);
  config.commandBufferBytes = slots * 8192;
  LinkedWorld w(config);
  std::string error;
  ASSERT_TRUE(w.Enable(640, 480, 8, 60, &error)) << error;
  PDEV* pdev = w.pdev();
  Z9_COMMAND_BUFFER_CONTROL* cb = pdev->CommandBuffer;
  ASSERT_EQ(cb->SlotCount, slots);
  const ULONG end = cb->Base + slots * 8192;
  // One pixel per batch, on the screen through the global descriptor.
  const ULONG batches = slots + 3;
  for (ULONG i = 0; i < batches; ++i) {
    ULONG* p = ReserveCommand(pdev, 4);
    *p++ = 0x4BCC8000;
    *p++ = (i * 7 + 1) & 0xFF;
    *p++ = (i % 640) | (i / 640) << 16;
    *p++ = 1 | 1 << 16;
    CommitCommand(pdev, p);
    KickCommandBuffer(pdev);
    ASSERT_GE(cb->BatchStart, cb->Base + 32) << "after batch " << i;
    ASSERT_LT(cb->BatchStart, end) << "after batch " << i;
    ASSERT_EQ(cb->BatchStart, cb->Base + 32 + 8192 * ((i + 1) % slots)) << "after batch " << i;
  }
  const uint8_t* screen = w.board().VideoMemory();
  const ULONG stride = pdev->ScreenStride;
  for (ULONG i = 0; i < batches; ++i)
    ASSERT_EQ(screen[(i / 640) * stride + i % 640], (i * 7 + 1) & 0xFF) << "batch " << i;
  EXPECT_EQ(w.board().Faults().Total(), 0u);
}

INSTANTIATE_TEST_SUITE_P(SlotCounts, CommandRing, ::testing::Values(2u, 4095u, 4096u),
                         [](const auto& info) { return std::to_string(info.param) + "Slots"; });

}  // namespace
}  // namespace z9test
