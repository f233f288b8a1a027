/*
 * Builds a driver device in plain memory around the offscreen heap and checks the heap's books
 * from outside. A test calls Start, which creates a HeapWorld from a HeapConfig and initialises
 * the heap in its PDEV; until then there is no PDEV to use. HeapIsConsistent and TakeCensus read
 * the PDEV's node lists without changing them, and the pattern functions write and recognise bytes
 * by seed. At the end the world is destroyed first and the engine's ledger is checked after it, so
 * whatever the heap or device failed to release shows up.
 */
#include "heap_fixture.h"

#include <algorithm>
#include <set>
#include <sstream>

#include "engine/cmdbuf.h"
#include "engine/ledger.h"
#include "heap/heap.h"
#include "heap/heap_lists.h"

namespace z9::test {
namespace {

// The engine device needs a driver table with the required entries; the
// heap tests never run the device's lifetime, so the entries do nothing.
BOOL NoEnablePdev() { return FALSE; }

std::unique_ptr<eng::DriverTable> MakeTable() {
  static DRVFN entries[] = {
      {INDEX_DrvEnablePDEV, reinterpret_cast<PFN>(&NoEnablePdev)},
      {INDEX_DrvCompletePDEV, reinterpret_cast<PFN>(&NoEnablePdev)},
      {INDEX_DrvDisablePDEV, reinterpret_cast<PFN>(&NoEnablePdev)},
      {INDEX_DrvEnableSurface, reinterpret_cast<PFN>(&NoEnablePdev)},
      {INDEX_DrvDisableSurface, reinterpret_cast<PFN>(&NoEnablePdev)},
      {INDEX_DrvAssertMode, reinterpret_cast<PFN>(&NoEnablePdev)},
      {INDEX_DrvGetModes, reinterpret_cast<PFN>(&NoEnablePdev)},
  };
  DRVENABLEDATA ded{DDI_DRIVER_VERSION_NT5, sizeof(entries) / sizeof(entries[0]), entries};
  std::string error;
  auto table = eng::DriverTable::FromEnableData(ded, &error);
  EXPECT_TRUE(table.has_value()) << error;
  return table ? std::make_unique<eng::DriverTable>(*table) : nullptr;
}

}  // namespace

// Fills in by hand the PDEV fields the tests rely on. The order matters at the start: the engine
// device is made from the driver table, and the PDEV later takes the device's handle.
HeapWorld::HeapWorld(const HeapConfig& config) {
  table_ = MakeTable();
  device_ = std::make_unique<eng::Device>(*table_);
  pdev_ = std::make_unique<PDEV>();
  PDEV* p = pdev_.get();
  *p = PDEV{};

  p->BitsPerPixel = config.bitsPerPixel;
  p->BytesPerPixel = config.bitsPerPixel / 8;
  // Gives 0, 1 and 2 for 8, 16 and 32 bpp, the shift that turns pixels into bytes.
  p->PixelShift = static_cast<ULONG>(config.bitsPerPixel >> 4);
  p->BitmapFormat = config.bitsPerPixel == 8 ? BMF_8BPP : config.bitsPerPixel == 16 ? BMF_16BPP
                                                                                   : BMF_32BPP;
  p->MemoryPitchPixels = config.pitchPixels;
  p->ScreenStride = config.pitchPixels * p->BytesPerPixel;
  p->MemoryRows = config.memoryRows;
  p->ScreenWidth = config.screenWidth;
  p->ScreenHeight = config.screenHeight;
  p->TiledPrimary = config.layout == Layout::Tiled ? 1 : 0;
  p->TiledStride = config.tiledStride;
  p->AttributeFlags = AttrCommandBuffer;
  if (config.alignment == Alignment::Wide) p->AttributeFlags |= AttrWideAlignment;
  p->HookFlags = 0x1579;
  p->ScreenEnabled = 1;
  p->EngineDevice = device_->hdev();

  // For example, rows of 2048 bytes and 2048 rows make a heap of 4 MB.
  heapBytes_ = static_cast<ULONG>(p->ScreenStride * config.memoryRows);
  video_.assign(heapBytes_ / 4 + 16, 0);
  p->VideoMemoryBase = reinterpret_cast<BYTE*>(video_.data());
  // The tiled view is a different address range over the same memory; the
  // heap only computes addresses in it, so any distinct address serves.
  tiledView_.assign(16, 0);
  p->ScreenBase = p->TiledPrimary ? reinterpret_cast<BYTE*>(tiledView_.data()) : p->VideoMemoryBase;

  batch_.assign(kSlotBytes / 4 * 2, 0);
  shadow_.assign(4, 0);
  control_.Base = static_cast<ULONG>(reinterpret_cast<ULONG_PTR>(batch_.data()));
  control_.BatchStart = control_.Base + kSlotHeaderBytes;
  // The write pointer starts right behind the slot header, so the first batch is empty.
  control_.WritePointer = control_.BatchStart;
  control_.SlotCount = 2;
  control_.ControlWord = kControlWordReset;
  p->CommandBuffer = &control_;
  // An ordinary variable serves as the status register. It holds the idle value from the start, so
  // code that reads it finds an idle engine.
  status_ = kStatusIdle;
  p->StatusRegister = &status_;
  p->ShadowStatus = shadow_.data();
  // The first entry holds the count, which leaves room for 2047 areas.
  deferred_.assign(2048, 0);
  p->DeferredFrees = deferred_.data();
}

HeapWorld::~HeapWorld() {
  // The heap is freed while the PDEV and the engine device both still exist; the device goes only
  // afterwards.
  FreeOffscreenHeap(pdev_.get());
  device_.reset();
}

// Only counts and checks nothing. The free and used lists are rings closed by a sentinel inside
// the PDEV, while the spare nodes and node blocks end in null. A null link also ends the rings, so
// a PDEV whose heap was never set up counts as empty.
HeapCensus TakeCensus(const PDEV* pdev) {
  HeapCensus c;
  for (const OffscreenNode* n = pdev->FreeList.Next; n && n != &pdev->FreeList; n = n->Next) {
    ++c.freeNodes;
    c.freeBytes += n->Size;
  }
  for (const OffscreenNode* n = pdev->UsedList.Next; n && n != &pdev->UsedList; n = n->Next) {
    ++c.usedNodes;
  }
  for (const OffscreenNode* n = pdev->SpareNodes; n; n = n->Next) ++c.spareNodes;
  for (auto* b = static_cast<const NodeBlock*>(pdev->NodeBlocks); b; b = b->NextBlock) {
    ++c.nodeBlocks;
  }
  return c;
}

::testing::AssertionResult HeapIsConsistent(const PDEV* pdev, ULONG heapBytes) {
  struct Span {
    ULONG offset, size;
    LONG state;
  };
  std::vector<Span> spans;
  // Shared by all three lists, so a node that sits on two of them is caught at its second
  // appearance.
  std::set<const OffscreenNode*> seen;
  LONGLONG pinnedBytes = 0;
  const ULONG limit = 1u << 20;  // more nodes than any test makes: a cycle

  auto walk = [&](const OffscreenNode* sentinel, bool freeList) -> ::testing::AssertionResult {
    ULONG count = 0;
    for (const OffscreenNode* n = sentinel->Next; n != sentinel; n = n->Next) {
      if (n == nullptr) return ::testing::AssertionFailure() << "null link in a list";
      if (n->Prev->Next != n || n->Next->Prev != n)
        return ::testing::AssertionFailure() << "broken links at offset " << n->Offset;
      if (!seen.insert(n).second)
        return ::testing::AssertionFailure() << "node on two lists, offset " << n->Offset;
      if (freeList ? n->State != NodeFree : (n->State != NodeMovable && n->State != NodePinned))
        return ::testing::AssertionFailure()
               << "state " << n->State << " on the " << (freeList ? "free" : "allocated")
               << " list, offset " << n->Offset;
      // Only pinned blocks are summed, because movable ones still count as free in HeapFreeBytes.
      if (n->State == NodePinned) pinnedBytes += n->Size;
      spans.push_back({n->Offset, n->Size, n->State});
      if (++count > limit) return ::testing::AssertionFailure() << "list does not end";
    }
    return ::testing::AssertionSuccess();
  };
  if (auto r = walk(&pdev->FreeList, true); !r) return r;
  if (auto r = walk(&pdev->UsedList, false); !r) return r;

  // The lists are not kept in address order, so the blocks are sorted before neighbours can be
  // compared.
  std::sort(spans.begin(), spans.end(),
            [](const Span& a, const Span& b) { return a.offset < b.offset; });
  // Where the next block has to begin. After a block of 32768 bytes at offset 0 the next must
  // start at 32768: 16384 would be an overlap and 65536 a gap. Blocks must cover the heap this way
  // to its last byte.
  ULONG at = 0;
  for (size_t i = 0; i < spans.size(); ++i) {
    if (spans[i].offset != at)
      return ::testing::AssertionFailure()
             << (spans[i].offset < at ? "overlap" : "gap") << " at offset " << at;
    // Two free neighbours would mean that a release did not merge them, and a large request could
    // fail despite enough room.
    if (i > 0 && spans[i].state == NodeFree && spans[i - 1].state == NodeFree)
      return ::testing::AssertionFailure() << "unmerged free blocks at " << spans[i].offset;
    at += spans[i].size;
  }
  if (at != heapBytes)
    return ::testing::AssertionFailure() << "blocks end at " << at << ", heap at " << heapBytes;
  // In a heap of 524288 bytes with a pinned screen of 32768 the value is 491520, however many
  // movable bitmaps there are.
  if (pdev->HeapFreeBytes != static_cast<LONGLONG>(heapBytes) - pinnedBytes)
    return ::testing::AssertionFailure() << "HeapFreeBytes " << pdev->HeapFreeBytes << ", expected "
                                         << static_cast<LONGLONG>(heapBytes) - pinnedBytes;

  ULONG spares = 0;
  for (const OffscreenNode* n = pdev->SpareNodes; n; n = n->Next) {
    if (n->State != NodeSpare)
      return ::testing::AssertionFailure() << "spare node in state " << n->State;
    if (!seen.insert(n).second) return ::testing::AssertionFailure() << "spare node also listed";
    if (++spares > limit) return ::testing::AssertionFailure() << "spare list does not end";
  }
  ULONG blocks = 0;
  for (auto* b = static_cast<const NodeBlock*>(pdev->NodeBlocks); b; b = b->NextBlock) {
    ++blocks;
    for (const OffscreenNode& n : b->Nodes) {
      if (!seen.count(&n))
        return ::testing::AssertionFailure() << "node of a block on no list (lost)";
    }
  }
  // Every node of every block was found on a list above. Equal totals now also rule out a listed
  // node that belongs to no block.
  if (seen.size() != blocks * kNodesPerBlock)
    return ::testing::AssertionFailure() << seen.size() << " nodes listed, blocks hold "
                                         << blocks * kNodesPerBlock;
  return ::testing::AssertionSuccess();
}

namespace {
// A byte sequence fixed by its seed, so HasPattern can produce it again and no copy of the
// expected bytes is kept.
struct PatternBytes {
  explicit PatternBytes(ULONG seed) : x(seed * 2654435761u + 1) {}
  BYTE Next() {
    x = x * 1103515245u + 12345u;
    return static_cast<BYTE>(x >> 16);
  }
  ULONG x;
};
}  // namespace

void FillPattern(BYTE* bytes, ULONG count, ULONG seed) {
  PatternBytes pattern(seed);
  for (ULONG i = 0; i < count; ++i) bytes[i] = pattern.Next();
}

// Compares from the start of the sequence, so the bytes must be read in the same order and number
// as they were filled. A count of zero matches any seed.
bool HasPattern(const BYTE* bytes, ULONG count, ULONG seed) {
  PatternBytes pattern(seed);
  for (ULONG i = 0; i < count; ++i) {
    if (bytes[i] != pattern.Next()) return false;
  }
  return true;
}

::testing::AssertionResult LedgerIsEmpty() {
  if (eng::OutstandingCount() == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "outstanding:\n" << eng::DescribeOutstanding();
}

void HeapTest::Start(const HeapConfig& config) {
  world_ = std::make_unique<HeapWorld>(config);
  // A failed assertion here leaves only Start; the calling test goes on.
  ASSERT_TRUE(InitOffscreenHeap(pdev()));
}

void HeapTest::SetUp() { eng::ResetLedgerCounters(); }

void HeapTest::TearDown() {
  // The world must go before the ledger is checked, since its device and heap still hold engine
  // objects until then.
  world_.reset();
  eng::ClearAllocationFailures();
  EXPECT_TRUE(LedgerIsEmpty());
  // Catches what an empty ledger cannot show: frees of unknown memory, uses of unknown handles and
  // deletions of locked objects.
  const eng::MisuseCounts misuse = eng::Misuse();
  EXPECT_EQ(misuse.unknownFrees, 0u);
  EXPECT_EQ(misuse.unknownHandles, 0u);
  EXPECT_EQ(misuse.lockedDeletes, 0u);
}

}  // namespace z9::test
