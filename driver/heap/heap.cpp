// Allocation and release in the offscreen heap.
#include "heap/heap.h"

#include "heap/heap_walk.h"
#include "heap/device_bitmap.h"
#include "heap/heap_lists.h"

namespace {


ULONG StartPadding(const OffscreenNode* block, ULONG startAlign) {
  if (startAlign == 0) return 0;
  return (startAlign - block->Offset % startAlign) % startAlign;
}

// True when the free block holds size bytes after its own start padding.
// The free-list sentinel never holds anything, not even an empty request.
bool BlockHolds(const PDEV* pdev, const OffscreenNode* block, ULONG size, ULONG startAlign) {
  if (block == &pdev->FreeList) return false;
  return static_cast<ULONGLONG>(size) + StartPadding(block, startAlign) <= block->Size;
}

OffscreenNode* FirstFit(PDEV* pdev, ULONG size, ULONG startAlign) {
  for (OffscreenNode* block = pdev->FreeList.Next; block != &pdev->FreeList; block = block->Next) {
    if (block->Size < size) continue;
    if (BlockHolds(pdev, block, size, startAlign)) return block;
  }
  return nullptr;
}

// Pushes the oldest movable allocations out to system memory until the last
// free block can hold the request. Pinned blocks, and movable blocks that no
// device bitmap owns (staging areas), are passed over. Returns the block to
// allocate from, or null.
OffscreenNode* EvictForRoom(PDEV* pdev, ULONG size, ULONG startAlign, HeapWalk& walk) {
  OffscreenNode* block = pdev->FreeList.Prev;
  OffscreenNode* oldest = pdev->UsedList.Prev;
  while (!BlockHolds(pdev, block, size, startAlign)) {
    if (oldest == &pdev->UsedList) return nullptr;
    OffscreenNode* newer = oldest->Prev;
    if (oldest->State == NodeMovable && oldest->Owner != nullptr) {
      // A move that fails does so before it waits for the engine.
      block = MoveBitmapToDib(pdev, oldest);
      if (block == nullptr) return nullptr;
      walk.NoteIdleWait();
    }
    oldest = newer;
  }
  return block;
}

}  // namespace

ULONG HeapPitchAlignment(const PDEV* pdev) {
  if (pdev->TiledPrimary) return 128;
  if (pdev->AttributeFlags & AttrWideAlignment) return 64;
  return 32;
}

OffscreenNode* OffscreenAlloc(PDEV* pdev, LONG width, LONG height, AllocKind kind, BYTE* base,
                              ULONG startAlign, ULONG pitchAlign) {
  if (width < 0 || height < 0 || pdev->FreeList.Next == nullptr) return nullptr;
  const ULONG bytesPerPixel = static_cast<ULONG>(pdev->BytesPerPixel);
  // Widths are not limited here, so the row length and the size are formed
  // in 64 bits and refused before anything narrower sees them.
  ULONGLONG pitch64 = static_cast<ULONGLONG>(width) * bytesPerPixel;
  if (pitchAlign != 0) pitch64 = (pitch64 + pitchAlign - 1) & ~static_cast<ULONGLONG>(pitchAlign - 1);
  const ULONGLONG size64 = pitch64 * static_cast<ULONG>(height);
  if (static_cast<ULONG>(height) > kMaxAllocHeight ||
      size64 > static_cast<ULONG>(pdev->HeapFreeBytes)) {
    return nullptr;
  }
  const ULONG pitch = static_cast<ULONG>(pitch64);
  const ULONG size = static_cast<ULONG>(size64);

  HeapWalk walk(pdev);
  OffscreenNode* block = FirstFit(pdev, size, startAlign);
  if (block == nullptr) {
    switch (kind) {
      case AllocKind::MovableNoEvict:
        return nullptr;
      case AllocKind::Movable:
      case AllocKind::Pinned:
        break;
    }
    walk.Begin();
    block = EvictForRoom(pdev, size, startAlign, walk);
    if (block == nullptr) return nullptr;
  }

  const ULONG pad = StartPadding(block, startAlign);
  const ULONG take = size + pad;
  OffscreenNode* node;
  if (take == block->Size) {
    ListUnlink(block);
    node = block;
  } else {
    node = PopSpareNode(pdev);
    if (node == nullptr) return nullptr;
    node->Offset = block->Offset;
    block->Offset += take;
    block->Size -= take;
  }

  switch (kind) {
    case AllocKind::Pinned:
      node->State = NodePinned;
      pdev->HeapFreeBytes -= static_cast<LONG>(take);
      break;
    case AllocKind::Movable:
    case AllocKind::MovableNoEvict:
      node->State = NodeMovable;
      break;
  }
  node->Size = take;
  node->AlignedOffset = node->Offset + pad;
  node->Width = pitch / bytesPerPixel;
  node->Height = static_cast<ULONG>(height);
  node->Stride = pitch;
  node->Descriptor = ((pitch >> pdev->PixelShift) & 0xFFFF) |
                     (static_cast<ULONG>(pdev->BitsPerPixel) << 16);
  if ((pdev->AttributeFlags & AttrWideAlignment) == 0) node->Descriptor |= 0x10000000;
  node->Owner = nullptr;
  node->Address = base + node->Offset;
  ListInsertAfter(&pdev->UsedList, node);
  return node;
}

OffscreenNode* OffscreenAllocAligned(PDEV* pdev, LONG width, LONG height, AllocKind kind,
                                     BYTE* base) {
  return OffscreenAlloc(pdev, width, height, kind, base, 0, HeapPitchAlignment(pdev));
}

OffscreenNode* OffscreenFree(PDEV* pdev, OffscreenNode* node) {
  if (node == nullptr) return nullptr;
  if (node->State == NodePinned) pdev->HeapFreeBytes += static_cast<LONG>(node->Size);
  node->State = NodeFree;

  OffscreenNode* before = nullptr;
  OffscreenNode* after = nullptr;
  const ULONG end = node->Offset + node->Size;
  for (OffscreenNode* block = pdev->FreeList.Next; block != &pdev->FreeList; block = block->Next) {
    if (block->Offset == end) after = block;
    if (block->Offset + block->Size == node->Offset) before = block;
  }
  ListUnlink(node);

  if (before != nullptr) {
    before->Size += node->Size;
    if (after != nullptr) {
      before->Size += after->Size;
      ListUnlink(after);
      PushSpareNode(pdev, after);
    }
    PushSpareNode(pdev, node);
    return before;
  }
  if (after != nullptr) {
    after->Size += node->Size;
    after->Offset = node->Offset;
    PushSpareNode(pdev, node);
    return after;
  }
  ListInsertAfter(&pdev->FreeList, node);
  return node;
}

BOOL AddNodeBlock(PDEV* pdev) {
  auto* block = static_cast<NodeBlock*>(EngAllocMem(FL_ZERO_MEMORY, kNodeBlockBytes, Z9_POOL_TAG));
  if (block == nullptr) return FALSE;
  block->NextBlock = static_cast<NodeBlock*>(pdev->NodeBlocks);
  pdev->NodeBlocks = block;
  // Chained in address order; the last node ends the chain (Next 0), under
  // whatever spares are left.
  OffscreenNode* chain = pdev->SpareNodes;
  for (ULONG i = kNodesPerBlock; i-- > 0;) {
    block->Nodes[i].State = NodeSpare;
    block->Nodes[i].Next = chain;
    chain = &block->Nodes[i];
  }
  pdev->SpareNodes = chain;
  return TRUE;
}

OffscreenNode* PopSpareNode(PDEV* pdev) {
  if (pdev->SpareNodes == nullptr && !AddNodeBlock(pdev)) return nullptr;
  OffscreenNode* node = pdev->SpareNodes;
  pdev->SpareNodes = node->Next;
  node->Next = nullptr;
  node->Prev = nullptr;
  return node;
}
