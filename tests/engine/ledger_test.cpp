/*
 * Exercises the allocation ledger by allocating through EngAllocMem or by creating engine objects,
 * then comparing the ledger's counts, entries and misuse counters with what was done. Outstanding
 * counts are compared with a baseline taken at the start of a test, so blocks that already exist
 * do not matter. Failures are armed with FailNthAllocation or FailTag before the call that should
 * fail. The last test first measures how many allocations an operation needs and then fails them
 * one at a time.
 */
#include <gtest/gtest.h>

#include <vector>

#include "ddi/winddi.h"
#include "engine/ledger.h"
#include "fixture.h"

namespace z9::eng {
namespace {

using LedgerTest = test::EngineTest;

TEST_F(LedgerTest, ZeroFillAndTagsAreRecorded) {
  const ULONG before = OutstandingCount();
  auto* zeroed = static_cast<BYTE*>(EngAllocMem(FL_ZERO_MEMORY, 100, Z9_POOL_TAG));
  auto* raw = static_cast<BYTE*>(EngAllocMem(0, 40, MakeTag('A', 'b', 'c', 'd')));
  ASSERT_TRUE(zeroed && raw);
  for (int i = 0; i < 100; ++i) ASSERT_EQ(zeroed[i], 0) << i;
  // Memory that is not zero-filled is not zero, so reliance on it shows.
  bool anyNonZero = false;
  for (int i = 0; i < 40; ++i) anyNonZero |= raw[i] != 0;
  EXPECT_TRUE(anyNonZero);

  EXPECT_EQ(OutstandingCount(), before + 2);
  std::vector<LedgerEntry> list = OutstandingAllocations();
  ASSERT_GE(list.size(), 2u);
  // Entries are listed in allocation order, so the last two are the blocks made above; the serial
  // comparison below checks the same order.
  const LedgerEntry& a = list[list.size() - 2];
  const LedgerEntry& b = list.back();
  EXPECT_EQ(a.tag, Z9_POOL_TAG);
  EXPECT_EQ(a.size, 100u);
  EXPECT_EQ(a.owner, AllocationOwner::Driver);
  EXPECT_EQ(b.tag, MakeTag('A', 'b', 'c', 'd'));
  EXPECT_EQ(b.size, 40u);
  EXPECT_LT(a.serial, b.serial);
  EXPECT_NE(DescribeOutstanding().find("'Z9  ' 100 bytes"), std::string::npos) << DescribeOutstanding();

  EngFreeMem(zeroed);
  EngFreeMem(raw);
  EXPECT_EQ(OutstandingCount(), before);
}

TEST_F(LedgerTest, FreeOfNullIsAllowedAndUnknownFreesAreCounted) {
  EngFreeMem(nullptr);
  EXPECT_EQ(Misuse().unknownFrees, 0u);
  void* p = EngAllocMem(0, 8, Z9_POOL_TAG);
  EngFreeMem(p);
  // The ledger must recognise the stale pointer without touching the block, since it is already
  // released.
  EngFreeMem(p);  // a double free is counted, not performed
  int local = 0;
  EngFreeMem(&local);
  EXPECT_EQ(Misuse().unknownFrees, 2u);
  ResetLedgerCounters();
}

TEST_F(LedgerTest, ZeroSizeFails) { EXPECT_EQ(EngAllocMem(FL_ZERO_MEMORY, 0, Z9_POOL_TAG), nullptr); }

TEST_F(LedgerTest, NthAllocationFailsOnce) {
  // Counting starts at this call, so p3 gets the failure. The failure is used up there, and p4
  // succeeds without any clearing.
  FailNthAllocation(3);
  void* p1 = EngAllocMem(0, 4, Z9_POOL_TAG);
  void* p2 = EngAllocMem(0, 4, Z9_POOL_TAG);
  void* p3 = EngAllocMem(0, 4, Z9_POOL_TAG);
  void* p4 = EngAllocMem(0, 4, Z9_POOL_TAG);
  EXPECT_TRUE(p1);
  EXPECT_TRUE(p2);
  EXPECT_EQ(p3, nullptr);
  EXPECT_TRUE(p4);
  EXPECT_EQ(InjectedFailures(), 1u);
  for (void* p : {p1, p2, p4}) EngFreeMem(p);
}

TEST_F(LedgerTest, TagFailsUntilCleared) {
  const ULONG tag = MakeTag('F', 'a', 'i', 'l');
  FailTag(tag);
  EXPECT_EQ(EngAllocMem(0, 4, tag), nullptr);
  EXPECT_EQ(EngAllocMem(0, 4, tag), nullptr);
  void* other = EngAllocMem(0, 4, Z9_POOL_TAG);
  EXPECT_TRUE(other);
  EngFreeMem(other);
  ClearAllocationFailures();
  void* p = EngAllocMem(0, 4, tag);
  EXPECT_TRUE(p);
  EngFreeMem(p);
  // Only the two requests with the failing tag count; the request with the other tag and the one
  // after clearing do not.
  EXPECT_EQ(InjectedFailures(), 2u);
}

TEST_F(LedgerTest, EngineObjectsCountAsAllocationsAndCanBeFailed) {
  const ULONG attempts = AllocationAttempts();
  HPALETTE pal = EngCreatePalette(PAL_RGB, 0, nullptr, 0, 0, 0);
  ASSERT_TRUE(pal);
  EXPECT_GT(AllocationAttempts(), attempts);
  std::vector<LedgerEntry> list = OutstandingAllocations();
  ASSERT_FALSE(list.empty());
  EXPECT_EQ(list.back().tag, kTagPalette);
  EXPECT_EQ(list.back().owner, AllocationOwner::Engine);
  EngDeletePalette(pal);

  // The count restarts here, so 1 means the very next allocation, which is the palette's own.
  FailNthAllocation(1);
  EXPECT_EQ(EngCreatePalette(PAL_RGB, 0, nullptr, 0, 0, 0), nullptr);
  FailTag(kTagSemaphore);
  EXPECT_EQ(EngCreateSemaphore(), nullptr);
}

// A sweep over every allocation of an operation: each failure in turn
// leaves nothing behind.
TEST_F(LedgerTest, SweepOverBitmapCreation) {
  auto make = [] {
    HBITMAP hbm = EngCreateBitmap(SIZEL{10, 10}, 0, BMF_8BPP, 0, nullptr);
    if (hbm) EngDeleteSurface(reinterpret_cast<HSURF>(hbm));
    return hbm != nullptr;
  };
  const ULONG base = OutstandingCount();
  const ULONG start = AllocationAttempts();
  ASSERT_TRUE(make());
  // Attempts are measured instead of outstanding blocks because make() deletes the bitmap again
  // before it returns.
  const ULONG needed = AllocationAttempts() - start;
  EXPECT_EQ(needed, 2u);  // the surface record and the bits
  for (ULONG n = 1; n <= needed; ++n) {
    // With n = 2 the first allocation succeeds and the second fails, so creation has to release
    // the first block to get back to base.
    FailNthAllocation(n);
    EXPECT_FALSE(make()) << n;
    EXPECT_EQ(OutstandingCount(), base) << DescribeOutstanding();
  }
}

}  // namespace
}  // namespace z9::eng
