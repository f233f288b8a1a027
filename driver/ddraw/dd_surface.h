// DirectDraw surfaces as the driver sees them: the private record hung on
// every surface it accepts, where a surface lies in video memory and how the
// 2D engine addresses it, and the callbacks DrvEnableDirectDraw installs.
#pragma once

#include "core/pdev.h"
#include "ddi/ddraw.h"

// The driver's record of one DirectDraw surface (DD_SURFACE_GLOBAL.dwReserved1).
struct DDSurfacePrivate {
  OffscreenNode* Node;  // the allocation of a tiled-layout surface
  ULONG LockCount;      // Lock calls not yet matched by Unlock
  ULONG Slot;           // tiled window lent to the surface, 1 to 3; 6 for none
  ULONG SlotRegister;   // TileDescriptor register of that window; 0 for none
  ULONG TileWord;       // the TileDescriptor value that shows this surface
  HANDLE Process;       // the process that created the surface
};
static_assert(sizeof(DDSurfacePrivate) == 24);

constexpr ULONG kNoWindow = 6;
constexpr ULONG kWindowBytes = 0x1000000;     // each tiled window spans 16 MB
constexpr ULONG kTiledViewOffset = 0x2000000; // a client's view: windows from 32 MB on
constexpr ULONG kLastWindow = 3;

inline DDSurfacePrivate* PrivateOf(const DD_SURFACE_LOCAL* surface) {
  return reinterpret_cast<DDSurfacePrivate*>(surface->lpGbl->dwReserved1);
}
inline bool HasWindow(const DDSurfacePrivate* priv) {
  return priv != nullptr && priv->Slot >= 1 && priv->Slot <= kLastWindow;
}
inline ULONG WindowRegister(ULONG slot) { return 0x48C40 + 4 * slot; }

// The screen is the memory at offset 0 that no allocation of ours describes.
inline bool IsScreenMemory(const DD_SURFACE_LOCAL* surface) {
  const DDSurfacePrivate* priv = PrivateOf(surface);
  return surface->lpGbl->fpVidMem == 0 && (priv == nullptr || priv->Node == nullptr);
}

// Video-memory offset of the surface's first pixel. fpVidMem names a window
// for tiled surfaces and is shared by all of them, so the node decides.
inline ULONG SurfaceOffset(const DD_SURFACE_LOCAL* surface) {
  const DDSurfacePrivate* priv = PrivateOf(surface);
  if (priv != nullptr && priv->Node != nullptr) return priv->Node->AlignedOffset;
  return ULONG(surface->lpGbl->fpVidMem);
}

// Bytes per line as the 2D engine sees the memory.
inline ULONG SurfaceStride(const PDEV* pdev, const DD_SURFACE_LOCAL* surface) {
  const DDSurfacePrivate* priv = PrivateOf(surface);
  if (priv != nullptr && priv->Node != nullptr) return priv->Node->Stride;
  if (IsScreenMemory(surface)) return ULONG(pdev->ScreenStride);
  return ULONG(surface->lpGbl->lPitch);
}

// The memory is stored in tiles: the screen of the tiled layout, or a
// surface that a window shows.
inline bool SurfaceTiled(const PDEV* pdev, const DD_SURFACE_LOCAL* surface) {
  if (IsScreenMemory(surface)) return pdev->TiledPrimary != 0;
  return HasWindow(PrivateOf(surface));
}

// Engine copy of a rectangle between two bitmaps given by base and
// descriptor word, in the directions the overlap needs; kicked twice.
struct BitmapWords {
  ULONG Base;
  ULONG Descriptor;
};
void EmitSurfaceCopy(PDEV* pdev, BitmapWords src, BitmapWords dst, POINTL srcPt, RECTL dstRect,
                     bool sameMemory, const ULONG* key);
// The descriptor word of a bitmap of a depth, pitch in bytes and layout.
ULONG SurfaceDescriptorWord(ULONG depth, ULONG strideBytes, bool tiled);

// TRUE unless a flip still shows the memory at offset (kAnyMemory: any).
constexpr ULONG kAnyMemory = 0xFFFFFFFF;
HRESULT FlipBusy(PDEV* pdev, ULONG offset);

// Gives back the windows lent to surfaces of one process.
void ReleaseWindowsOf(PDEV* pdev, HANDLE process);
// Gives back the windows a surface holds and forgets it as an owner.
void ReleaseWindowsOfSurface(PDEV* pdev, DDSurfacePrivate* priv);

// Callbacks.
DWORD APIENTRY MapMemory(PDD_MAPMEMORYDATA data);
DWORD APIENTRY CanCreateSurface(PDD_CANCREATESURFACEDATA data);
DWORD APIENTRY CreateSurface(PDD_CREATESURFACEDATA data);
DWORD APIENTRY DestroySurface(PDD_DESTROYSURFACEDATA data);
DWORD APIENTRY Lock(PDD_LOCKDATA data);
DWORD APIENTRY Unlock(PDD_UNLOCKDATA data);
DWORD APIENTRY Flip(PDD_FLIPDATA data);
DWORD APIENTRY GetFlipStatus(PDD_GETFLIPSTATUSDATA data);
DWORD APIENTRY WaitForVerticalBlank(PDD_WAITFORVERTICALBLANKDATA data);
DWORD APIENTRY GetScanLine(PDD_GETSCANLINEDATA data);
DWORD APIENTRY Blt(PDD_BLTDATA data);
DWORD APIENTRY GetBltStatus(PDD_GETBLTSTATUSDATA data);
