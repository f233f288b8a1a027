// Surface enable and disable, and the mode switches of DrvAssertMode.
#include <cstring>

#include "core/device.h"
#include "core/display_state.h"
#include "core/entry_points.h"
#include "core/miniport.h"
#include "core/registers.h"
#include "engine/cmdbuf.h"
#include "heap/device_bitmap.h"
#include "heap/heap.h"
#include "palette/palette.h"

namespace {

// The linear view is requested at offset 0 and the tiled one 32 MB further on, with a ceiling of
// 96 MB.
constexpr ULONG kTiledViewOffset = 0x2000000;
constexpr ULONG kTiledViewMax = 0x6000000;
// Room for 2048 dwords: the count in the first, then 2047 node pointers.
constexpr ULONG kDeferredFreeBytes = 8192;
constexpr ULONG kFillScratchBytes = 8192;

// The tiled view: the screen's lines rounded up to whole tiles, 8 KB of
// address space each, at most the whole window range.
ULONG TiledViewSize(const PDEV* pdev) {
  // A height of 600 rounds up to 608 lines and so to 4,980,736 bytes.
  const ULONG size = ((ULONG(pdev->ScreenHeight) + 15) & ~15u) * 8192;
  return size > kTiledViewMax ? kTiledViewMax : size;
}

// Returns null when the miniport refuses. Each view obtained here must be given back once through
// UnshareView.
BYTE* ShareView(PDEV* pdev, ULONG offset, ULONG size) {
  VIDEO_SHARE_MEMORY request = {nullptr, offset, size, nullptr};
  VIDEO_SHARE_MEMORY_INFORMATION answer = {};
  if (!MiniportRequest(pdev, IOCTL_VIDEO_SHARE_VIDEO_MEMORY, &request, sizeof(request), &answer,
                       sizeof(answer)))
    return nullptr;
  return static_cast<BYTE*>(answer.VirtualAddress);
}

// The result is ignored, because the teardown has to continue either way.
void UnshareView(PDEV* pdev, BYTE* address) {
  VIDEO_SHARE_MEMORY request = {nullptr, 0, 0, address};
  MiniportRequest(pdev, IOCTL_VIDEO_UNSHARE_VIDEO_MEMORY, &request, sizeof(request), nullptr, 0);
}

// Programs the 128 KB reserved area below ReservedAreaTop into SR96-SR9B.
void ProgramReservedArea(PDEV* pdev) {
  // Call this only when the reserved-area bits are set, as ReadHardwareInfo sets ReservedAreaTop
  // in that case alone. On an 8 MB board top is 0x7BFFF8 and bottom 0x79FFF8, so SR99, SR9A and
  // SR9B receive F8, FF and 7B.
  ULONG top = pdev->ReservedAreaTop;
  ULONG bottom = (top - 0x1FFFF) & ~7u;
  WriteSR(pdev, 0x08, 0x06);
  WriteSR(pdev, 0x99, UCHAR(top));
  WriteSR(pdev, 0x9A, UCHAR(top >> 8));
  WriteSR(pdev, 0x9B, UCHAR((top >> 16) & 0x7F));
  WriteSR(pdev, 0x96, UCHAR(bottom));
  WriteSR(pdev, 0x97, UCHAR(bottom >> 8));
  WriteSR(pdev, 0x98, UCHAR((bottom >> 16) & 0x7F));
  // Only the index port is written here, leaving the sequencer index at 8 without changing any
  // data.
  WRITE_REGISTER_UCHAR(Reg8(pdev, PortSequencerIndex), 0x08);
}

}  // namespace

// Needs the screen size and a current HardwareInfo, so it is called after both are filled in.
// OverlayParameters is a plain byte array, and going through memcpy avoids alignment and aliasing
// trouble.
void ResetDisplayWindow(PDEV* pdev) {
  BYTE* p = pdev->OverlayParameters;
  ULONG dword3;
  std::memcpy(&dword3, p + 12, 4);
  dword3 &= ~1u;
  std::memcpy(p + 12, &dword3, 4);
  USHORT sizes[4];
  // The first pair is the size of the display, the second that of the mode. An 800x600 mode on an
  // active 1024x768 panel stores 1024, 768, 800, 600.
  if (FlatPanelActive(pdev)) {
    sizes[0] = USHORT(pdev->HardwareInfo[HwPanelWidth]);
    sizes[1] = USHORT(pdev->HardwareInfo[HwPanelHeight]);
  } else {
    sizes[0] = USHORT(pdev->ScreenWidth);
    sizes[1] = USHORT(pdev->ScreenHeight);
  }
  sizes[2] = USHORT(pdev->ScreenWidth);
  sizes[3] = USHORT(pdev->ScreenHeight);
  std::memcpy(p + 0x44, sizes, sizeof(sizes));
}

// A failing step returns at once without undoing the earlier ones. What was acquired is recorded
// in the PDEV, and DrvEnableSurface releases it through DrvDisableSurface.
BOOL EnableHardware(PDEV* pdev) {
  pdev->RegisterLock = EngCreateSemaphore();
  if (!pdev->RegisterLock) return FALSE;
  VIDEO_PUBLIC_ACCESS_RANGES ranges[2] = {};
  if (!MiniportRequest(pdev, IOCTL_VIDEO_QUERY_PUBLIC_ACCESS_RANGES, nullptr, 0, ranges,
                       sizeof(ranges)))
    return FALSE;
  pdev->MmioBase = static_cast<BYTE*>(ranges[0].VirtualAddress);
  pdev->CommandWindow = static_cast<BYTE*>(ranges[1].VirtualAddress);
  // Needs MmioBase, and the idle wait that follows comes after this pointer is set. The engine is
  // waited for before the reset word goes into the command window.
  pdev->StatusRegister = Reg32(pdev, RegEngineStatus);
  WaitForStatusIdle(pdev);
  pdev->LatchedStatus = 0;
  WRITE_REGISTER_ULONG(reinterpret_cast<volatile ULONG*>(pdev->CommandWindow), kControlWordReset);

  BYTE* linear = ShareView(pdev, 0, pdev->VideoMemorySize);
  if (!linear) return FALSE;
  pdev->VideoMemoryBase = linear;
  // In the linear layout ScreenBase and VideoMemoryBase are the same mapping, which is why the
  // teardown unmaps ScreenBase separately only when tiled.
  if (!pdev->TiledPrimary) pdev->ScreenBase = linear;
  if (!SetModeAndInitEngine(pdev, ModeSet::Enable)) return FALSE;
  if (pdev->TiledPrimary) {
    // The tiled view is mapped after the mode set, when ProgramEngine has already written the tile
    // descriptor.
    pdev->ScreenBase = ShareView(pdev, kTiledViewOffset, TiledViewSize(pdev));
    if (!pdev->ScreenBase) return FALSE;
  }
  if (pdev->HardwareInfo[HwReservedArea] & 0xC) ProgramReservedArea(pdev);
  // The size of a 64-pixel pattern: 128 bytes at 16 bits per pixel.
  pdev->PatternBytes = pdev->BytesPerPixel * 64;
  return TRUE;
}

// The screen's engine bitmap describes what ScreenBase maps: all of video
// memory below the offscreen limit in the linear layout; in the tiled one
// the tiled view, whose lines are TiledStride bytes apart.
BOOL CreateScreenDib(PDEV* pdev) {
  if (pdev->ScreenDib) return TRUE;
  SIZEL size = {pdev->MemoryPitchPixels, pdev->MemoryRows};
  LONG stride = pdev->ScreenStride;
  if (pdev->TiledPrimary) {
    stride = LONG(pdev->TiledStride);
    size.cy = LONG(TiledViewSize(pdev) / pdev->TiledStride);
  }
  HBITMAP bitmap = EngCreateBitmap(size, stride, pdev->BitmapFormat, BMF_TOPDOWN, pdev->ScreenBase);
  if (!bitmap) return FALSE;
  HSURF surface = reinterpret_cast<HSURF>(bitmap);
  // Associated with no hooks, so engine drawing on this bitmap is done by the engine itself and
  // does not come back into the driver. If the lock fails, ScreenDib is null and the bitmap is
  // deleted here.
  if (!EngAssociateSurface(surface, pdev->EngineDevice, 0) ||
      !(pdev->ScreenDib = EngLockSurface(surface))) {
    EngDeleteSurface(surface);
    return FALSE;
  }
  return TRUE;
}

void DeleteScreenDib(PDEV* pdev) {
  if (!pdev->ScreenDib) return;
  // The handle is copied first because the SURFOBJ must not be touched after it is unlocked.
  HSURF surface = pdev->ScreenDib->hsurf;
  EngUnlockSurface(pdev->ScreenDib);
  EngDeleteSurface(surface);
  pdev->ScreenDib = nullptr;
}

// Serves both the normal teardown and a half-finished DrvEnableSurface, hence the null tests. The
// heap and the screen bitmap go before the views are unmapped, since the bitmap's bits lie in
// them.
extern "C" void DrvDisableSurface(DHPDEV dhpdev) {
  PDEV* pdev = PdevOf(dhpdev);
  FreeOffscreenHeap(pdev);
  DeleteScreenDib(pdev);
  if (pdev->VideoMemoryBase) UnshareView(pdev, pdev->VideoMemoryBase);
  if (pdev->TiledPrimary && pdev->ScreenBase) UnshareView(pdev, pdev->ScreenBase);
  if (pdev->MmioBase) {
    VIDEO_MEMORY range = {pdev->MmioBase};
    MiniportRequest(pdev, IOCTL_VIDEO_FREE_PUBLIC_ACCESS_RANGES, &range, sizeof(range), nullptr, 0);
  }
  if (pdev->RegisterLock) EngDeleteSemaphore(pdev->RegisterLock);
  if (pdev->FillScratch) EngFreeMem(pdev->FillScratch);
  if (pdev->DeferredFrees) EngFreeMem(pdev->DeferredFrees);
  // The surface is deleted before its record, because its dhsurf points at that record.
  if (pdev->ScreenSurface) EngDeleteSurface(pdev->ScreenSurface);
  if (pdev->ScreenSurfaceRecord) EngFreeMem(pdev->ScreenSurfaceRecord);
  // Clearing the pointers makes a second call harmless for these resources, for instance a disable
  // that follows a failed enable.
  pdev->RegisterLock = nullptr;
  pdev->FillScratch = nullptr;
  pdev->DeferredFrees = nullptr;
  pdev->ScreenSurface = nullptr;
  pdev->ScreenSurfaceRecord = nullptr;
  pdev->VideoMemoryBase = pdev->ScreenBase = nullptr;
  pdev->MmioBase = nullptr;
  pdev->CommandWindow = nullptr;
}

extern "C" HSURF DrvEnableSurface(DHPDEV dhpdev) {
  PDEV* pdev = PdevOf(dhpdev);
  // Each step builds on the earlier ones: CreateScreenDib, for example, needs the ScreenBase and
  // MemoryRows that EnableHardware set. The first failure skips the rest and leads to the common
  // cleanup below.
  bool ok = EnableHardware(pdev) && CreateScreenDib(pdev) && InitOffscreenHeap(pdev) &&
            InstallPointer(pdev) && AllocScratchArea(pdev) && LoadPalette(pdev) &&
            InitDirectDrawHardware(pdev);
  if (ok) {
    // This memory is not zero-filled, so every field of the record has to be assigned.
    auto* record = static_cast<DeviceSurface*>(EngAllocMem(0, sizeof(DeviceSurface), Z9_POOL_TAG));
    pdev->ScreenSurfaceRecord = record;
    ok = record != nullptr;
    if (ok) {
      record->Location = SurfaceLocation::VideoMemory;
      record->Width = ULONG(pdev->ScreenWidth);
      record->Height = ULONG(pdev->ScreenHeight);
      record->Pdev = pdev;
      record->Storage = pdev->PrimaryNode;
    }
  }
  HBITMAP bitmap = nullptr;
  if (ok) {
    // Only the visible rows are described here, over the same memory as ScreenDib. This is the
    // surface handed to the engine, while ScreenDib is the unhooked one and in the linear layout
    // also reaches the offscreen rows.
    SIZEL size = {pdev->ScreenWidth, pdev->ScreenHeight};
    LONG stride = pdev->TiledPrimary ? pdev->TiledStride : pdev->ScreenStride;
    bitmap = EngCreateBitmap(size, stride, pdev->BitmapFormat, BMF_TOPDOWN, pdev->ScreenBase);
    ok = bitmap != nullptr;
  }
  HSURF surface = reinterpret_cast<HSURF>(bitmap);
  if (ok) {
    // Recorded before the next steps can fail, so that the cleanup finds the surface and deletes
    // it.
    pdev->ScreenSurface = surface;
    SURFOBJ* so = EngLockSurface(surface);
    ok = so != nullptr;
    if (ok) {
      // Later calls get from a SURFOBJ to the driver's record through dhsurf, so it is set before
      // the surface is returned.
      so->dhsurf = reinterpret_cast<DHSURF>(pdev->ScreenSurfaceRecord);
      EngUnlockSurface(so);
      // HookFlags selects the drawing calls on this surface that the engine routes to the driver.
      ok = EngAssociateSurface(surface, pdev->EngineDevice, pdev->HookFlags);
    }
  }
  if (ok) {
    pdev->ScreenEnabled = 1;
    pdev->FillScratch = static_cast<BYTE*>(EngAllocMem(0, kFillScratchBytes, Z9_POOL_TAG));
    pdev->DeferredFrees =
        static_cast<ULONG*>(EngAllocMem(FL_ZERO_MEMORY, kDeferredFreeBytes, Z9_POOL_TAG));
    // If just one of the two allocations succeeded, the cleanup frees that one.
    ok = pdev->FillScratch && pdev->DeferredFrees;
  }
  if (!ok) {
    DrvDisableSurface(dhpdev);
    pdev->ScreenEnabled = 0;
    return nullptr;
  }
  pdev->DeferredFrees[0] = 0;
  return surface;
}

// On disable, device bitmaps are evicted before the board is reset, since their contents would be
// lost with video memory. If the eviction or the reset fails, the pointer and DirectDraw are
// started again, ScreenEnabled is not cleared and FALSE tells the engine that the display was not
// given up.
extern "C" BOOL DrvAssertMode(DHPDEV dhpdev, BOOL bEnable) {
  PDEV* pdev = PdevOf(dhpdev);
  if (!bEnable) {
    DirectDrawAssertMode(pdev, FALSE);
    if (pdev->AttributeFlags & AttrGamma) DisableGamma(pdev);
    RestartPointer(pdev);
    if (EvictAllDeviceBitmaps(pdev)) {
      if (SetModeAndInitEngine(pdev, ModeSet::Disable)) {
        pdev->ScreenEnabled = 0;
        return TRUE;
      }
    }
    RestartPointer(pdev);
    DirectDrawAssertMode(pdev, TRUE);
    return FALSE;
  }
  // The mode has to be set first, as the pointer and DirectDraw work on the state it establishes.
  // A failure leaves them untouched.
  if (!SetModeAndInitEngine(pdev, ModeSet::Enable)) return FALSE;
  RestartPointer(pdev);
  DirectDrawAssertMode(pdev, TRUE);
  pdev->ScreenEnabled = 1;
  // Both waits finish before TRUE is returned, so the engine does not resume drawing while set-up
  // work is still running.
  WaitForEngineIdle(pdev);
  WaitForStatusIdle(pdev);
  return TRUE;
}
