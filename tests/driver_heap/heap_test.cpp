// The offscreen heap: building it, the fields of an allocation, merging on
// release, the limits, start alignment and node blocks.
#include <gtest/gtest.h>

#include <ostream>

#include "engine/ledger.h"
#include "heap/device_bitmap.h"
#include "heap/heap.h"
#include "heap_fixture.h"

namespace z9::test {
namespace {

class OffscreenHeap : public HeapTest {};

// The screen takes 2048 x 16 = 32768 bytes of the 524288, which leaves a single free block of
// 491520 bytes.
TEST_F(OffscreenHeap, InitPlacesPinnedScreenAtZeroAndOneFreeBlockAfterIt) {
  Start();  // 16 bpp, 1024 x 256 memory, screen 1024 x 16
  PDEV* p = pdev();
  OffscreenNode* screen = p->PrimaryNode;
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(screen->State, NodePinned);
  EXPECT_EQ(screen->Offset, 0u);
  EXPECT_EQ(screen->Size, 2048u * 16);
  EXPECT_EQ(screen->Stride, 2048u);
  EXPECT_EQ(screen->Width, 1024u);
  EXPECT_EQ(screen->Height, 16u);
  EXPECT_EQ(screen->Address, p->ScreenBase);
  EXPECT_EQ(p->HeapFreeBytes, static_cast<LONG>(heapBytes() - 2048 * 16));
  HeapCensus c = TakeCensus(p);
  EXPECT_EQ(c.freeNodes, 1u);
  EXPECT_EQ(c.usedNodes, 1u);
  EXPECT_EQ(c.freeBytes, heapBytes() - 2048 * 16);
  // The list heads are nodes themselves but stand for no memory: UsedList has a size far above the
  // whole heap, yet the census above counts only the screen as used.
  EXPECT_EQ(p->UsedList.State, NodeMovable);
  EXPECT_EQ(p->UsedList.Size, 0x7FFFFFFFu);
  EXPECT_EQ(p->FreeList.Size, 0u);

  // Both surfaces span all of video memory from its base, screen included, and not just the part
  // behind the screen. Their lDelta is the memory pitch, 1024 pixels x 2 bytes.
  for (SURFOBJ* so : {p->MemorySurface, p->MemorySurface2}) {
    ASSERT_NE(so, nullptr);
    EXPECT_EQ(so->sizlBitmap.cx, 1024);
    EXPECT_EQ(so->sizlBitmap.cy, 256);
    EXPECT_EQ(so->lDelta, 2048);
    EXPECT_EQ(so->pvScan0, p->VideoMemoryBase);
    EXPECT_EQ(so->iBitmapFormat, static_cast<ULONG>(BMF_16BPP));
  }
  EXPECT_NE(p->MemorySurface, p->MemorySurface2);
  EXPECT_TRUE(Consistent());
}

// The screen's block covers every scanned-out byte: whole memory rows, and
// whole bands of 16 lines when tiled, so that nothing allocated after it
// lands in the tiles of its last band.
struct ScreenCase {
  const char* name;
  Layout layout;
  LONG screenHeight;
  // Expected lines of the block: screenHeight rounded up to a multiple of 16 when tiled, so 601
  // becomes 608, and screenHeight itself when linear.
  ULONG rows;
  ULONG stride;
};
// GoogleTest finds this overload through the namespace of ScreenCase and prints the name in place
// of the raw bytes of the struct.
void PrintTo(const ScreenCase& c, std::ostream* os) { *os << c.name; }
class ScreenBlock : public HeapTest, public ::testing::WithParamInterface<ScreenCase> {};

// The visible width of 800 is smaller than the pitch of 1024 on purpose, so a block sized from the
// visible width would fail here.
TEST_P(ScreenBlock, CoversTheScannedOutArea) {
  const ScreenCase& c = GetParam();
  HeapConfig config;
  config.pitchPixels = 1024;
  config.memoryRows = 1024;
  config.screenWidth = 800;
  config.screenHeight = c.screenHeight;
  config.layout = c.layout;
  Start(config);
  PDEV* p = pdev();
  OffscreenNode* screen = p->PrimaryNode;
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(screen->Width, 1024u);  // the memory pitch, not the visible width
  EXPECT_EQ(screen->Height, c.rows);
  // Size counts memory rows of 2048 bytes even when Stride is the tiled 8192, so for the screen
  // Size is not Stride x Height.
  EXPECT_EQ(screen->Size, 2048u * c.rows);
  EXPECT_EQ(screen->Stride, c.stride);
  EXPECT_EQ(screen->Address, p->ScreenBase);

  // The scratch area is the first allocation after the screen, so its offset shows where the
  // screen's block really ends. With 600 tiled lines that is 608 x 2048 = 1245184; an end at 600 x
  // 2048 = 1228800 would put it inside the last band.
  ASSERT_TRUE(AllocScratchArea(p));
  ASSERT_TRUE(p->StateFlags & StateScratchArea);
  EXPECT_EQ(p->ScratchOffset, 2048u * c.rows);
  EXPECT_TRUE(Consistent());
}

// 608 is already a multiple of 16 and must not grow, 601 checks that a single extra line takes a
// whole band, and the linear case must not be rounded at all.
INSTANTIATE_TEST_SUITE_P(
    Layouts, ScreenBlock,
    ::testing::Values(ScreenCase{"Tiled600", Layout::Tiled, 600, 608, 8192},
                      ScreenCase{"Tiled608", Layout::Tiled, 608, 608, 8192},
                      ScreenCase{"Tiled601", Layout::Tiled, 601, 608, 8192},
                      ScreenCase{"Linear600", Layout::Linear, 600, 600, 2048}),
    [](const auto& info) { return std::string(info.param.name); });

struct FieldCase {
  const char* name;
  LONG bpp;
  Layout layout;
  Alignment alignment;
  LONG width;
  LONG height;
  bool defaultPitch;  // the heap's own pitch alignment, else none
  AllocKind kind;
  ULONG stride;
  ULONG nodeWidth;
  // Made of the node width in pixels, the depth shifted left by 16 and, in the cases with
  // Alignment::Normal, 0x10000000. A width of 48 at 16 bpp gives 0x10100030.
  ULONG descriptor;
};
void PrintTo(const FieldCase& c, std::ostream* os) { *os << c.name; }
class AllocationFields : public HeapTest, public ::testing::WithParamInterface<FieldCase> {};

TEST_P(AllocationFields, FollowThePitchAlignmentAndDepth) {
  const FieldCase& c = GetParam();
  HeapConfig config = ScreenOf2048ByteLines(c.bpp, c.alignment);
  config.memoryRows = 256;
  config.layout = c.layout;
  Start(config);
  PDEV* p = pdev();
  const LONG freeBefore = p->HeapFreeBytes;
  // An alignment of 0 leaves rows unrounded: 33 pixels at 16 bpp then take 66 bytes instead of 96.
  ULONG align = c.defaultPitch ? HeapPitchAlignment(p) : 0;
  OffscreenNode* n = OffscreenAlloc(p, c.width, c.height, c.kind, p->VideoMemoryBase, 0, align);
  ASSERT_NE(n, nullptr);
  EXPECT_EQ(n->Stride, c.stride);
  EXPECT_EQ(n->Width, c.nodeWidth);
  EXPECT_EQ(n->Height, static_cast<ULONG>(c.height));
  EXPECT_EQ(n->Size, c.stride * c.height);
  EXPECT_EQ(n->Descriptor, c.descriptor);
  // The screen is the only earlier allocation, so first fit places this one directly behind it, at
  // 2048 x 16 = 32768.
  EXPECT_EQ(n->Offset, p->PrimaryNode->Size);
  EXPECT_EQ(n->AlignedOffset, n->Offset);
  EXPECT_EQ(n->Address, p->VideoMemoryBase + n->Offset);
  EXPECT_EQ(n->Owner, nullptr);
  EXPECT_EQ(p->UsedList.Next, n);  // newest at the head
  // HeapFreeBytes falls only for pinned areas, so it is not the sum of the free blocks: the pinned
  // 128 x 3 case lowers it by 384, while both movable kinds leave it as it was. Code that changes
  // the state of a node has to keep this count in step.
  if (c.kind == AllocKind::Pinned) {
    EXPECT_EQ(n->State, NodePinned);
    EXPECT_EQ(p->HeapFreeBytes, freeBefore - static_cast<LONG>(n->Size));
  } else {
    EXPECT_EQ(n->State, NodeMovable);
    EXPECT_EQ(p->HeapFreeBytes, freeBefore);
  }
  EXPECT_TRUE(Consistent());
  OffscreenFree(p, n);
  EXPECT_EQ(p->HeapFreeBytes, freeBefore);
  EXPECT_TRUE(Consistent());
}

// Rows of 66, 100 and 20 bytes are rounded up to 96, 128 and 128. In the last case a row is
// already 64 bytes and must gain nothing, and its height is the largest one allowed.
INSTANTIATE_TEST_SUITE_P(
    Cases, AllocationFields,
    ::testing::Values(
        FieldCase{"Bpp16Aligned32", 16, Layout::Linear, Alignment::Normal, 33, 10, true,
                  AllocKind::Movable, 96, 48, 48 | 16 << 16 | 0x10000000},
        FieldCase{"Bpp8Wide64", 8, Layout::Linear, Alignment::Wide, 100, 3, true,
                  AllocKind::Pinned, 128, 128, 128 | 8 << 16},
        FieldCase{"Bpp32Tiled128", 32, Layout::Tiled, Alignment::Normal, 5, 7, true,
                  AllocKind::MovableNoEvict, 128, 32, 32 | 32 << 16 | 0x10000000},
        FieldCase{"Bpp16Unaligned", 16, Layout::Linear, Alignment::Normal, 33, 2, false,
                  AllocKind::Pinned, 66, 33, 33 | 16 << 16 | 0x10000000},
        FieldCase{"Bpp32Exact", 32, Layout::Linear, Alignment::Wide, 16, 4095, true,
                  AllocKind::Movable, 64, 16, 16 | 32 << 16}),
    [](const auto& info) { return std::string(info.param.name); });

// Three blocks of 1024 x 2 x 4 = 8192 bytes lie in a row behind the screen, at 0x8000, 0xA000 and
// 0xC000. Releasing the outer two first leaves b with a free neighbour on both sides.
TEST_F(OffscreenHeap, FreeingTheOnlyAllocationBetweenTwoFreeBlocksLeavesOneBlock) {
  Start();
  PDEV* p = pdev();
  BYTE* base = p->VideoMemoryBase;
  OffscreenNode* a = OffscreenAllocAligned(p, 1024, 4, AllocKind::MovableNoEvict, base);
  OffscreenNode* b = OffscreenAllocAligned(p, 1024, 4, AllocKind::MovableNoEvict, base);
  OffscreenNode* c = OffscreenAllocAligned(p, 1024, 4, AllocKind::MovableNoEvict, base);
  ASSERT_TRUE(a && b && c);
  const ULONG aOffset = a->Offset;
  OffscreenFree(p, a);
  OffscreenFree(p, c);
  HeapCensus before = TakeCensus(p);
  ASSERT_EQ(before.freeNodes, 2u);  // a's block, and c's merged with the rest
  ASSERT_EQ(before.usedNodes, 2u);  // the screen and b

  OffscreenNode* merged = OffscreenFree(p, b);
  ASSERT_NE(merged, nullptr);
  EXPECT_EQ(merged->State, NodeFree);
  EXPECT_EQ(merged->Offset, aOffset);
  // The result runs from a's old start to the end of the heap: a's block, b and the rest joined in
  // one release.
  EXPECT_EQ(merged->Size, heapBytes() - aOffset);
  HeapCensus after = TakeCensus(p);
  EXPECT_EQ(after.freeNodes, 1u);
  EXPECT_EQ(after.usedNodes, 1u);
  // Three blocks became one, so two nodes go back to the spare list. b's own node is one of them;
  // it stays in its node block, which is why its State can still be read.
  EXPECT_EQ(after.spareNodes, before.spareNodes + 2);
  EXPECT_EQ(b->State, NodeSpare);
  EXPECT_TRUE(Consistent());
}

// Covers the releases that have a free neighbour on one side or on none. The order b, a, c
// matters, because each release sets up the neighbours of the next.
TEST_F(OffscreenHeap, FreeMergesWithTheBlockAfterAndStandsAloneWithoutNeighbours) {
  Start();
  PDEV* p = pdev();
  BYTE* base = p->VideoMemoryBase;
  OffscreenNode* a = OffscreenAllocAligned(p, 1024, 4, AllocKind::Pinned, base);
  OffscreenNode* b = OffscreenAllocAligned(p, 1024, 4, AllocKind::Pinned, base);
  OffscreenNode* c = OffscreenAllocAligned(p, 1024, 4, AllocKind::Pinned, base);
  ASSERT_TRUE(a && b && c);
  const ULONG bOffset = b->Offset;
  // b lies between two allocations: it becomes a free block of its own.
  EXPECT_EQ(OffscreenFree(p, b), b);
  EXPECT_EQ(b->State, NodeFree);
  EXPECT_TRUE(Consistent());
  // a has b's block after it and the screen before it: b's block grows down.
  OffscreenNode* grown = OffscreenFree(p, a);
  // The node that was already free survives and moves its start down from 0xA000 to 0x8000, while
  // a's node becomes spare. A caller must therefore go on with the returned node and not with the
  // one it released.
  EXPECT_EQ(grown, b);
  EXPECT_EQ(grown->Offset, bOffset - 8192);
  EXPECT_EQ(grown->Size, 2u * 8192);
  EXPECT_EQ(a->State, NodeSpare);
  EXPECT_TRUE(Consistent());
  EXPECT_EQ(OffscreenFree(p, nullptr), nullptr);
  // c lies between the grown block and the rest of the heap, so this release joins all three.
  OffscreenFree(p, c);
  EXPECT_EQ(TakeCensus(p).freeNodes, 1u);
  EXPECT_TRUE(Consistent());
}

// The heap has 2 MB so that space cannot be the reason for a refusal: even at 32 bytes a row, 4096
// rows need only 128 KB. It also has to hold the single row of 800000 bytes tried at the end.
TEST_F(OffscreenHeap, HeightAbove4095IsRefusedAndWidthIsNotLimited) {
  HeapConfig config;
  config.memoryRows = 1024;  // 2 MB at 16 bpp
  Start(config);
  PDEV* p = pdev();
  BYTE* base = p->VideoMemoryBase;
  const HeapCensus before = TakeCensus(p);
  EXPECT_EQ(OffscreenAllocAligned(p, 1, 4096, AllocKind::Pinned, base), nullptr);
  EXPECT_EQ(OffscreenAllocAligned(p, 1, 4096, AllocKind::MovableNoEvict, base), nullptr);
  EXPECT_EQ(TakeCensus(p).usedNodes, before.usedNodes);
  OffscreenNode* tall = OffscreenAllocAligned(p, 1, 4095, AllocKind::MovableNoEvict, base);
  ASSERT_NE(tall, nullptr);
  EXPECT_EQ(tall->Height, 4095u);
  OffscreenFree(p, tall);
  // Rows of 800000 bytes: granted to movable and pinned requests alike.
  for (AllocKind kind : {AllocKind::MovableNoEvict, AllocKind::Pinned}) {
    OffscreenNode* wide = OffscreenAlloc(p, 400000, 1, kind, base, 0, 0);
    ASSERT_NE(wide, nullptr);
    EXPECT_EQ(wide->Stride, 800000u);
    // Each wide row is given back before the next kind is tried, so both start from the same free
    // heap.
    OffscreenFree(p, wide);
  }
  EXPECT_TRUE(Consistent());
}

TEST_F(OffscreenHeap, RequestsBeyondTheFreeBytesAreRefusedWithoutWrapping) {
  Start();
  PDEV* p = pdev();
  BYTE* base = p->VideoMemoryBase;
  const HeapCensus before = TakeCensus(p);
  // 0x40000000 x 4 at 2 bytes a pixel is 2^33 bytes, which is 0 in 32 bits. The requests with -1
  // have a negative side, and 1024 x 4095 needs 8386560 bytes, which wraps nowhere but exceeds the
  // 491520 that are free.
  struct Request {
    LONG width, height;
  };
  // 0x7FFFFFFF x 2 bytes x 4095 rows wraps to a small number in 32 bits.
  for (Request r : {Request{0x7FFFFFFF, 4095}, Request{0x40000000, 4}, Request{-1, 1},
                    Request{1, -1}, Request{1024, 4095}}) {
    SCOPED_TRACE(testing::Message() << r.width << " x " << r.height);
    // Tried with and without a pitch alignment, because rounding the row up can overflow too:
    // 0xFFFFFFFE + 31 no longer fits in 32 bits.
    EXPECT_EQ(OffscreenAlloc(p, r.width, r.height, AllocKind::Pinned, base, 0, 32), nullptr);
    EXPECT_EQ(OffscreenAlloc(p, r.width, r.height, AllocKind::Movable, base, 0, 0), nullptr);
  }
  HeapCensus after = TakeCensus(p);
  EXPECT_EQ(after.usedNodes, before.usedNodes);
  EXPECT_EQ(after.freeBytes, before.freeBytes);
  // Exactly what is free is granted, as the block itself.
  OffscreenNode* rest = OffscreenAllocAligned(p, 1024, 240, AllocKind::Pinned, base);
  ASSERT_NE(rest, nullptr);
  EXPECT_EQ(TakeCensus(p).freeNodes, 0u);
  EXPECT_EQ(p->HeapFreeBytes, 0);
  EXPECT_EQ(OffscreenAllocAligned(p, 1, 1, AllocKind::Pinned, base), nullptr);
  EXPECT_TRUE(Consistent());
}

TEST_F(OffscreenHeap, StartAlignmentPadsTheBlockStart) {
  HeapConfig config;
  config.bitsPerPixel = 8;
  config.pitchPixels = 1024;
  config.screenWidth = 1024;
  config.screenHeight = 4;  // the screen ends at 0x1000
  Start(config);
  PDEV* p = pdev();
  BYTE* base = p->VideoMemoryBase;
  // Takes 16 bytes at 0x1000 so that the next free byte, 0x1010, is not a multiple of 2048.
  OffscreenNode* filler = OffscreenAlloc(p, 16, 1, AllocKind::Pinned, base, 0, 0);
  ASSERT_NE(filler, nullptr);
  ASSERT_EQ(filler->Offset, 0x1000u);

  OffscreenNode* n = OffscreenAlloc(p, 64, 2, AllocKind::Movable, base, 2048, 0);
  ASSERT_NE(n, nullptr);
  // Offset is where the block begins and AlignedOffset where the aligned data begins. From 0x1010
  // the next multiple of 2048 is 0x1800, so 0x7F0 bytes of padding are added to the 64 x 2 = 128
  // bytes of data.
  EXPECT_EQ(n->Offset, 0x1010u);
  EXPECT_EQ(n->AlignedOffset, 0x1800u);
  EXPECT_EQ(n->Size, 128u + 0x7F0);
  // Address follows Offset, not AlignedOffset, so a user of an aligned area has to start from
  // AlignedOffset.
  EXPECT_EQ(n->Address, base + 0x1010);
  OffscreenNode* next = OffscreenAlloc(p, 64, 1, AllocKind::Movable, base, 0, 0);
  ASSERT_NE(next, nullptr);
  // 0x1010 + 0x7F0 + 0x80 = 0x1880: the padding belongs to the block in front and is not handed
  // out separately.
  EXPECT_EQ(next->Offset, 0x1880u);
  // An aligned block start needs no padding.
  OffscreenNode* aligned = OffscreenAlloc(p, 0x740, 1, AllocKind::Movable, base, 0, 0);
  OffscreenNode* exact = OffscreenAlloc(p, 32, 1, AllocKind::Movable, base, 2048, 0);
  ASSERT_TRUE(aligned && exact);
  // The area before it ran from 0x18C0 for 0x740 bytes, so this one starts exactly on 0x2000 and
  // its size is just the 32 bytes of data.
  EXPECT_EQ(exact->Offset, 0x2000u);
  EXPECT_EQ(exact->AlignedOffset, 0x2000u);
  EXPECT_EQ(exact->Size, 32u);
  EXPECT_TRUE(Consistent());
}

TEST_F(OffscreenHeap, FirstFitSkipsABlockThatCannotHoldThePadding) {
  HeapConfig config;
  config.bitsPerPixel = 8;
  config.pitchPixels = 1024;
  config.screenWidth = 1024;
  config.screenHeight = 4;
  Start(config);
  PDEV* p = pdev();
  BYTE* base = p->VideoMemoryBase;
  // Free block of 0x200 bytes at 0x1100 (padding to 0x1800 does not fit),
  // then the rest from 0x1400.
  OffscreenNode* a = OffscreenAlloc(p, 0x100, 1, AllocKind::Pinned, base, 0, 0);
  OffscreenNode* hole = OffscreenAlloc(p, 0x200, 1, AllocKind::Pinned, base, 0, 0);
  OffscreenNode* b = OffscreenAlloc(p, 0x100, 1, AllocKind::Pinned, base, 0, 0);
  ASSERT_TRUE(a && hole && b);
  OffscreenFree(p, hole);
  // In the hole, 0x700 bytes of padding and 0x100 of data would need 0x800 bytes, and it has
  // 0x200. From 0x1400 the padding is 0x400 and the request fits.
  OffscreenNode* n = OffscreenAlloc(p, 0x100, 1, AllocKind::Pinned, base, 2048, 0);
  ASSERT_NE(n, nullptr);
  EXPECT_EQ(n->Offset, 0x1400u);
  EXPECT_EQ(n->AlignedOffset, 0x1800u);
  // Without alignment the hole is the first fit.
  OffscreenNode* m = OffscreenAlloc(p, 0x100, 1, AllocKind::Pinned, base, 0, 0);
  ASSERT_NE(m, nullptr);
  // The hole was passed over only because of the padding: it is still free and is taken before the
  // space behind n, which starts at 0x1900.
  EXPECT_EQ(m->Offset, 0x1100u);
  EXPECT_TRUE(Consistent());
}

TEST_F(OffscreenHeap, NodesComeFromBlocksOf294AndAFailedBlockRefuses) {
  Start();
  PDEV* p = pdev();
  BYTE* base = p->VideoMemoryBase;
  HeapCensus c = TakeCensus(p);
  EXPECT_EQ(c.nodeBlocks, 1u);
  EXPECT_EQ(c.spareNodes, 294u - 2);  // the free block and the screen
  // Each allocation is split off the one big free block and uses up one spare node, so 292 of them
  // empty the list. At 2 bytes each they hardly touch the memory.
  for (ULONG i = 0; i < 292; ++i) {
    ASSERT_NE(OffscreenAlloc(p, 1, 1, AllocKind::Pinned, base, 0, 0), nullptr) << i;
  }
  c = TakeCensus(p);
  EXPECT_EQ(c.nodeBlocks, 1u);
  EXPECT_EQ(c.spareNodes, 0u);

  // With no spare node left, the next request must allocate a node block, and that allocation is
  // made to fail. The request is then refused although plenty of video memory is free.
  eng::FailNthAllocation(1);
  const LONG freeBefore = p->HeapFreeBytes;
  const ULONG injected = eng::InjectedFailures();
  EXPECT_EQ(OffscreenAlloc(p, 1, 1, AllocKind::Pinned, base, 0, 0), nullptr);
  // Shows that the injected failure was really reached, so the refusal comes from the node block
  // and not from some other limit.
  EXPECT_EQ(eng::InjectedFailures(), injected + 1);
  EXPECT_EQ(p->HeapFreeBytes, freeBefore);
  EXPECT_EQ(TakeCensus(p).usedNodes, c.usedNodes);
  EXPECT_TRUE(Consistent());

  // The failure applied to one allocation only, so the same request now succeeds. It takes one
  // node of the new block, which leaves 294 - 1 = 293 spare.
  ASSERT_NE(OffscreenAlloc(p, 1, 1, AllocKind::Pinned, base, 0, 0), nullptr);
  c = TakeCensus(p);
  EXPECT_EQ(c.nodeBlocks, 2u);
  EXPECT_EQ(c.spareNodes, 293u);
  ULONG blocks = 0;
  // Counts the blocks a second time from the engine's own ledger, independently of the heap's list
  // of blocks.
  for (const eng::LedgerEntry& e : eng::OutstandingAllocations()) {
    if (e.tag == Z9_POOL_TAG && e.size == kNodeBlockBytes) ++blocks;
  }
  EXPECT_EQ(blocks, 2u);
  EXPECT_TRUE(Consistent());
}

struct ScratchCase {
  const char* name;
  LONG bpp;
  Alignment alignment;
  ULONG stride;
};
void PrintTo(const ScratchCase& c, std::ostream* os) { *os << c.name; }
class ScratchArea : public HeapTest, public ::testing::WithParamInterface<ScratchCase> {};

TEST_P(ScratchArea, IsPinnedAfterTheScreenAndShrinksMemoryRows) {
  const ScratchCase& c = GetParam();
  Start(ScreenOf2048ByteLines(c.bpp, c.alignment));
  PDEV* p = pdev();
  const LONG freeBefore = p->HeapFreeBytes;
  ASSERT_TRUE(AllocScratchArea(p));
  EXPECT_TRUE(p->StateFlags & StateScratchArea);
  EXPECT_EQ(p->ScratchOffset, p->PrimaryNode->Size);
  // New allocations go to the head of the used list, so the scratch area is found there right
  // after the call.
  OffscreenNode* scratch = p->UsedList.Next;
  EXPECT_EQ(scratch->State, NodePinned);
  EXPECT_EQ(scratch->Stride, c.stride);
  EXPECT_EQ(scratch->Height, 256u);
  EXPECT_EQ(p->ScratchDescriptor, scratch->Descriptor);
  // The area has 256 rows, so it takes 32 x 256 = 8192 bytes, or 16384 with the wide stride, and
  // being pinned it lowers HeapFreeBytes.
  EXPECT_EQ(p->HeapFreeBytes, freeBefore - static_cast<LONG>(c.stride * 256));
  // MemoryRows drops by one row per byte of pixel: from 256 to 255, 254 and 252 at 8, 16 and 32
  // bpp, whatever the stride of the scratch area.
  EXPECT_EQ(p->MemoryRows, (2048 * 256 - (c.bpp / 8) * 2048) / 2048);
  EXPECT_TRUE(Consistent());
}

INSTANTIATE_TEST_SUITE_P(Depths, ScratchArea,
                         ::testing::Values(ScratchCase{"Bpp8", 8, Alignment::Normal, 32},
                                           ScratchCase{"Bpp16Wide", 16, Alignment::Wide, 64},
                                           ScratchCase{"Bpp32", 32, Alignment::Normal, 32}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(OffscreenHeap, ScratchAreaThatDoesNotFitStillShrinksMemoryRows) {
  Start();
  PDEV* p = pdev();
  // Fills everything behind the screen, so the scratch area finds no room.
  ASSERT_NE(OffscreenAllocAligned(p, 1024, 240, AllocKind::Pinned, p->VideoMemoryBase), nullptr);
  // Success does not mean that there is a scratch area. Only StateScratchArea tells, so it has to
  // be tested before ScratchOffset is used.
  EXPECT_TRUE(AllocScratchArea(p));
  EXPECT_FALSE(p->StateFlags & StateScratchArea);
  EXPECT_EQ(p->MemoryRows, 254);
  EXPECT_TRUE(Consistent());
}

TEST_F(OffscreenHeap, InitFailingAtAnyAllocationLeavesNothingAfterFree) {
  // The world is built by hand because Start insists on a successful InitOffscreenHeap, and this
  // test needs it to fail.
  world_ = std::make_unique<HeapWorld>(HeapConfig{});
  const ULONG start = eng::AllocationAttempts();
  ASSERT_TRUE(InitOffscreenHeap(pdev()));
  // A clean run counts the allocations, so the loop below fails each one in turn and follows along
  // when InitOffscreenHeap gains or loses one.
  const ULONG attempts = eng::AllocationAttempts() - start;
  FreeOffscreenHeap(pdev());
  ASSERT_TRUE(LedgerIsEmpty());
  ASSERT_GE(attempts, 3u);  // a node block and two bitmaps at least
  for (ULONG n = 1; n <= attempts; ++n) {
    SCOPED_TRACE(n);
    eng::FailNthAllocation(n);
    EXPECT_FALSE(InitOffscreenHeap(pdev()));
    // Disarmed before the cleanup, so that a pending failure cannot reach the next round.
    eng::ClearAllocationFailures();
    FreeOffscreenHeap(pdev());
    EXPECT_TRUE(LedgerIsEmpty());
    // The pointers must be null as well as the memory released, since the next round runs
    // InitOffscreenHeap on the same PDEV.
    EXPECT_EQ(pdev()->MemorySurface, nullptr);
    EXPECT_EQ(pdev()->NodeBlocks, nullptr);
  }
}

TEST_F(OffscreenHeap, AfterFreeOffscreenHeapEveryRequestIsRefused) {
  Start();
  PDEV* p = pdev();
  ASSERT_NE(OffscreenAllocAligned(p, 64, 64, AllocKind::Pinned, p->VideoMemoryBase), nullptr);
  // The heap is torn down with an area still allocated. Its node goes with the node blocks, so a
  // node pointer must not be used after this call.
  FreeOffscreenHeap(p);
  EXPECT_TRUE(LedgerIsEmpty());
  EXPECT_EQ(OffscreenAllocAligned(p, 64, 64, AllocKind::Pinned, p->VideoMemoryBase), nullptr);
  // Even an empty request must be refused here and not be met by some leftover node, while
  // evicting with nothing left to evict counts as success.
  EXPECT_EQ(OffscreenAllocAligned(p, 0, 0, AllocKind::Movable, p->VideoMemoryBase), nullptr);
  EXPECT_TRUE(EvictAllDeviceBitmaps(p));
}

}  // namespace
}  // namespace z9::test
