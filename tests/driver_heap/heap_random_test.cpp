// Seeded random allocate/free/deferred-free sequences, with every heap invariant checked
// after every step. A failure names the seed and the step; set
// Z9_HEAP_SEED to replay one seed alone.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <vector>

#include "engine/cmdbuf.h"
#include "heap/heap.h"
#include "heap_fixture.h"

namespace z9::test {
namespace {

// Drives the offscreen heap through 600 random steps per seed and checks it against what was
// requested. Each granted request is kept in a Live record, which Fits compares with the node the
// heap filled in. A step allocates, frees, queues a deferred free or waits for idle, and the
// record leaves the live list as soon as its node has been freed or queued. At the end everything
// is released, so the heap must fold back into one free block.
struct Live {
  OffscreenNode* node;
  LONG width;
  LONG height;
  ULONG startAlign;
  ULONG pitchAlign;
};

class RandomHeap : public HeapTest, public ::testing::WithParamInterface<ULONG> {};

// Checks what the request asked for against the node it got.
::testing::AssertionResult Fits(const PDEV* p, const Live& l) {
  const OffscreenNode* n = l.node;
  const ULONG bpp = static_cast<ULONG>(p->BytesPerPixel);
  // The stride must be the smallest multiple of pitchAlign that holds the row. A width of 100 at 2
  // bytes per pixel needs 200 bytes, so with pitchAlign 128 only 256 lies in [200, 328). Zero
  // means no alignment and must be tested before the modulo.
  if (n->Stride < static_cast<ULONG>(l.width) * bpp ||
      (l.pitchAlign && n->Stride % l.pitchAlign != 0) ||
      (l.pitchAlign && n->Stride >= static_cast<ULONG>(l.width) * bpp + l.pitchAlign))
    return ::testing::AssertionFailure() << "stride " << n->Stride << " for width " << l.width;
  // Width is derived from the padded stride, so in that example it reads 128 pixels, not the 100
  // requested.
  if (n->Width != n->Stride / bpp || n->Height != static_cast<ULONG>(l.height))
    return ::testing::AssertionFailure() << "size fields " << n->Width << " x " << n->Height;
  if (l.startAlign && n->AlignedOffset % l.startAlign != 0)
    return ::testing::AssertionFailure() << "AlignedOffset " << n->AlignedOffset;
  // The order is checked first because the unsigned difference would wrap. Size includes the
  // padding in front: Offset 100, AlignedOffset 128, stride 256 and height 10 give 28 + 2560 =
  // 2588.
  if (n->AlignedOffset < n->Offset || n->Size != n->AlignedOffset - n->Offset + n->Stride * n->Height)
    return ::testing::AssertionFailure() << "padding " << n->AlignedOffset - n->Offset;
  if (n->Address != p->VideoMemoryBase + n->Offset)
    return ::testing::AssertionFailure() << "address";
  return ::testing::AssertionSuccess();
}

TEST_P(RandomHeap, InvariantsHoldAfterEveryStep) {
  ULONG seed = GetParam();
  if (const char* env = std::getenv("Z9_HEAP_SEED")) {
    // A replay runs under parameter 1 alone; otherwise the same sequence would run forty times.
    if (seed != 1) GTEST_SKIP() << "replaying one seed";
    seed = static_cast<ULONG>(std::strtoul(env, nullptr, 0));
  }
  std::mt19937 rng(seed);
  // A plain modulo of mt19937 output repeats on any standard library, which the standard
  // distributions do not promise. Adding, removing or reordering a pick changes what every seed
  // replays.
  auto pick = [&](ULONG n) { return static_cast<ULONG>(rng() % n); };
  HeapConfig config;
  const LONG depths[] = {8, 16, 32};
  config.bitsPerPixel = depths[pick(3)];
  config.pitchPixels = 4096 / (config.bitsPerPixel / 8);
  config.screenWidth = config.pitchPixels;
  config.memoryRows = 128;  // 512 KB
  config.alignment = pick(2) ? Alignment::Wide : Alignment::Normal;
  Start(config);
  PDEV* p = pdev();
  const ULONG startAligns[] = {0, 0, 0, 64, 2048};
  const ULONG pitchAligns[] = {0, 32, 128};
  const AllocKind kinds[] = {AllocKind::Movable, AllocKind::MovableNoEvict, AllocKind::Pinned};
  std::vector<Live> live;
  ULONG granted = 0;
  ULONG refused = 0;

  for (int step = 0; step < 600; ++step) {
    SCOPED_TRACE(testing::Message() << "seed " << seed << " step " << step);
    // Deferred areas still hold nodes although they have left live, so both count towards the cap
    // of 140.
    const size_t inUse = live.size() + p->DeferredFrees[0];
    const bool allocate = live.empty() || (inUse < 140 && pick(100) < 55);
    if (allocate) {
      Live l{};
      // One request in four may be large. At 32 bits, 1500 x 300 needs 1.8 MB, more than the whole
      // heap, which helps provoke refusals.
      l.width = static_cast<LONG>(1 + pick(pick(4) ? 200 : 1500));
      l.height = static_cast<LONG>(1 + pick(pick(4) ? 40 : 300));
      l.startAlign = startAligns[pick(5)];
      l.pitchAlign = pitchAligns[pick(3)];
      const HeapCensus before = TakeCensus(p);
      l.node = OffscreenAlloc(p, l.width, l.height, kinds[pick(3)], p->VideoMemoryBase,
                              l.startAlign, l.pitchAlign);
      if (l.node) {
        ++granted;
        ASSERT_TRUE(Fits(p, l));
        live.push_back(l);
      } else {
        ++refused;
        // Nothing here is movable by eviction (no node has an owner), so a
        // refusal changes nothing.
        HeapCensus after = TakeCensus(p);
        ASSERT_EQ(after.usedNodes, before.usedNodes);
        ASSERT_EQ(after.freeBytes, before.freeBytes);
      }
    } else if (const ULONG how = pick(10); how == 0) {
      // The engine goes idle: every deferred area is released.
      WaitForEngineIdle(p);
      ASSERT_EQ(p->DeferredFrees[0], 0u);
    } else {
      const size_t i = pick(static_cast<ULONG>(live.size()));
      // Of ten draws, 0 waits for idle, 1 and 2 defer, and 3 to 9 free at once.
      if (how < 3) {
        // Released behind the engine: pinned until the next idle wait.
        const ULONG queued = p->DeferredFrees[0];
        DeferFree(p, live[i].node);
        ASSERT_EQ(p->DeferredFrees[0], queued + 1);
        ASSERT_EQ(live[i].node->State, NodePinned);
      } else {
        // Free neighbours are joined, so the state is read from the returned node and not from the
        // one passed in.
        OffscreenNode* merged = OffscreenFree(p, live[i].node);
        ASSERT_NE(merged, nullptr);
        ASSERT_EQ(merged->State, NodeFree);
      }
      live.erase(live.begin() + static_cast<std::ptrdiff_t>(i));
    }
    ASSERT_TRUE(Consistent());
  }
  // Fewer than 294 nodes are ever in use: every one was recycled.
  EXPECT_EQ(TakeCensus(p).nodeBlocks, 1u);
  // These two guard against a run that passes because it hardly allocated or never filled the
  // heap.
  EXPECT_GT(granted, 100u);
  EXPECT_GT(refused, 0u);
  for (const Live& l : live) OffscreenFree(p, l.node);
  // Needed before the final census, since areas still queued would split the free space.
  WaitForEngineIdle(p);
  HeapCensus end = TakeCensus(p);
  EXPECT_EQ(end.freeNodes, 1u);
  EXPECT_EQ(end.usedNodes, 1u);
  EXPECT_TRUE(Consistent());
}

INSTANTIATE_TEST_SUITE_P(Seeds, RandomHeap, ::testing::Range<ULONG>(1, 41),
                         [](const auto& info) { return "Seed" + std::to_string(info.param); });

}  // namespace
}  // namespace z9::test
