// The deferred-free list: areas released after the next idle wait, and
// never while a heap walk holds list neighbours.
#include <gtest/gtest.h>

#include <vector>

#include "engine/cmdbuf.h"
#include "heap/device_bitmap.h"
#include "heap/heap.h"
#include "bitmap_helpers.h"
#include "heap_fixture.h"

namespace z9::test {
namespace {

constexpr LONG kSide = 256;
constexpr LONG kRows = 64;  // 32 KB at 16 bpp

class DeferredFrees : public HeapTest {
 protected:
  void TearDown() override {
    for (TestBitmap& b : bitmaps_) DeleteBitmap(b);
    HeapTest::TearDown();
  }
  OffscreenNode* Staging(LONG cx = kSide, LONG cy = kRows) {
    return OffscreenAllocAligned(pdev(), cx, cy, AllocKind::MovableNoEvict,
                                 pdev()->VideoMemoryBase);
  }
  std::vector<TestBitmap> bitmaps_;
};

TEST_F(DeferredFrees, AnAreaWaitsPinnedUntilTheNextIdleWait) {
  Start();
  PDEV* p = pdev();
  OffscreenNode* area = Staging();
  ASSERT_NE(area, nullptr);
  const LONG freeBefore = p->HeapFreeBytes;
  DeferFree(p, area);
  EXPECT_EQ(p->DeferredFrees[0], 1u);
  EXPECT_EQ(p->DeferredFrees[1], static_cast<ULONG>(reinterpret_cast<ULONG_PTR>(area)));
  EXPECT_EQ(area->State, NodePinned);
  EXPECT_EQ(p->HeapFreeBytes, freeBefore - static_cast<LONG>(area->Size));
  EXPECT_TRUE(Consistent());

  WaitForEngineIdle(p);
  EXPECT_EQ(p->DeferredFrees[0], 0u);
  EXPECT_EQ(area->State, NodeSpare);
  EXPECT_EQ(p->HeapFreeBytes, freeBefore);
  EXPECT_EQ(TakeCensus(p).usedNodes, 1u);
  EXPECT_TRUE(Consistent());
}

TEST_F(DeferredFrees, ADrainDuringAWalkWaitsUntilTheWalkIsOver) {
  Start();
  PDEV* p = pdev();
  OffscreenNode* a = Staging();
  OffscreenNode* b = Staging();
  ASSERT_TRUE(a && b);
  DeferFree(p, a);
  DeferFree(p, b);
  p->HeapWalking = TRUE;
  DrainDeferredFrees(p);
  WaitForEngineIdle(p);
  EXPECT_EQ(p->DeferredFrees[0], 2u);
  EXPECT_EQ(a->State, NodePinned);
  EXPECT_EQ(b->State, NodePinned);
  p->HeapWalking = FALSE;
  DrainDeferredFrees(p);
  EXPECT_EQ(p->DeferredFrees[0], 0u);
  EXPECT_EQ(TakeCensus(p).usedNodes, 1u);
  EXPECT_EQ(TakeCensus(p).freeNodes, 1u);
  EXPECT_TRUE(Consistent());
}

TEST_F(DeferredFrees, AFullListIsEmptiedByWaitingAndNeverExceeds2047Entries) {
  Start();
  PDEV* p = pdev();
  std::vector<OffscreenNode*> areas;
  for (int i = 0; i < 2048; ++i) {
    OffscreenNode* n = Staging(1, 1);
    ASSERT_NE(n, nullptr) << i;
    areas.push_back(n);
  }
  for (int i = 0; i < 2047; ++i) DeferFree(p, areas[i]);
  ASSERT_EQ(p->DeferredFrees[0], 2047u);
  EXPECT_TRUE(Consistent());
  // The list is full: the engine is waited for (which frees the list) and
  // the last area is freed at once.
  DeferFree(p, areas[2047]);
  EXPECT_EQ(p->DeferredFrees[0], 0u);
  EXPECT_EQ(areas[2047]->State, NodeSpare);
  HeapCensus c = TakeCensus(p);
  EXPECT_EQ(c.usedNodes, 1u);
  EXPECT_EQ(c.freeNodes, 1u);
  EXPECT_TRUE(Consistent());
}

// screen | b0 | staging (deferred) | b1 | b2 | ... : the walk of eviction and
// of EvictAllDeviceBitmaps holds the staging node as its next step while a
// move waits for the engine. Releasing it then would merge it away.
TEST_F(DeferredFrees, EvictionWalkKeepsTheDeferredNeighbourUntilItEnds) {
  Start();
  PDEV* p = pdev();
  bitmaps_.reserve(14);
  bitmaps_.push_back(CreateBitmap(p, kSide, kRows));
  OffscreenNode* staging = Staging();
  ASSERT_NE(staging, nullptr);
  for (int i = 1; i < 14; ++i) bitmaps_.push_back(CreateBitmap(p, kSide, kRows));
  for (const TestBitmap& b : bitmaps_) ASSERT_NE(b.handle, nullptr);
  ASSERT_EQ(TakeCensus(p).freeNodes, 0u);
  const ULONG stagingOffset = staging->Offset;
  DeferFree(p, staging);

  // Two blocks: b0 moves (not enough), the staging block is pinned and
  // passed over, b1 and b2 move.
  OffscreenNode* two =
      OffscreenAllocAligned(p, kSide, 2 * kRows, AllocKind::Movable, p->VideoMemoryBase);
  ASSERT_NE(two, nullptr);
  EXPECT_EQ(two->Offset, stagingOffset + 32768);  // where b1 was
  // Once the walk was over the list was freed: b0's room and the staging
  // area are one free block.
  EXPECT_EQ(p->DeferredFrees[0], 0u);
  HeapCensus c = TakeCensus(p);
  EXPECT_EQ(c.freeNodes, 1u);
  EXPECT_EQ(c.freeBytes, 2u * 32768);
  EXPECT_TRUE(Consistent());
  OffscreenFree(p, two);
}

TEST_F(DeferredFrees, EvictAllKeepsTheDeferredNeighbourUntilItEnds) {
  Start();
  PDEV* p = pdev();
  bitmaps_.reserve(2);
  bitmaps_.push_back(CreateBitmap(p, kSide, kRows));
  OffscreenNode* staging = Staging();
  bitmaps_.push_back(CreateBitmap(p, kSide, kRows));
  ASSERT_TRUE(bitmaps_[0].handle && bitmaps_[1].handle && staging);
  DeferFree(p, staging);
  // Newest first: b1, whose successor in the walk is the staging node.
  EXPECT_TRUE(EvictAllDeviceBitmaps(p));
  EXPECT_EQ(p->DeferredFrees[0], 0u);
  EXPECT_EQ(p->HeapWalking, FALSE);
  for (const TestBitmap& b : bitmaps_) EXPECT_EQ(b.record->Location, SurfaceLocation::SystemMemory);
  HeapCensus c = TakeCensus(p);
  EXPECT_EQ(c.usedNodes, 1u);
  EXPECT_EQ(c.freeNodes, 1u);
  EXPECT_TRUE(Consistent());
}

TEST_F(DeferredFrees, AWalkThatMovesNothingLeavesTheListAlone) {
  Start();
  PDEV* p = pdev();
  OffscreenNode* staging = Staging();
  ASSERT_NE(staging, nullptr);
  DeferFree(p, staging);
  EXPECT_TRUE(EvictAllDeviceBitmaps(p));
  // No idle wait happened, so the engine may still read the area.
  EXPECT_EQ(p->DeferredFrees[0], 1u);
  EXPECT_EQ(staging->State, NodePinned);
  EXPECT_TRUE(Consistent());
  WaitForEngineIdle(p);
  EXPECT_EQ(p->DeferredFrees[0], 0u);
}

}  // namespace
}  // namespace z9::test
