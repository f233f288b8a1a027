// DirectDraw's way in: what the device can do, the memory DirectDraw may
// manage, the callback tables, and a client's view of video memory.
#include "core/entry_points.h"
#include "core/miniport.h"
#include "ddraw/dd_overlay.h"
#include "ddraw/dd_surface.h"
#include "ddraw/panel.h"
#include "ddraw/overlay_unit.h"
#include "heap/device_bitmap.h"
#include "heap/heap.h"

namespace {

constexpr DWORD kHalInfoSize = 404;
constexpr ULONG kTiledViewSize = 0x6000000;  // the linear view, then the four windows

void FillDisplayInfo(const PDEV* pdev, VIDEOMEMORYINFO* vmi) {
  const bool tiled = pdev->TiledPrimary != 0;
  vmi->fpPrimary = 0;
  vmi->pvPrimary = pdev->ScreenBase;
  vmi->dwDisplayWidth = DWORD(pdev->ScreenWidth);
  vmi->dwDisplayHeight = DWORD(pdev->ScreenHeight);
  vmi->lDisplayPitch = tiled ? pdev->TiledStride : pdev->ScreenStride;
  DDPIXELFORMAT& pf = vmi->ddpfDisplay;
  pf.dwSize = sizeof(DDPIXELFORMAT);
  pf.dwFlags = DDPF_RGB | (pdev->BitmapFormat == BMF_8BPP ? DWORD(DDPF_PALETTEINDEXED8) : 0u);
  pf.dwRGBBitCount = DWORD(pdev->BitsPerPixel + 1) & ~7u;
  pf.dwRBitMask = pdev->RedMask;
  pf.dwGBitMask = pdev->GreenMask;
  pf.dwBBitMask = pdev->BlueMask;
  vmi->dwOffscreenAlign = tiled ? 128 : 32;
  if (pdev->AttributeFlags & AttrOverlay) vmi->dwOverlayAlign = pdev->BitsPerPixel == 8 ? 32 : 128;
}

// Blits are copies at 1:1 between surfaces of one format, colour fills and
// source-keyed copies: the engine neither stretches nor converts formats,
// so those capabilities are not claimed (a request for them goes to
// DirectDraw's own code). Copies between FourCC surfaces of the same code
// are plain copies the engine makes.
void FillCaps(const PDEV* pdev, DDNTCORECAPS* caps, DWORD* fourCCCount, DWORD* fourCC) {
  const bool overlay = (pdev->AttributeFlags & AttrOverlay) != 0;
  caps->dwCaps = DDCAPS_BLT | DDCAPS_COLORKEY | DDCAPS_BLTCOLORFILL;
  caps->dwCKeyCaps = DDCKEYCAPS_SRCBLT;
  if (pdev->AttributeFlags & AttrStretchBlits) caps->dwCaps |= DDCAPS_BLTFOURCC;
  if (overlay) {
    caps->dwCaps |= DDCAPS_OVERLAY | DDCAPS_OVERLAYCANTCLIP | DDCAPS_OVERLAYFOURCC |
                    DDCAPS_OVERLAYSTRETCH | DDCAPS_READSCANLINE | DDCAPS_COLORKEY;
    caps->dwCKeyCaps |= DDCKEYCAPS_DESTOVERLAY | DDCKEYCAPS_DESTOVERLAYCLRSPACEYUV |
                        DDCKEYCAPS_DESTOVERLAYONEACTIVE | DDCKEYCAPS_DESTOVERLAYYUV |
                        DDCKEYCAPS_SRCOVERLAY | DDCKEYCAPS_SRCOVERLAYCLRSPACEYUV |
                        DDCKEYCAPS_SRCOVERLAYONEACTIVE | DDCKEYCAPS_SRCOVERLAYYUV;
    caps->dwFXCaps |= DDFXCAPS_OVERLAYSHRINKX | DDFXCAPS_OVERLAYSHRINKY |
                      DDFXCAPS_OVERLAYSTRETCHX | DDFXCAPS_OVERLAYSTRETCHY;
  }
  caps->ddsCaps.dwCaps = DDSCAPS_FLIP | DDSCAPS_OFFSCREENPLAIN | DDSCAPS_PRIMARYSURFACE |
                         (overlay ? DWORD(DDSCAPS_OVERLAY) : 0u);
  DWORD count = 0;
  if (overlay) count = pdev->ChipId == ChipVariantC ? 2 : 1;
  *fourCCCount = count;
  caps->dwNumFourCCCodes = count;
  if (fourCC != nullptr && count > 0) {
    fourCC[0] = FOURCC_YUY2;
    if (count > 1) fourCC[1] = FOURCC_UYVY;
  }
  if (overlay) {
    caps->dwMaxVisibleOverlays = 1;
    caps->dwMinOverlayStretch = caps->dwMinLiveVideoStretch = caps->dwMinHwCodecStretch = 33;
    caps->dwMaxOverlayStretch = caps->dwMaxLiveVideoStretch = caps->dwMaxHwCodecStretch = 9999;
  }
}

// All free offscreen memory as one pinned line, kept until DirectDraw is
// disabled, so that both of the engine's calls see the same heap.
OffscreenNode* DirectDrawHeap(PDEV* pdev) {
  if (pdev->DirectDrawHeapNode == nullptr && pdev->HeapFreeBytes > 0) {
    LONG width = pdev->HeapFreeBytes / pdev->BytesPerPixel;
    pdev->DirectDrawHeapNode =
        OffscreenAllocAligned(pdev, width, 1, AllocKind::Pinned, pdev->VideoMemoryBase);
  }
  return pdev->DirectDrawHeapNode;
}

void FillHeapEntry(const PDEV* pdev, const OffscreenNode* node, VIDEOMEMORY* entry) {
  entry->dwFlags = VIDMEM_ISLINEAR;
  entry->fpStart = node->Offset;
  entry->fpEnd = node->Offset + (node->Height - 1) * ULONG(pdev->ScreenStride) +
                 ULONG(pdev->BytesPerPixel) * node->Width - 1;
  entry->ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN;
  entry->dwHeight = node->Height;
}

void ResetWindows(PDEV* pdev) {
  pdev->ApertureSlots.FreeSlots = 0x0E;
  pdev->ApertureSlots.OwnedSlots = 0;
  for (void*& owner : pdev->ApertureSlots.Owners) owner = nullptr;
}

}  // namespace

extern "C" BOOL DrvGetDirectDrawInfo(DHPDEV dhpdev, DD_HALINFO* pHalInfo, DWORD* pdwNumHeaps,
                                     VIDEOMEMORY* pvmList, DWORD* pdwNumFourCCCodes,
                                     DWORD* pdwFourCC) {
  PDEV* pdev = PdevOf(dhpdev);
  *pdwNumFourCCCodes = 0;
  *pdwNumHeaps = 0;
  if (!(pdev->StateFlags & StateDirectDraw)) return FALSE;

  pHalInfo->dwSize = kHalInfoSize;
  FillDisplayInfo(pdev, &pHalInfo->vmiData);
  EvictAllDeviceBitmaps(pdev);
  if (pdev->TiledPrimary) {
    pHalInfo->ddCaps.dwVidMemTotal = DWORD(pdev->HeapFreeBytes);
  } else if (OffscreenNode* node = DirectDrawHeap(pdev)) {
    *pdwNumHeaps = 1;
    if (pvmList != nullptr) FillHeapEntry(pdev, node, pvmList);
  }
  FillCaps(pdev, &pHalInfo->ddCaps, pdwNumFourCCCodes, pdwFourCC);
  return TRUE;
}

extern "C" BOOL DrvEnableDirectDraw(DHPDEV dhpdev, DD_CALLBACKS* pCallBacks,
                                    DD_SURFACECALLBACKS* pSurfaceCallBacks,
                                    DD_PALETTECALLBACKS*) {
  PDEV* pdev = PdevOf(dhpdev);
  ResetWindows(pdev);
  pCallBacks->CreateSurface = CreateSurface;
  pCallBacks->WaitForVerticalBlank = WaitForVerticalBlank;
  pCallBacks->CanCreateSurface = CanCreateSurface;
  pCallBacks->GetScanLine = GetScanLine;
  pCallBacks->MapMemory = MapMemory;
  pCallBacks->dwFlags = DDHAL_CB32_CREATESURFACE | DDHAL_CB32_WAITFORVERTICALBLANK |
                        DDHAL_CB32_CANCREATESURFACE | DDHAL_CB32_GETSCANLINE |
                        DDHAL_CB32_MAPMEMORY;
  pSurfaceCallBacks->DestroySurface = DestroySurface;
  pSurfaceCallBacks->Flip = Flip;
  pSurfaceCallBacks->Lock = Lock;
  pSurfaceCallBacks->Unlock = Unlock;
  pSurfaceCallBacks->Blt = Blt;
  pSurfaceCallBacks->GetBltStatus = GetBltStatus;
  pSurfaceCallBacks->GetFlipStatus = GetFlipStatus;
  pSurfaceCallBacks->dwFlags = DDHAL_SURFCB32_DESTROYSURFACE | DDHAL_SURFCB32_FLIP |
                               DDHAL_SURFCB32_LOCK | DDHAL_SURFCB32_UNLOCK | DDHAL_SURFCB32_BLT |
                               DDHAL_SURFCB32_GETBLTSTATUS | DDHAL_SURFCB32_GETFLIPSTATUS;
  if (pdev->AttributeFlags & AttrOverlay) {
    pSurfaceCallBacks->SetColorKey = SetColorKey;
    pSurfaceCallBacks->UpdateOverlay = UpdateOverlay;
    pSurfaceCallBacks->SetOverlayPosition = SetOverlayPosition;
    pSurfaceCallBacks->dwFlags |= DDHAL_SURFCB32_SETCOLORKEY | DDHAL_SURFCB32_UPDATEOVERLAY |
                                  DDHAL_SURFCB32_SETOVERLAYPOSITION;
    if (pdev->AttributeFlags & AttrOverlayUnitAtEnable) ApplyDisplayAdjustments(pdev);
  }
  return TRUE;
}

extern "C" void DrvDisableDirectDraw(DHPDEV dhpdev) {
  PDEV* pdev = PdevOf(dhpdev);
  if ((pdev->StateFlags & StateOverlayUnitOn) && pdev->ScreenEnabled == 1) OverlayUnitOff(pdev);
  OffscreenFree(pdev, pdev->DirectDrawHeapNode);
  pdev->DirectDrawHeapNode = nullptr;
}

DWORD APIENTRY MapMemory(PDD_MAPMEMORYDATA data) {
  PDEV* pdev = PdevOf(data->lpDD->dhpdev);
  const bool tiled = pdev->TiledPrimary != 0;
  // In the tiled layout fpProcess points 32 MB into the view, at window 0.
  const ULONG windowsAt = tiled ? kTiledViewOffset : 0;
  if (data->bMap) {
    ULONG size = tiled ? kTiledViewSize
                       : (ULONG(pdev->MemoryRows) * ULONG(pdev->ScreenStride) + 0xFFFF) & ~0xFFFFu;
    VIDEO_SHARE_MEMORY request = {data->hProcess, 0, size, nullptr};
    VIDEO_SHARE_MEMORY_INFORMATION answer = {};
    if (!MiniportRequest(pdev, IOCTL_VIDEO_SHARE_VIDEO_MEMORY, &request, sizeof(request), &answer,
                         sizeof(answer))) {
      data->ddRVal = DDERR_GENERIC;
      return DDHAL_DRIVER_HANDLED;
    }
    data->fpProcess = FLATPTR(answer.VirtualAddress) + windowsAt;
  } else {
    // The miniport knows the view by the address its share returned.
    VIDEO_SHARE_MEMORY request = {data->hProcess, 0, 0,
                                  reinterpret_cast<PVOID>(data->fpProcess - windowsAt)};
    MiniportRequest(pdev, IOCTL_VIDEO_UNSHARE_VIDEO_MEMORY, &request, sizeof(request), nullptr, 0);
  }
  // Windows lent to other processes stay theirs.
  ReleaseWindowsOf(pdev, data->hProcess);
  data->ddRVal = DD_OK;
  return DDHAL_DRIVER_HANDLED;
}
