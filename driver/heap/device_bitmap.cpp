// Device bitmaps: created in offscreen memory when they fit, moved to engine
// bitmaps in system memory under memory pressure or when the screen is given
// away, and moved back when drawing asks for it.
#include "heap/device_bitmap.h"

#include "heap/heap.h"
#include "heap/heap_walk.h"

namespace {

constexpr LONG kSmallBitmapSide = 32;
constexpr LONG kMaxBitmapWidth = 4095;

FLONG DeviceBitmapHooks(const PDEV* pdev) {
  return (pdev->HookFlags & ~static_cast<FLONG>(HOOK_SYNCHRONIZE)) | HOOK_SYNCHRONIZEACCESS;
}

void DeleteDib(SURFOBJ* dib) {
  HSURF handle = dib->hsurf;
  EngUnlockSurface(dib);
  EngDeleteSurface(handle);
}

// The rows copied between a node and an engine bitmap: the node's rows,
// bounded by what the bitmap states it holds, so that neither side is read
// or written past its end should the heap's alignment have changed since
// the bitmap was made.
struct RowSpan {
  ULONG bytesPerRow;
  ULONG rows;
};

RowSpan SpanOf(const OffscreenNode* node, const SURFOBJ* dib) {
  RowSpan span = {node->Stride, node->Height};
  if (dib->lDelta > 0 && static_cast<ULONG>(dib->lDelta) < span.bytesPerRow) {
    span.bytesPerRow = static_cast<ULONG>(dib->lDelta);
  }
  if (static_cast<ULONG>(dib->sizlBitmap.cy) < span.rows) {
    span.rows = static_cast<ULONG>(dib->sizlBitmap.cy);
  }
  return span;
}

}  // namespace

HBITMAP DrvCreateDeviceBitmap(DHPDEV dhpdev, SIZEL sizl, ULONG iFormat) {
  PDEV* pdev = PdevOf(dhpdev);
  // Small bitmaps are cheaper for the engine to draw in system memory than
  // for the driver to keep; empty sizes have nothing to keep.
  if (!pdev->ScreenEnabled || iFormat != pdev->BitmapFormat || sizl.cx < 1 || sizl.cy < 1 ||
      (sizl.cx <= kSmallBitmapSide && sizl.cy <= kSmallBitmapSide) || sizl.cx > kMaxBitmapWidth) {
    return nullptr;
  }
  OffscreenNode* node = OffscreenAllocAligned(pdev, sizl.cx, sizl.cy, AllocKind::Movable,
                                              pdev->VideoMemoryBase);
  if (node == nullptr) return nullptr;

  auto* record = static_cast<DeviceSurface*>(EngAllocMem(0, sizeof(DeviceSurface), Z9_POOL_TAG));
  if (record == nullptr) {
    OffscreenFree(pdev, node);
    return nullptr;
  }
  HBITMAP bitmap = EngCreateDeviceBitmap(reinterpret_cast<DHSURF>(record), sizl, iFormat);
  if (bitmap == nullptr) {
    EngFreeMem(record);
    OffscreenFree(pdev, node);
    return nullptr;
  }
  if (!EngAssociateSurface(reinterpret_cast<HSURF>(bitmap), pdev->EngineDevice,
                           DeviceBitmapHooks(pdev))) {
    EngDeleteSurface(reinterpret_cast<HSURF>(bitmap));
    EngFreeMem(record);
    OffscreenFree(pdev, node);
    return nullptr;
  }
  record->Location = SurfaceLocation::VideoMemory;
  record->Width = static_cast<ULONG>(sizl.cx);
  record->Height = static_cast<ULONG>(sizl.cy);
  record->Pdev = pdev;
  record->Storage = node;
  node->Owner = record;
  return bitmap;
}

void DrvDeleteDeviceBitmap(DHSURF dhsurf) {
  auto* record = reinterpret_cast<DeviceSurface*>(dhsurf);
  if (record == nullptr) return;
  switch (record->Location) {
    case SurfaceLocation::SystemMemory:
      DeleteDib(record->Dib());
      break;
    case SurfaceLocation::VideoMemory:
      OffscreenFree(record->Pdev, record->Node());
      break;
  }
  EngFreeMem(record);
}

OffscreenNode* MoveBitmapToDib(PDEV* pdev, OffscreenNode* node) {
  DeviceSurface* record = node->Owner;
  if (record == nullptr) return nullptr;

  SIZEL size = {static_cast<LONG>(node->Width), static_cast<LONG>(node->Height)};
  HBITMAP bitmap = EngCreateBitmap(size, static_cast<LONG>(node->Stride), pdev->BitmapFormat,
                                   BMF_TOPDOWN, nullptr);
  if (bitmap == nullptr) return nullptr;
  HSURF surface = reinterpret_cast<HSURF>(bitmap);
  SURFOBJ* dib = nullptr;
  if (EngAssociateSurface(surface, pdev->EngineDevice, 0)) dib = EngLockSurface(surface);
  if (dib == nullptr) {
    EngDeleteSurface(surface);
    return nullptr;
  }
  record->Location = SurfaceLocation::SystemMemory;
  record->Storage = dib;

  const RowSpan span = SpanOf(node, dib);
  BYTE* dst = static_cast<BYTE*>(dib->pvScan0);
  BYTE* src = node->Address;
  CopyRowsAfterIdle(pdev, &dst, dib->lDelta, &src, static_cast<LONG>(node->Stride),
                    span.bytesPerRow, span.rows, FALSE);
  return OffscreenFree(pdev, node);
}

BOOL MoveBitmapToOffscreen(PDEV* pdev, DeviceSurface* record) {
  if (!pdev->ScreenEnabled) return FALSE;
  switch (record->Location) {
    case SurfaceLocation::VideoMemory:
      return TRUE;
    case SurfaceLocation::SystemMemory:
      break;
  }
  SURFOBJ* dib = record->Dib();
  OffscreenNode* node =
      OffscreenAllocAligned(pdev, static_cast<LONG>(record->Width),
                            static_cast<LONG>(record->Height), AllocKind::MovableNoEvict,
                            pdev->VideoMemoryBase);
  if (node == nullptr) return FALSE;

  const RowSpan span = SpanOf(node, dib);
  BYTE* dst = node->Address;
  BYTE* src = static_cast<BYTE*>(dib->pvScan0);
  CopyRowsAfterIdle(pdev, &dst, static_cast<LONG>(node->Stride), &src, dib->lDelta,
                    span.bytesPerRow, span.rows, TRUE);

  record->Location = SurfaceLocation::VideoMemory;
  record->Storage = node;
  node->Owner = record;
  DeleteDib(dib);
  return TRUE;
}

BOOL EvictAllDeviceBitmaps(PDEV* pdev) {
  if (pdev->UsedList.Next == nullptr) return TRUE;
  HeapWalk walk(pdev);
  walk.Begin();
  BOOL allMoved = TRUE;
  OffscreenNode* node = pdev->UsedList.Next;
  while (node != &pdev->UsedList) {
    OffscreenNode* next = node->Next;
    // Movable blocks without an owner are staging areas, not bitmaps.
    if (node->State == NodeMovable && node->Owner != nullptr) {
      if (MoveBitmapToDib(pdev, node) != nullptr) {
        walk.NoteIdleWait();
      } else {
        allMoved = FALSE;
      }
    }
    node = next;
  }
  return allMoved;
}
