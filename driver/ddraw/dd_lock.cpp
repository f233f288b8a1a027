// Lock and Unlock: the CPU touches a surface only once the engine and any
// flip have left its memory, and a tiled surface is lent one of the three
// tiled windows while it is locked.
#include "core/registers.h"
#include "ddraw/dd_surface.h"
#include "engine/cmdbuf.h"
#include "heap/heap.h"

namespace {

BYTE SlotBit(ULONG slot) { return BYTE(1u << slot); }

DDSurfacePrivate* OwnerOf(const PDEV* pdev, ULONG slot) {
  return static_cast<DDSurfacePrivate*>(pdev->ApertureSlots.Owners[slot]);
}
bool Owns(const PDEV* pdev, ULONG slot, const DDSurfacePrivate* priv) {
  return (pdev->ApertureSlots.OwnedSlots & SlotBit(slot)) && OwnerOf(pdev, slot) == priv;
}

void LendWindow(PDEV* pdev, DDSurfacePrivate* priv, ULONG slot) {
  pdev->ApertureSlots.FreeSlots &= BYTE(~SlotBit(slot));
  pdev->ApertureSlots.OwnedSlots |= SlotBit(slot);
  pdev->ApertureSlots.Owners[slot] = priv;
  WriteReg(pdev, priv->SlotRegister, priv->TileWord);
}

void TakeWindowBack(PDEV* pdev, ULONG slot) {
  pdev->ApertureSlots.FreeSlots |= SlotBit(slot);
  pdev->ApertureSlots.OwnedSlots &= BYTE(~SlotBit(slot));
  pdev->ApertureSlots.Owners[slot] = nullptr;
}

ULONG LowestFreeWindow(const PDEV* pdev) {
  for (ULONG slot = 1; slot <= kLastWindow; ++slot)
    if (pdev->ApertureSlots.FreeSlots & SlotBit(slot)) return slot;
  return 0;
}

// With every window lent, a plain offscreen surface is copied out of its
// tiles into linear memory of the same size and from then on reached
// without a window (Slot 6), so that a client holding three locks can still
// lock a fourth surface. Surfaces the screen may show keep their tiles.
HRESULT MoveToLinearMemory(PDEV* pdev, DD_SURFACE_LOCAL* surface, DDSurfacePrivate* priv) {
  if (surface->ddsCaps.dwCaps & (DDSCAPS_FLIP | DDSCAPS_PRIMARYSURFACE | DDSCAPS_OVERLAY))
    return DDERR_WASSTILLDRAWING;
  OffscreenNode* tiled = priv->Node;
  OffscreenNode* linear = OffscreenAllocAligned(pdev, LONG(tiled->Width), LONG(tiled->Height),
                                                AllocKind::Pinned, pdev->VideoMemoryBase);
  if (linear == nullptr) return DDERR_WASSTILLDRAWING;
  // The tiles hold bytes in the same order at either depth: one copy of the
  // whole allocation at the screen's depth moves every byte.
  const ULONG depth = ULONG(pdev->BitsPerPixel);
  EmitSurfaceCopy(pdev, {tiled->AlignedOffset, SurfaceDescriptorWord(depth, tiled->Stride, true)},
                  {linear->AlignedOffset, SurfaceDescriptorWord(depth, linear->Stride, false)},
                  POINTL{0, 0}, RECTL{0, 0, LONG(tiled->Width), LONG(tiled->Height)}, false,
                  nullptr);
  WaitForEngineIdle(pdev);
  WaitForStatusIdle(pdev);
  OffscreenFree(pdev, tiled);
  priv->Node = linear;
  priv->Slot = kNoWindow;
  priv->SlotRegister = 0;
  priv->TileWord = 0;
  surface->lpGbl->fpVidMem = linear->AlignedOffset - kTiledViewOffset;
  surface->lpGbl->lPitch = LONG(linear->Stride);
  return DD_OK;
}

// Makes a window show the surface; an error when none can.
HRESULT ShowInWindow(PDEV* pdev, DD_SURFACE_LOCAL* surface, DDSurfacePrivate* priv) {
  if (Owns(pdev, priv->Slot, priv)) return DD_OK;
  if (pdev->ApertureSlots.OwnedSlots & SlotBit(priv->Slot)) {
    const ULONG slot = LowestFreeWindow(pdev);
    if (slot == 0) return MoveToLinearMemory(pdev, surface, priv);
    priv->Slot = slot;
    priv->SlotRegister = WindowRegister(slot);
    surface->lpGbl->fpVidMem = slot * kWindowBytes;
  }
  LendWindow(pdev, priv, priv->Slot);
  return DD_OK;
}

}  // namespace

void ReleaseWindowsOfSurface(PDEV* pdev, DDSurfacePrivate* priv) {
  for (ULONG slot = 1; slot <= kLastWindow; ++slot) {
    if (OwnerOf(pdev, slot) != priv) continue;
    if (Owns(pdev, slot, priv))
      TakeWindowBack(pdev, slot);
    else
      pdev->ApertureSlots.Owners[slot] = nullptr;
  }
  priv->LockCount = 0;
}

void ReleaseWindowsOf(PDEV* pdev, HANDLE process) {
  for (ULONG slot = 1; slot <= kLastWindow; ++slot) {
    DDSurfacePrivate* owner = OwnerOf(pdev, slot);
    if (owner != nullptr && owner->Process == process) ReleaseWindowsOfSurface(pdev, owner);
  }
}

DWORD APIENTRY Lock(PDD_LOCKDATA data) {
  PDEV* pdev = PdevOf(data->lpDD->dhpdev);
  DD_SURFACE_LOCAL* surface = data->lpDDSurface;
  data->ddRVal = DD_OK;
  WaitForEngineIdle(pdev);
  if (FlipBusy(pdev, SurfaceOffset(surface)) != DD_OK) {
    data->ddRVal = DDERR_WASSTILLDRAWING;
    return DDHAL_DRIVER_HANDLED;
  }
  if (data->dwFlags & DDLOCK_WAIT) {
    WaitForEngineIdle(pdev);
    WaitForStatusIdle(pdev);
  } else if (!EngineIdle(pdev)) {
    data->ddRVal = DDERR_WASSTILLDRAWING;
    return DDHAL_DRIVER_HANDLED;
  }
  DDSurfacePrivate* priv = PrivateOf(surface);
  if (HasWindow(priv)) {
    HRESULT shown = ShowInWindow(pdev, surface, priv);
    if (shown != DD_OK) {
      data->ddRVal = shown;
      return DDHAL_DRIVER_HANDLED;
    }
  }
  if (priv != nullptr) ++priv->LockCount;
  return DDHAL_DRIVER_NOTHANDLED;
}

DWORD APIENTRY Unlock(PDD_UNLOCKDATA data) {
  PDEV* pdev = PdevOf(data->lpDD->dhpdev);
  DDSurfacePrivate* priv = PrivateOf(data->lpDDSurface);
  // An Unlock without a Lock changes nothing, and a window goes back only
  // from the surface it was lent to.
  if (priv == nullptr || priv->LockCount == 0) return DDHAL_DRIVER_NOTHANDLED;
  if (--priv->LockCount == 0 && HasWindow(priv) && Owns(pdev, priv->Slot, priv))
    TakeWindowBack(pdev, priv->Slot);
  return DDHAL_DRIVER_NOTHANDLED;
}
