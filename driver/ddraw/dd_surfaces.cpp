// Which DirectDraw surfaces the hardware can hold and where each one lies:
// in the linear layout DirectDraw's heap manager places them in whole screen
// lines; in the tiled layout the driver allocates them from the offscreen
// heap and shows them through a tiled window.
#include "ddraw/dd_overlay.h"
#include "ddraw/dd_surface.h"
#include "ddraw/overlay_unit.h"
#include "heap/heap.h"

namespace {

constexpr DWORD kSpecialFourCC1 = 0xFFFFFFFF;
constexpr DWORD kSpecialFourCC2 = 0xFFFFFFFE;
constexpr ULONG kSpecialAlignment = 2048;

// Dword 0 of the miniport's overlay answer: bit 12 refuses 24-bit and bit
// 13 32-bit RGB overlays.
ULONG OverlayFormatFlags(const PDEV* pdev) {
  ULONG flags = 0;
  for (int i = 0; i < 4; ++i) flags |= ULONG(pdev->OverlayParameters[i]) << (8 * i);
  return flags;
}

bool OverlayRefusesDepth(const PDEV* pdev, ULONG bytes) {
  const ULONG flags = OverlayFormatFlags(pdev);
  return bytes == 1 || (bytes == 3 && (flags & 0x1000)) || (bytes == 4 && (flags & 0x2000));
}

// The overlay formats the hardware shows; HANDLED answers are final.
DWORD JudgeOverlayFormat(const PDEV* pdev, LPDDSURFACEDESC desc, HRESULT* result) {
  DDPIXELFORMAT& pf = desc->ddpfPixelFormat;
  const bool chipC = pdev->ChipId == ChipVariantC;
  if (pf.dwFlags & DDPF_FOURCC) {
    if (pf.dwFourCC == FOURCC_YUY2 || (chipC && pf.dwFourCC == FOURCC_UYVY)) {
      pf.dwRGBBitCount = 16;
      return DDHAL_DRIVER_HANDLED;
    }
    if (!chipC && pf.dwFourCC == FOURCC_Y211) {
      pf.dwRGBBitCount = 8;
      return DDHAL_DRIVER_HANDLED;
    }
    *result = DDERR_INVALIDPIXELFORMAT;
    return DDHAL_DRIVER_HANDLED;
  }
  if (pf.dwFlags & DDPF_PALETTEINDEXED8) {
    *result = DDERR_INVALIDPIXELFORMAT;
    return DDHAL_DRIVER_HANDLED;
  }
  if (pf.dwFlags & DDPF_RGB) {
    const ULONG flags = OverlayFormatFlags(pdev);
    switch (pf.dwRGBBitCount) {
      case 16: {
        const bool rgb555 = pf.dwRBitMask == 0x7C00 && pf.dwGBitMask == 0x3E0 && pf.dwBBitMask == 0x1F;
        const bool rgb565 = pf.dwRBitMask == 0xF800 && pf.dwGBitMask == 0x7E0 && pf.dwBBitMask == 0x1F;
        return rgb555 || rgb565 ? DDHAL_DRIVER_HANDLED : DDHAL_DRIVER_NOTHANDLED;
      }
      case 24:
        if (flags & 0x1000) *result = DDERR_INVALIDPIXELFORMAT;
        return DDHAL_DRIVER_HANDLED;
      case 32:
        if (flags & 0x2000) *result = DDERR_INVALIDPIXELFORMAT;
        return DDHAL_DRIVER_HANDLED;
      default:
        *result = DDERR_INVALIDPIXELFORMAT;
        return DDHAL_DRIVER_HANDLED;
    }
  }
  if (desc->dwFlags == 0 && pdev->BitsPerPixel == 8) {
    *result = DDERR_INVALIDPIXELFORMAT;
    return DDHAL_DRIVER_HANDLED;
  }
  return DDHAL_DRIVER_NOTHANDLED;
}

// What one surface needs: bytes per pixel, or an error for a format no
// part of the device can hold.
struct SurfaceFormat {
  bool sameAsScreen;
  bool special;  // one of the two FourCC values of another client's surfaces
  ULONG bytes;
};

HRESULT ClassifySurface(const PDEV* pdev, DD_SURFACE_LOCAL* local, SurfaceFormat* format) {
  DDPIXELFORMAT& pf = local->lpGbl->ddpfSurface;
  const bool overlay = (local->ddsCaps.dwCaps & DDSCAPS_OVERLAY) != 0;
  const bool chipC = pdev->ChipId == ChipVariantC;
  *format = {false, false, 2};
  if (!overlay && !(pf.dwFlags & DDPF_FOURCC) &&
      pf.dwRGBBitCount == ULONG(pdev->BytesPerPixel) * 8 && pf.dwRBitMask == pdev->RedMask) {
    format->sameAsScreen = true;
    format->bytes = ULONG(pdev->BytesPerPixel);
    return DD_OK;
  }
  if (pf.dwFlags & DDPF_FOURCC) {
    format->special = pf.dwFourCC == kSpecialFourCC1 || pf.dwFourCC == kSpecialFourCC2;
    const bool y211 = !chipC && pf.dwFourCC == FOURCC_Y211;
    // Codes of no known layout have no size per pixel to allocate by.
    if (!format->special && !y211 && pf.dwFourCC != FOURCC_YUY2 && pf.dwFourCC != FOURCC_UYVY)
      return DDERR_INVALIDPIXELFORMAT;
    format->bytes = y211 ? 1 : 2;
    pf.dwRGBBitCount = 8 * format->bytes;
    return DD_OK;
  }
  switch (pf.dwRGBBitCount) {
    case 8:
    case 16:
    case 24:
    case 32:
      break;
    default:
      return DDERR_INVALIDPIXELFORMAT;
  }
  format->bytes = pf.dwRGBBitCount / 8;
  if (overlay && OverlayRefusesDepth(pdev, format->bytes)) return DDERR_INVALIDPIXELFORMAT;
  return DD_OK;
}

// The TileDescriptor word for memory at offset, allocation width in screen
// pixels; FALSE when a field would not hold its value.
BOOL MakeTileWord(const PDEV* pdev, ULONG offset, ULONGLONG width, ULONG* word) {
  const bool is16 = pdev->BitsPerPixel == 16;
  const ULONGLONG columns = is16 ? (width + 63) / 64 : (width + 31) / 32;
  ULONG w = is16 ? 0x80000000 : 0xC0000000;
  if (pdev->ChipId == ChipVariantC) {
    if (columns > 0x3FF || offset >= 0x1000000 || (offset & 31) != 0) return FALSE;
    w |= ULONG(columns) << 20 | offset >> 5;
  } else {
    if (columns > 0x3F || offset >= 0x1000000) return FALSE;
    w |= ULONG(columns) << 24 | offset;
  }
  *word = w;
  return TRUE;
}

HRESULT PlaceTiled(PDEV* pdev, DD_CREATESURFACEDATA* data, DD_SURFACE_LOCAL* local,
                   const SurfaceFormat& format, DDSurfacePrivate* priv) {
  DD_SURFACE_GLOBAL* gbl = local->lpGbl;
  const bool overlay = (local->ddsCaps.dwCaps & DDSCAPS_OVERLAY) != 0;
  if (pdev->HeapFreeBytes <= 0) return DDERR_OUTOFMEMORY;
  // Every allocation is measured in screen pixels, whatever the surface's
  // own depth, so that the memory covers its bytes.
  const ULONGLONG width = (ULONGLONG(gbl->wWidth) + 31) & ~31ull;
  const ULONGLONG height = (ULONGLONG(gbl->wHeight) + 15) & ~15ull;
  const ULONG screenBytes = ULONG(pdev->BytesPerPixel);
  const ULONGLONG w = (width * format.bytes + screenBytes - 1) / screenBytes;
  if (w > 0x7FFFFFFF || height > kMaxAllocHeight) return DDERR_OUTOFMEMORY;
  OffscreenNode* node =
      format.special
          ? OffscreenAlloc(pdev, LONG(w), LONG(height), AllocKind::Pinned, pdev->VideoMemoryBase,
                           kSpecialAlignment, 0)
          : OffscreenAllocAligned(pdev, LONG(w), LONG(height), AllocKind::Pinned,
                                  pdev->VideoMemoryBase);
  if (node == nullptr) return DDERR_OUTOFMEMORY;
  // A window shows TiledStride bytes of each line: a wider surface could
  // not be reached whole through one.
  ULONG tileWord = 0;
  if (node->Stride > ULONG(pdev->TiledStride) ||
      !MakeTileWord(pdev, node->AlignedOffset, w, &tileWord)) {
    OffscreenFree(pdev, node);
    return DDERR_OUTOFMEMORY;
  }
  priv->Node = node;
  priv->TileWord = tileWord;
  gbl->lPitch = LONG(node->Stride);
  data->lpDDSurfaceDesc->lPitch = LONG(node->Stride);
  data->lpDDSurfaceDesc->dwFlags |= DDSD_PITCH;
  gbl->xHint = gbl->yHint = 0;
  if (overlay && !format.special) {
    // Overlays are read by the overlay unit linearly: the client reaches
    // them in the linear part of its view.
    gbl->fpVidMem = node->AlignedOffset - kTiledViewOffset;
    priv->Slot = kNoWindow;
    priv->SlotRegister = 0;
  } else {
    priv->Slot = kLastWindow;
    priv->SlotRegister = WindowRegister(kLastWindow);
    gbl->fpVidMem = kLastWindow * kWindowBytes;
    gbl->lPitch = pdev->TiledStride;
  }
  return DD_OK;
}

// Asks DirectDraw for whole screen lines of its heap.
HRESULT RequestBlock(PDEV* pdev, DD_CREATESURFACEDATA* data, DD_SURFACE_GLOBAL* gbl,
                     ULONG bytes) {
  const ULONGLONG pitch = (ULONGLONG(gbl->wWidth) * bytes + 31) & ~31ull;
  const ULONGLONG stride = ULONG(pdev->ScreenStride);
  const ULONGLONG lines = (pitch * gbl->wHeight + stride - 1) / stride;
  if (pitch > 0x7FFFFFFF || lines > 0xFFFFFFFF) return DDERR_OUTOFMEMORY;
  gbl->fpVidMem = DDHAL_PLEASEALLOC_BLOCKSIZE;
  gbl->dwBlockSizeX = DWORD(stride);
  gbl->dwBlockSizeY = DWORD(lines);
  gbl->lPitch = LONG(pitch);
  data->lpDDSurfaceDesc->lPitch = LONG(pitch);
  data->lpDDSurfaceDesc->dwFlags |= DDSD_PITCH;
  return DD_OK;
}

void FreeSurfaceRecord(PDEV* pdev, DD_SURFACE_LOCAL* local) {
  auto* priv = PrivateOf(local);
  if (priv == nullptr) return;
  ForgetOverlaySurface(pdev, local);
  ReleaseWindowsOfSurface(pdev, priv);
  if (priv->Node != nullptr) OffscreenFree(pdev, priv->Node);
  EngFreeMem(priv);
  local->lpGbl->dwReserved1 = 0;
}

// Places one surface; *placed tells whether the driver holds its memory.
HRESULT CreateOne(PDEV* pdev, DD_CREATESURFACEDATA* data, DD_SURFACE_LOCAL* local, bool* placed) {
  *placed = false;
  auto* priv = static_cast<DDSurfacePrivate*>(
      EngAllocMem(FL_ZERO_MEMORY, sizeof(DDSurfacePrivate), Z9_POOL_TAG));
  if (priv == nullptr) return DDERR_OUTOFMEMORY;
  priv->Slot = kNoWindow;
  priv->Process = local->lpGbl->hCreatorProcess;
  local->lpGbl->dwReserved1 = reinterpret_cast<ULONG_PTR>(priv);
  // The primary surface is the screen that GDI already shows.
  if (local->ddsCaps.dwCaps & DDSCAPS_PRIMARYSURFACE) return DD_OK;

  SurfaceFormat format;
  HRESULT result = ClassifySurface(pdev, local, &format);
  if (result == DD_OK && local->lpGbl->wWidth == 0) result = DDERR_INVALIDPARAMS;
  if (result == DD_OK && local->lpGbl->wHeight == 0) result = DDERR_INVALIDPARAMS;
  if (result == DD_OK) {
    if (pdev->TiledPrimary) {
      result = PlaceTiled(pdev, data, local, format, priv);
      *placed = result == DD_OK;
    } else if (!format.sameAsScreen) {
      result = RequestBlock(pdev, data, local->lpGbl, format.bytes);
    }
  }
  if (result != DD_OK) FreeSurfaceRecord(pdev, local);
  return result;
}

}  // namespace

DWORD APIENTRY CanCreateSurface(PDD_CANCREATESURFACEDATA data) {
  PDEV* pdev = PdevOf(data->lpDD->dhpdev);
  data->ddRVal = DD_OK;
  if (!(data->lpDDSurfaceDesc->ddsCaps.dwCaps & DDSCAPS_OVERLAY)) return DDHAL_DRIVER_NOTHANDLED;
  return JudgeOverlayFormat(pdev, data->lpDDSurfaceDesc, &data->ddRVal);
}

DWORD APIENTRY CreateSurface(PDD_CREATESURFACEDATA data) {
  PDEV* pdev = PdevOf(data->lpDD->dhpdev);
  data->ddRVal = DD_OK;
  const bool startOverlayUnit =
      !(pdev->StateFlags & StateOverlayUnitOn) && (pdev->AttributeFlags & AttrOverlay);
  if (data->lplpSList == nullptr || data->dwSCnt == 0) {
    data->ddRVal = DDERR_INVALIDPARAMS;
    return DDHAL_DRIVER_HANDLED;
  }
  bool placed = false;
  for (DWORD i = 0; i < data->dwSCnt; ++i) {
    DD_SURFACE_LOCAL* local = data->lplpSList[i];
    bool mine = false;
    HRESULT result = local != nullptr && local->lpGbl != nullptr ? CreateOne(pdev, data, local, &mine)
                                                                  : DDERR_INVALIDPARAMS;
    if (result != DD_OK) {
      // All or nothing: the surfaces placed so far are given back.
      for (DWORD k = 0; k < i; ++k) FreeSurfaceRecord(pdev, data->lplpSList[k]);
      data->ddRVal = result;
      return DDHAL_DRIVER_HANDLED;
    }
    placed = placed || mine;
  }
  if (startOverlayUnit) OverlayUnitOn(pdev);
  return placed ? DDHAL_DRIVER_HANDLED : DDHAL_DRIVER_NOTHANDLED;
}

DWORD APIENTRY DestroySurface(PDD_DESTROYSURFACEDATA data) {
  PDEV* pdev = PdevOf(data->lpDD->dhpdev);
  if (data->lpDDSurface != nullptr && data->lpDDSurface->lpGbl != nullptr)
    FreeSurfaceRecord(pdev, data->lpDDSurface);
  return DDHAL_DRIVER_NOTHANDLED;
}
