// Device bitmaps: where they are created, how eviction picks them, and that
// moving between video and system memory keeps every byte.
#include <gtest/gtest.h>

#include <ostream>

#include <cstdlib>
#include <vector>

#include "engine/ledger.h"
#include "heap/device_bitmap.h"
#include "heap/heap.h"
#include "bitmap_helpers.h"
#include "heap_fixture.h"

namespace z9::test {
namespace {

// 16 bpp, 2048-byte rows, 512 KB: the screen takes 32 KB and 15 bitmaps of
// 256 x 64 (32 KB each) fill the rest exactly.
constexpr LONG kSide = 256;
constexpr LONG kRows = 64;
// One 256 x 64 bitmap at 16 bpp: 256 * 2 = 512 bytes a row, times 64 rows. The free-byte checks
// count in this unit, so it has to follow kSide and kRows when they change.
constexpr ULONG kBlock = 32768;

// Fixture that keeps each bitmap made through Make() in bitmaps_, so that a test which stops at a
// failed ASSERT still has its bitmaps deleted. Blocks a test takes with OffscreenAllocAligned are
// not covered; the tests free those themselves.
class DeviceBitmaps : public HeapTest {
 protected:
  // Deleting a bitmap works on the heap, so it comes before the base fixture's own TearDown.
  // Entries whose creation was refused, or which the test has already deleted, have a null handle
  // and DeleteBitmap returns at once for them.
  void TearDown() override {
    for (TestBitmap& b : bitmaps_) DeleteBitmap(b);
    HeapTest::TearDown();
  }
  // The result refers into bitmaps_, and a later push_back that has to grow the vector would leave
  // it dangling. Tests that keep the reference therefore call bitmaps_.reserve() first. A refused
  // creation is stored as well, with a null handle.
  TestBitmap& Make(LONG cx = kSide, LONG cy = kRows) {
    bitmaps_.push_back(CreateBitmap(pdev(), cx, cy));
    return bitmaps_.back();
  }
  std::vector<TestBitmap> bitmaps_;
};

// One size to create; placed tells whether the driver is expected to take it into video memory or
// to return null.
struct CreateCase {
  const char* name;
  LONG cx, cy;
  bool placed;
};
// googletest finds this overload through the argument's namespace and prints the case name instead
// of the raw bytes of the struct.
void PrintTo(const CreateCase& c, std::ostream* os) { *os << c.name; }
class DeviceBitmapCreation : public DeviceBitmaps,
                             public ::testing::WithParamInterface<CreateCase> {};

TEST_P(DeviceBitmapCreation, SmallAndOversizedBitmapsStayWithTheEngine) {
  const CreateCase& c = GetParam();
  HeapConfig config;
  config.memoryRows = 2048;  // 4 MB: every size here fits
  Start(config);
  PDEV* p = pdev();
  const HeapCensus before = TakeCensus(p);
  const ULONG outstanding = eng::OutstandingCount();
  bitmaps_.reserve(1);
  TestBitmap& b = Make(c.cx, c.cy);
  // A refusal has to be free of side effects: no heap node taken and no allocation left behind.
  if (!c.placed) {
    EXPECT_EQ(b.handle, nullptr);
    EXPECT_EQ(TakeCensus(p).usedNodes, before.usedNodes);
    EXPECT_EQ(eng::OutstandingCount(), outstanding);
    return;
  }
  ASSERT_NE(b.handle, nullptr);
  ASSERT_NE(b.record, nullptr);
  EXPECT_EQ(b.record->Location, SurfaceLocation::VideoMemory);
  EXPECT_EQ(b.record->Width, static_cast<ULONG>(c.cx));
  EXPECT_EQ(b.record->Height, static_cast<ULONG>(c.cy));
  EXPECT_EQ(b.record->Pdev, p);
  OffscreenNode* n = b.record->Node();
  EXPECT_EQ(n->Owner, b.record);
  EXPECT_EQ(n->State, NodeMovable);
  // A new node goes to the head of the used list. The order of that list is the age of the
  // bitmaps, which the eviction tests below depend on.
  EXPECT_EQ(p->UsedList.Next, n);
  EXPECT_EQ(n->Address, p->VideoMemoryBase + n->Offset);
  // Strides are multiples of 32 bytes: 33 pixels at 16 bpp are 66 bytes, so such a row takes at
  // least 96.
  EXPECT_EQ(n->Stride % 32, 0u);
  eng::Surface* s = eng::SurfaceFromHandle(b.handle);
  ASSERT_NE(s, nullptr);
  EXPECT_TRUE(s->IsDeviceBitmap());
  EXPECT_EQ(s->hooks, 0x4579u);  // the screen's 0x1579, synchronised per access
  EXPECT_TRUE(Consistent());
}

// The cases sit on both sides of each limit. One side above 32 is enough to be placed (33 x 1 and
// 1 x 33 are, 32 x 32 is not), and 4095 is the largest side accepted in either direction. Empty
// and negative sizes are refused too.
INSTANTIATE_TEST_SUITE_P(Sizes, DeviceBitmapCreation,
                         ::testing::Values(CreateCase{"Side32", 32, 32, false},
                                           CreateCase{"Line32", 32, 1, false},
                                           CreateCase{"Wide33", 33, 1, true},
                                           CreateCase{"Tall33", 1, 33, true},
                                           CreateCase{"Width4095", 4095, 2, true},
                                           CreateCase{"Width4096", 4096, 2, false},
                                           CreateCase{"Height4095", 40, 4095, true},
                                           CreateCase{"Height4096", 40, 4096, false},
                                           CreateCase{"EmptyWidth", 0, 100, false},
                                           CreateCase{"NegativeHeight", 100, -5, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DeviceBitmaps, OtherFormatsAndAGivenAwayScreenAreRefused) {
  Start();
  PDEV* p = pdev();
  // The screen runs at 16 bpp here, and a bitmap is taken only in the screen's own format.
  for (ULONG format : {BMF_8BPP, BMF_24BPP, BMF_32BPP, BMF_1BPP}) {
    EXPECT_EQ(DrvCreateDeviceBitmap(HandleOf(p), SIZEL{100, 100}, format), nullptr) << format;
  }
  p->ScreenEnabled = 0;
  EXPECT_EQ(Make(100, 100).handle, nullptr);
  // The one used node is the screen's own, so neither the formats nor the disabled screen cost any
  // heap space.
  EXPECT_EQ(TakeCensus(p).usedNodes, 1u);
  p->ScreenEnabled = 1;
  EXPECT_NE(Make(100, 100).handle, nullptr);
}

// Counts the allocations of one successful creation, then repeats the creation once for each of
// them with just that allocation failing. The count is measured, so a new allocation step in the
// driver is covered without a change here.
TEST_F(DeviceBitmaps, AFailureAtAnyStepOfCreationLeavesNothing) {
  Start();
  PDEV* p = pdev();
  const ULONG start = eng::AllocationAttempts();
  TestBitmap probe = CreateBitmap(p, 100, 100);
  ASSERT_NE(probe.handle, nullptr);
  const ULONG attempts = eng::AllocationAttempts() - start;
  // The probe has to be gone before the census below, or its block and allocations would be part
  // of the baseline.
  DeleteBitmap(probe);
  ASSERT_GE(attempts, 2u);  // the record and the engine's surface
  const HeapCensus before = TakeCensus(p);
  const ULONG outstanding = eng::OutstandingCount();
  for (ULONG n = 1; n <= attempts; ++n) {
    SCOPED_TRACE(n);
    eng::FailNthAllocation(n);
    TestBitmap b = CreateBitmap(p, 100, 100);
    // Injection ends before anything else runs, so that a failure not yet used up cannot hit the
    // checks or the next round.
    eng::ClearAllocationFailures();
    EXPECT_EQ(b.handle, nullptr);
    // Does nothing for the expected null handle. Should a creation succeed after all, this returns
    // its memory, so one wrong round does not spoil the counts of the following ones.
    DeleteBitmap(b);
    HeapCensus after = TakeCensus(p);
    EXPECT_EQ(after.usedNodes, before.usedNodes);
    EXPECT_EQ(after.freeBytes, before.freeBytes);
    EXPECT_EQ(eng::OutstandingCount(), outstanding);
    EXPECT_TRUE(Consistent());
  }
}

TEST_F(DeviceBitmaps, ANoEvictRequestThatDoesNotFitMovesNothing) {
  Start();
  PDEV* p = pdev();
  bitmaps_.reserve(15);
  // 15 * 32 KB plus the screen's 32 KB is the whole 512 KB, so the next block can only come from
  // an eviction.
  for (int i = 0; i < 15; ++i) ASSERT_NE(Make().handle, nullptr) << i;
  ASSERT_EQ(TakeCensus(p).freeNodes, 0u);
  EXPECT_EQ(OffscreenAllocAligned(p, kSide, kRows, AllocKind::MovableNoEvict, p->VideoMemoryBase),
            nullptr);
  for (const TestBitmap& b : bitmaps_) EXPECT_EQ(b.record->Location, SurfaceLocation::VideoMemory);
  // Nor can a bitmap that was moved out come back into a full heap.
  ASSERT_NE(MoveBitmapToDib(p, bitmaps_[3].record->Node()), nullptr);
  // This is the sixteenth entry and may make the vector grow, which is why bitmap 3 is reached by
  // index here and not through a kept reference.
  ASSERT_NE(Make().handle, nullptr);  // takes the room back, evicting nothing
  // Moving back uses free room only: it does not push out another bitmap, and on refusal the
  // bitmap stays usable in system memory.
  EXPECT_FALSE(MoveBitmapToOffscreen(p, bitmaps_[3].record));
  EXPECT_EQ(bitmaps_[3].record->Location, SurfaceLocation::SystemMemory);
  for (size_t i = 0; i < bitmaps_.size(); ++i) {
    if (i != 3) {
      EXPECT_EQ(bitmaps_[i].record->Location, SurfaceLocation::VideoMemory) << i;
    }
  }
  EXPECT_TRUE(Consistent());
}

TEST_F(DeviceBitmaps, EvictionTakesTheOldestMovableBitmapsAndSkipsPinnedOnes) {
  Start();
  PDEV* p = pdev();
  bitmaps_.reserve(14);
  // screen | b0 | pinned | b1 | b2 | ... | b13
  ASSERT_NE(Make().handle, nullptr);
  OffscreenNode* pinned =
      OffscreenAllocAligned(p, kSide, kRows, AllocKind::Pinned, p->VideoMemoryBase);
  ASSERT_NE(pinned, nullptr);
  for (int i = 1; i < 14; ++i) ASSERT_NE(Make().handle, nullptr) << i;
  ASSERT_EQ(TakeCensus(p).freeNodes, 0u);
  std::vector<ULONG> offsets;
  for (size_t i = 0; i < bitmaps_.size(); ++i) {
    // FillBitmap derives a row's pattern from seed * 65536 + row, so no two rows of different
    // bitmaps share one, and a copy from the wrong place would show.
    FillBitmap(bitmaps_[i], static_cast<ULONG>(i + 1));
    // Offsets are noted while every bitmap still has a node; an evicted one is backed by an engine
    // bitmap instead.
    offsets.push_back(bitmaps_[i].record->Node()->Offset);
  }
  const ULONG pinnedOffset = pinned->Offset;

  // One block's worth: the oldest bitmap goes and its room is reused.
  OffscreenNode* one = OffscreenAllocAligned(p, kSide, kRows, AllocKind::Movable,
                                             p->VideoMemoryBase);
  ASSERT_NE(one, nullptr);
  EXPECT_EQ(one->Offset, offsets[0]);
  EXPECT_EQ(bitmaps_[0].record->Location, SurfaceLocation::SystemMemory);
  for (size_t i = 1; i < bitmaps_.size(); ++i) {
    EXPECT_EQ(bitmaps_[i].record->Location, SurfaceLocation::VideoMemory) << i;
  }
  EXPECT_TRUE(Consistent());

  // Two blocks' worth: the pinned block is passed over; b1 alone is not
  // enough, b1 and b2 together are.
  OffscreenNode* two = OffscreenAllocAligned(p, kSide, 2 * kRows, AllocKind::Pinned,
                                             p->VideoMemoryBase);
  ASSERT_NE(two, nullptr);
  // The blocks freed by b1 and b2 are neighbours and merge into 64 KB that starts where b1 was.
  // b0's old room cannot help, since the first request holds it.
  EXPECT_EQ(two->Offset, offsets[1]);
  EXPECT_EQ(pinned->Offset, pinnedOffset);
  EXPECT_EQ(pinned->State, NodePinned);
  for (size_t i = 0; i < bitmaps_.size(); ++i) {
    EXPECT_EQ(bitmaps_[i].record->Location,
              i <= 2 ? SurfaceLocation::SystemMemory : SurfaceLocation::VideoMemory)
        << i;
    EXPECT_TRUE(BitmapHasPattern(bitmaps_[i], static_cast<ULONG>(i + 1))) << i;
  }
  EXPECT_TRUE(Consistent());
  // These blocks belong to no bitmap, so TearDown would not release them.
  OffscreenFree(p, one);
  OffscreenFree(p, two);
  OffscreenFree(p, pinned);
}

TEST_F(DeviceBitmaps, EvictionThatCannotMakeRoomRefusesAndMovedBitmapsStayOut) {
  Start();
  PDEV* p = pdev();
  bitmaps_.reserve(3);
  // screen | b0 | pinned | b1 | pinned | b2 | pinned (10 blocks): every
  // bitmap's room is walled in by pinned blocks, so no eviction frees two
  // neighbouring blocks although 3 blocks are not pinned.
  std::vector<OffscreenNode*> pinned;
  for (int i = 0; i < 3; ++i) {
    ASSERT_NE(Make().handle, nullptr);
    // The last pinned block takes all that remains: 1 screen block + 3 bitmaps + 2 single pinned
    // blocks + 10 = 16 blocks, or 512 KB.
    LONG rows = i < 2 ? kRows : 10 * kRows;
    pinned.push_back(OffscreenAllocAligned(p, kSide, rows, AllocKind::Pinned, p->VideoMemoryBase));
    ASSERT_NE(pinned.back(), nullptr);
  }
  // HeapFreeBytes leaves out pinned blocks only, so the three bitmaps count as available although
  // no block is free yet. The 64 KB request is thus below the 96 KB reported and fails for want of
  // adjacent room, not for want of bytes.
  ASSERT_EQ(p->HeapFreeBytes, static_cast<LONG>(3 * kBlock));
  EXPECT_EQ(OffscreenAllocAligned(p, kSide, 2 * kRows, AllocKind::Movable, p->VideoMemoryBase),
            nullptr);
  // All three were moved out before the request was given up, and they are not brought back.
  for (const TestBitmap& b : bitmaps_) EXPECT_EQ(b.record->Location, SurfaceLocation::SystemMemory);
  HeapCensus c = TakeCensus(p);
  EXPECT_EQ(c.freeBytes, 3 * kBlock);
  // Three nodes, not one: the pinned blocks between them keep the free blocks from merging.
  EXPECT_EQ(c.freeNodes, 3u);
  EXPECT_TRUE(Consistent());
  for (OffscreenNode* n : pinned) OffscreenFree(p, n);
}

TEST_F(DeviceBitmaps, AFailedMoveDuringEvictionRefusesTheRequest) {
  Start();
  PDEV* p = pdev();
  bitmaps_.reserve(15);
  for (int i = 0; i < 15; ++i) ASSERT_NE(Make().handle, nullptr);
  eng::FailTag(eng::kTagBits);  // no engine bitmap can get its bits
  EXPECT_EQ(OffscreenAllocAligned(p, kSide, kRows, AllocKind::Pinned, p->VideoMemoryBase),
            nullptr);
  // Shows that the request really got as far as moving a bitmap and failed there, rather than
  // being refused for another reason.
  EXPECT_GT(eng::InjectedFailures(), 0u);
  eng::ClearAllocationFailures();
  // A move that cannot get its engine bitmap leaves the bitmap where it was, with its block still
  // in use.
  for (const TestBitmap& b : bitmaps_) EXPECT_EQ(b.record->Location, SurfaceLocation::VideoMemory);
  EXPECT_TRUE(Consistent());
}

TEST_F(DeviceBitmaps, DeletingAnEvictedBitmapFreesNoVideoMemory) {
  Start();
  PDEV* p = pdev();
  bitmaps_.reserve(2);
  TestBitmap& b = Make();
  ASSERT_NE(Make().handle, nullptr);
  ASSERT_TRUE(EvictAllDeviceBitmaps(p));
  ASSERT_EQ(b.record->Location, SurfaceLocation::SystemMemory);
  // Something else takes the bitmap's old room.
  OffscreenNode* other = OffscreenAllocAligned(p, kSide, kRows, AllocKind::Pinned,
                                               p->VideoMemoryBase);
  ASSERT_NE(other, nullptr);
  // With the old room in other hands, a delete that still released the bitmap's former block would
  // change these counts.
  const HeapCensus before = TakeCensus(p);
  const LONG freeBefore = p->HeapFreeBytes;
  const ULONG outstanding = eng::OutstandingCount();
  DeleteBitmap(b);
  HeapCensus after = TakeCensus(p);
  EXPECT_EQ(after.freeBytes, before.freeBytes);
  EXPECT_EQ(after.freeNodes, before.freeNodes);
  EXPECT_EQ(after.usedNodes, before.usedNodes);
  EXPECT_EQ(p->HeapFreeBytes, freeBefore);
  EXPECT_LT(eng::OutstandingCount(), outstanding);  // the engine bitmap and the record
  EXPECT_TRUE(Consistent());
  OffscreenFree(p, other);
}

TEST_F(DeviceBitmaps, DeletingABitmapInVideoMemoryReleasesItsBlock) {
  Start();
  PDEV* p = pdev();
  bitmaps_.reserve(1);
  TestBitmap& b = Make();
  ASSERT_NE(b.handle, nullptr);
  DeleteBitmap(b);
  HeapCensus c = TakeCensus(p);
  EXPECT_EQ(c.usedNodes, 1u);
  // Everything but the screen's node is free again.
  EXPECT_EQ(c.freeBytes, heapBytes() - p->PrimaryNode->Size);
  EXPECT_TRUE(Consistent());
}

// A screen depth and alignment together with a bitmap size, for a round trip out of video memory
// and back.
struct MoveCase {
  const char* name;
  LONG bpp;
  Alignment alignment;
  LONG cx, cy;
};
void PrintTo(const MoveCase& c, std::ostream* os) { *os << c.name; }
class BitmapMoves : public DeviceBitmaps, public ::testing::WithParamInterface<MoveCase> {};

TEST_P(BitmapMoves, KeepEveryByteBothWays) {
  const MoveCase& c = GetParam();
  Start(ScreenOf2048ByteLines(c.bpp, c.alignment));
  PDEV* p = pdev();
  bitmaps_.reserve(1);
  TestBitmap& b = Make(c.cx, c.cy);
  ASSERT_NE(b.handle, nullptr);
  OffscreenNode* n = b.record->Node();
  // The whole rows of the block, padding included, travel.
  std::vector<BYTE> rows(n->Stride * n->Height);
  FillPattern(rows.data(), static_cast<ULONG>(rows.size()), 7);
  std::copy(rows.begin(), rows.end(), n->Address);

  ASSERT_TRUE(EvictAllDeviceBitmaps(p));
  ASSERT_EQ(b.record->Location, SurfaceLocation::SystemMemory);
  SURFOBJ* dib = b.record->Dib();
  EXPECT_EQ(dib->iBitmapFormat, p->BitmapFormat);
  EXPECT_EQ(dib->lDelta, static_cast<LONG>(n->Stride));
  EXPECT_EQ(dib->sizlBitmap.cy, c.cy);
  // The engine draws into this bitmap by itself; no drawing call on it is hooked by the driver.
  EXPECT_EQ(eng::SurfaceFromObject(dib)->hooks, 0u);
  EXPECT_EQ(TakeCensus(p).usedNodes, 1u);
  // One comparison covers the whole block because the engine bitmap has the same positive row step
  // as the video memory block had.
  EXPECT_TRUE(HasPattern(static_cast<BYTE*>(dib->pvScan0), static_cast<ULONG>(rows.size()), 7));

  // Video memory may still hold the bytes of pattern 7. A different pattern makes sure that the
  // way back is checked against a real copy and not against what was left there.
  FillBitmap(b, 9);  // drawn by the engine while in system memory
  ASSERT_TRUE(MoveBitmapToOffscreen(p, b.record));
  ASSERT_EQ(b.record->Location, SurfaceLocation::VideoMemory);
  EXPECT_EQ(b.record->Node()->Owner, b.record);
  EXPECT_EQ(b.record->Node()->State, NodeMovable);
  EXPECT_TRUE(BitmapHasPattern(b, 9));
  EXPECT_TRUE(Consistent());
  EXPECT_TRUE(MoveBitmapToOffscreen(p, b.record));  // already there
}

// The rows hold 37, 66 and 400 bytes of pixels. None of these is a multiple of 32, so padding at
// the end of a row is part of the test.
INSTANTIATE_TEST_SUITE_P(Depths, BitmapMoves,
                         ::testing::Values(MoveCase{"Bpp8Odd", 8, Alignment::Normal, 37, 45},
                                           MoveCase{"Bpp16Wide", 16, Alignment::Wide, 33, 50},
                                           MoveCase{"Bpp32", 32, Alignment::Normal, 100, 40}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DeviceBitmaps, NoBitmapMovesBackWhileTheScreenIsGivenAway) {
  Start();
  PDEV* p = pdev();
  bitmaps_.reserve(1);
  TestBitmap& b = Make();
  ASSERT_TRUE(EvictAllDeviceBitmaps(p));
  p->ScreenEnabled = 0;
  // There is plenty of room, as only the screen's node is in use; the refusal comes from
  // ScreenEnabled alone.
  EXPECT_FALSE(MoveBitmapToOffscreen(p, b.record));
  EXPECT_EQ(b.record->Location, SurfaceLocation::SystemMemory);
  EXPECT_EQ(TakeCensus(p).usedNodes, 1u);
  p->ScreenEnabled = 1;
  EXPECT_TRUE(MoveBitmapToOffscreen(p, b.record));
}

TEST_F(DeviceBitmaps, EvictAllContinuesPastAFailedMoveAndReportsIt) {
  Start();
  PDEV* p = pdev();
  bitmaps_.reserve(4);
  // How many allocations one move makes.
  TestBitmap& probe = Make();
  ULONG start = eng::AllocationAttempts();
  ASSERT_NE(MoveBitmapToDib(p, probe.record->Node()), nullptr);
  // The cost of a move is measured so that the failure below can be aimed at a chosen bitmap.
  const ULONG perMove = eng::AllocationAttempts() - start;
  ASSERT_GE(perMove, 1u);

  for (int i = 0; i < 3; ++i) ASSERT_NE(Make().handle, nullptr);
  for (int i = 1; i <= 3; ++i) FillBitmap(bitmaps_[i], static_cast<ULONG>(i));
  // The walk goes newest first: the second bitmap it meets (bitmaps_[2])
  // cannot get its engine bitmap.
  const ULONG injected = eng::InjectedFailures();
  // The move of bitmaps_[3] uses up attempts 1 to perMove, so attempt perMove + 1 is the first one
  // made for bitmaps_[2]. If a move took 2 allocations, the third would fail.
  eng::FailNthAllocation(perMove + 1);
  EXPECT_FALSE(EvictAllDeviceBitmaps(p));
  // Exactly one failure was injected, so bitmaps_[1], met after the failed one, could still be
  // moved.
  EXPECT_EQ(eng::InjectedFailures(), injected + 1);
  eng::ClearAllocationFailures();
  EXPECT_EQ(bitmaps_[3].record->Location, SurfaceLocation::SystemMemory);
  EXPECT_EQ(bitmaps_[2].record->Location, SurfaceLocation::VideoMemory);
  EXPECT_EQ(bitmaps_[1].record->Location, SurfaceLocation::SystemMemory);
  for (int i = 1; i <= 3; ++i) EXPECT_TRUE(BitmapHasPattern(bitmaps_[i], static_cast<ULONG>(i)));
  EXPECT_EQ(bitmaps_[2].record->Node()->Owner, bitmaps_[2].record);
  EXPECT_TRUE(Consistent());
  // The failed bitmap was left intact and in the list, so a second call finds it and succeeds.
  EXPECT_TRUE(EvictAllDeviceBitmaps(p));
  EXPECT_EQ(bitmaps_[2].record->Location, SurfaceLocation::SystemMemory);
}

TEST_F(DeviceBitmaps, EvictAllPassesOverPinnedBlocksAndOwnerlessStaging) {
  Start();
  PDEV* p = pdev();
  bitmaps_.reserve(1);
  OffscreenNode* staging =
      OffscreenAllocAligned(p, 64, 64, AllocKind::MovableNoEvict, p->VideoMemoryBase);
  ASSERT_NE(staging, nullptr);
  TestBitmap& b = Make();
  // Passing over a block that cannot be evicted is not a failure, hence TRUE. The staging block is
  // movable, but no bitmap record owns it, so there is nothing to move to an engine bitmap.
  EXPECT_TRUE(EvictAllDeviceBitmaps(p));
  EXPECT_EQ(b.record->Location, SurfaceLocation::SystemMemory);
  EXPECT_EQ(staging->State, NodeMovable);
  EXPECT_EQ(p->PrimaryNode->State, NodePinned);
  // The screen and the staging block.
  EXPECT_EQ(TakeCensus(p).usedNodes, 2u);
  EXPECT_TRUE(Consistent());
  OffscreenFree(p, staging);
}

// Random creation, deletion, eviction and return; every bitmap keeps its
// pattern wherever it is and the heap stays consistent. Z9_HEAP_SEED
// replays one seed.
class RandomBitmaps : public DeviceBitmaps, public ::testing::WithParamInterface<ULONG> {};

TEST_P(RandomBitmaps, KeepTheirPixelsThroughEveryMove) {
  ULONG seed = GetParam();
  if (const char* env = std::getenv("Z9_HEAP_SEED")) {
    // With the variable set, only the first instance runs, using the given seed; the others would
    // repeat the same sequence.
    if (seed != 1) GTEST_SKIP() << "replaying one seed";
    seed = static_cast<ULONG>(std::strtoul(env, nullptr, 0));
  }
  // The multiplication spreads neighbouring seeds apart; unsigned arithmetic wraps, so each seed
  // gives a repeatable sequence.
  ULONG x = seed * 2654435761u;
  auto pick = [&](ULONG n) {
    x = x * 1664525u + 1013904223u;
    // The low bits of such a generator repeat after short periods, so the lowest eight are dropped
    // before the remainder is taken.
    return (x >> 8) % n;
  };
  Start();
  PDEV* p = pdev();
  // At most one entry is added in each of the 300 steps, so the vector does not grow beyond this
  // and references into it stay valid.
  bitmaps_.reserve(400);
  // seeds and lastStorage run parallel to bitmaps_: the same index means the same bitmap in all
  // three.
  std::vector<ULONG> seeds;
  std::vector<void*> lastStorage;
  ULONG evictions = 0;  // creations that pushed other bitmaps out
  auto CountOut = [&](const std::vector<size_t>& which) {
    ULONG out = 0;
    for (size_t i : which) out += bitmaps_[i].record->Location == SurfaceLocation::SystemMemory;
    return out;
  };
  // Indices into bitmaps_ of the bitmaps not yet deleted. Deleted entries stay in bitmaps_ as
  // empty slots, so the other indices keep their meaning.
  std::vector<size_t> alive;
  for (int step = 0; step < 300; ++step) {
    SCOPED_TRACE(testing::Message() << "seed " << seed << " step " << step);
    // Out of 20: 10 create, 4 delete, 5 try to bring a bitmap back, 1 evicts everything. With
    // nothing alive, a creation is forced, so the other branches always have a bitmap to pick.
    const ULONG op = pick(20);
    if (op < 10 || alive.empty()) {
      const ULONG outBefore = CountOut(alive);
      // Widths run from 33 to 432 and heights from 1 to 150, so no creation is refused for its
      // size limits, only for lack of room.
      TestBitmap& b = Make(static_cast<LONG>(33 + pick(400)), static_cast<LONG>(1 + pick(150)));
      if (b.handle == nullptr) {
        // The empty entry is removed so that the next bitmap's index still matches seeds and
        // lastStorage.
        bitmaps_.pop_back();
      } else {
        seeds.resize(bitmaps_.size());
        lastStorage.resize(bitmaps_.size());
        seeds.back() = 1000 + static_cast<ULONG>(step);
        lastStorage.back() = b.record->Storage;
        FillBitmap(b, seeds.back());
        alive.push_back(bitmaps_.size() - 1);
        // The new bitmap is itself in video memory, so a higher count means that older ones were
        // pushed out to make room for it.
        if (CountOut(alive) > outBefore) ++evictions;
      }
    } else if (op < 14) {
      const size_t k = pick(static_cast<ULONG>(alive.size()));
      DeleteBitmap(bitmaps_[alive[k]]);
      alive.erase(alive.begin() + static_cast<std::ptrdiff_t>(k));
    } else if (op < 19) {
      TestBitmap& b = bitmaps_[alive[pick(static_cast<ULONG>(alive.size()))]];
      // The result is ignored on purpose: in a full heap the bitmap simply stays in system memory,
      // where its pattern is checked all the same.
      if (b.record->Location == SurfaceLocation::SystemMemory) MoveBitmapToOffscreen(p, b.record);
    } else {
      ASSERT_TRUE(EvictAllDeviceBitmaps(p));
    }
    ASSERT_TRUE(Consistent());
    // Bytes are compared where a bitmap has just moved; all of them at the end.
    for (size_t i : alive) {
      void* storage = bitmaps_[i].record->Storage;
      // Storage changes when a bitmap moves, so an unchanged value means there is no new copy to
      // compare.
      if (storage == lastStorage[i]) continue;
      lastStorage[i] = storage;
      ASSERT_TRUE(BitmapHasPattern(bitmaps_[i], seeds[i])) << "bitmap " << i;
    }
  }
  for (size_t i : alive) EXPECT_TRUE(BitmapHasPattern(bitmaps_[i], seeds[i])) << "bitmap " << i;
  // Guards the test itself: a run without a single eviction would pass without having tried the
  // moves under pressure.
  EXPECT_GT(evictions, 0u);
}

// The end of the range is exclusive, so the seeds are 1 to 8.
INSTANTIATE_TEST_SUITE_P(Seeds, RandomBitmaps, ::testing::Range<ULONG>(1, 9),
                         [](const auto& info) { return "Seed" + std::to_string(info.param); });

}  // namespace
}  // namespace z9::test
