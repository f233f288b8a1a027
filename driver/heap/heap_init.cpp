// Building and tearing down the offscreen heap, and the scratch area.
#include "heap/heap.h"
#include "heap/heap_lists.h"

namespace {

constexpr ULONG kUsedSentinelSize = 0x7FFFFFFF;
constexpr LONG kTileRows = 16;

// An engine bitmap over all usable video memory, associated with the
// screen's hooks and locked; null on failure with nothing left behind.
SURFOBJ* CreateMemorySurface(PDEV* pdev) {
  SIZEL size = {pdev->MemoryPitchPixels, pdev->MemoryRows};
  HBITMAP bitmap = EngCreateBitmap(size, pdev->ScreenStride, pdev->BitmapFormat, BMF_TOPDOWN,
                                   pdev->VideoMemoryBase);
  if (bitmap == nullptr) return nullptr;
  HSURF surface = reinterpret_cast<HSURF>(bitmap);
  if (EngAssociateSurface(surface, pdev->EngineDevice, pdev->HookFlags)) {
    if (SURFOBJ* locked = EngLockSurface(surface)) return locked;
  }
  EngDeleteSurface(surface);
  return nullptr;
}

void DeleteMemorySurface(SURFOBJ*& surface) {
  if (surface == nullptr) return;
  HSURF handle = surface->hsurf;
  EngUnlockSurface(surface);
  EngDeleteSurface(handle);
  surface = nullptr;
}

}  // namespace

BOOL InitOffscreenHeap(PDEV* pdev) {
  pdev->NodeBlocks = nullptr;
  pdev->SpareNodes = nullptr;
  pdev->PrimaryNode = nullptr;
  pdev->HeapWalking = FALSE;
  ListInit(&pdev->FreeList);
  ListInit(&pdev->UsedList);
  pdev->FreeList.State = NodeFree;
  pdev->FreeList.Size = 0;
  pdev->UsedList.State = NodeMovable;
  pdev->UsedList.Size = kUsedSentinelSize;
  pdev->HeapFreeBytes = 0;
  if (!AddNodeBlock(pdev)) return FALSE;

  OffscreenNode* all = PopSpareNode(pdev);
  all->State = NodeFree;
  all->Width = static_cast<ULONG>(pdev->MemoryPitchPixels);
  all->Height = static_cast<ULONG>(pdev->MemoryRows);
  all->Size = static_cast<ULONG>(pdev->MemoryRows) * static_cast<ULONG>(pdev->BytesPerPixel) *
              static_cast<ULONG>(pdev->MemoryPitchPixels);
  all->Address = pdev->VideoMemoryBase;
  all->Offset = 0;
  all->AlignedOffset = 0;
  ListInsertAfter(&pdev->FreeList, all);
  pdev->HeapFreeBytes = static_cast<LONG>(all->Size);

  // The screen's block covers all that is scanned out: whole memory rows,
  // and in the tiled layout whole bands of 16 lines, because the tiles of
  // the last band also hold visible rows. Anything placed below the visible
  // rows inside that band would show on the screen.
  LONG rows = pdev->ScreenHeight;
  if (pdev->TiledPrimary) rows = (rows + kTileRows - 1) / kTileRows * kTileRows;
  OffscreenNode* screen = OffscreenAlloc(pdev, pdev->MemoryPitchPixels, rows, AllocKind::Pinned,
                                         pdev->ScreenBase, 0, HeapPitchAlignment(pdev));
  if (screen == nullptr) return FALSE;
  if (pdev->TiledPrimary) screen->Stride = static_cast<ULONG>(pdev->TiledStride);
  pdev->PrimaryNode = screen;

  pdev->MemorySurface = CreateMemorySurface(pdev);
  if (pdev->MemorySurface == nullptr) return FALSE;
  pdev->MemorySurface2 = CreateMemorySurface(pdev);
  if (pdev->MemorySurface2 == nullptr) return FALSE;
  return TRUE;
}

void FreeOffscreenHeap(PDEV* pdev) {
  DeleteMemorySurface(pdev->MemorySurface);
  DeleteMemorySurface(pdev->MemorySurface2);
  auto* block = static_cast<NodeBlock*>(pdev->NodeBlocks);
  while (block != nullptr) {
    NodeBlock* next = block->NextBlock;
    EngFreeMem(block);
    block = next;
  }
  // Every node is gone with its block: leave empty lists that refuse every
  // request rather than pointers into freed memory.
  pdev->NodeBlocks = nullptr;
  pdev->SpareNodes = nullptr;
  pdev->PrimaryNode = nullptr;
  ListInit(&pdev->FreeList);
  ListInit(&pdev->UsedList);
  pdev->HeapFreeBytes = 0;
  if (pdev->DeferredFrees != nullptr) pdev->DeferredFrees[0] = 0;
}

BOOL AllocScratchArea(PDEV* pdev) {
  OffscreenNode* scratch = OffscreenAllocAligned(pdev, 8, 256, AllocKind::Pinned,
                                                 pdev->VideoMemoryBase);
  pdev->MemoryRows = (pdev->ScreenStride * pdev->MemoryRows - pdev->BytesPerPixel * 2048) /
                     pdev->ScreenStride;
  if (scratch != nullptr) {
    pdev->ScratchOffset = scratch->Offset;
    pdev->ScratchDescriptor = scratch->Descriptor;
    pdev->StateFlags |= StateScratchArea;
  }
  return TRUE;
}
