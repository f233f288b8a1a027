// DirectDraw blits on the 2D engine: colour fills, plain copies and
// source-keyed copies between video-memory surfaces of one format at 1:1.
// Anything else (stretches, format conversions, other raster operations,
// effects) is left to DirectDraw's own code.
#include "core/registers.h"
#include "ddraw/dd_surface.h"
#include "engine/cmdbuf.h"

namespace {

// Command header fields.
constexpr ULONG GE_OP_RECT = 0x48000000;
constexpr ULONG GE_XINC = 0x01000000;
constexpr ULONG GE_YINC = 0x02000000;
constexpr ULONG GE_ROP_SRCCOPY = 0xCC0000;
constexpr ULONG GE_COLOR_WORDS = 0x8000;
constexpr ULONG GE_DST_PRIMARY_NEW = 0x0C00;
constexpr ULONG GE_SRC_TRANSPARENT = 0x0200;
constexpr ULONG GE_SRC_SECONDARY_NEW = 0x0140;

constexpr ULONG kDescriptorValid = 0x10000000;
constexpr DWORD kSrcCopy = 0x00CC0020;  // the ROP3 code of SRCCOPY in a DDBLTFX
constexpr DWORD kHandledFlags = DDBLT_COLORFILL | DDBLT_KEYSRCOVERRIDE | DDBLT_ROP | DDBLT_WAIT |
                                DDBLT_ASYNC;
constexpr ULONG kQueueRoom = 0x80C0;
constexpr ULONG kBltWords = 13;

ULONG Point(LONG x, LONG y) { return (ULONG(x) & 0xFFFF) | ULONG(y) << 16; }

// A surface as the engine addresses it; FALSE for one it cannot draw.
struct EngineSurface {
  BitmapWords words;
  LONG width;
  LONG height;
};

BOOL DescribeForEngine(const PDEV* pdev, const DD_SURFACE_LOCAL* surface, EngineSurface* out) {
  const DD_SURFACE_GLOBAL* gbl = surface->lpGbl;
  if (PrivateOf(surface) == nullptr) return FALSE;  // not a surface this driver accepted
  const ULONG depth = gbl->ddpfSurface.dwRGBBitCount;
  const bool tiled = SurfaceTiled(pdev, surface);
  if (depth != 8 && depth != 16 && depth != 32) return FALSE;
  if (tiled && depth == 8) return FALSE;  // no tile format for 8-bit pixels
  const ULONG stride = SurfaceStride(pdev, surface);
  const ULONG bytes = depth / 8;
  // The descriptor holds the pitch in whole groups of 8 pixels and
  // coordinates are 16 bits.
  if (stride == 0 || stride % (8 * bytes) != 0 || stride / bytes > 0xFFF8) return FALSE;
  if (gbl->wWidth > 0xFFFF || gbl->wHeight > 0xFFFF) return FALSE;
  out->words = {SurfaceOffset(surface), SurfaceDescriptorWord(depth, stride, tiled)};
  out->width = LONG(gbl->wWidth);
  out->height = LONG(gbl->wHeight);
  return TRUE;
}

bool RectInside(const RECTL& r, const DD_SURFACE_GLOBAL* gbl) {
  return r.left >= 0 && r.top >= 0 && r.left < r.right && r.top < r.bottom &&
         ULONG(r.right) <= gbl->wWidth && ULONG(r.bottom) <= gbl->wHeight;
}

bool SameFormat(const DDPIXELFORMAT& a, const DDPIXELFORMAT& b) {
  constexpr DWORD kKind = DDPF_RGB | DDPF_FOURCC | DDPF_PALETTEINDEXED8;
  if ((a.dwFlags & kKind) != (b.dwFlags & kKind) || a.dwRGBBitCount != b.dwRGBBitCount) return false;
  if ((a.dwFlags & DDPF_FOURCC) && a.dwFourCC != b.dwFourCC) return false;
  if (a.dwFlags & DDPF_RGB)
    return a.dwRBitMask == b.dwRBitMask && a.dwGBitMask == b.dwGBitMask && a.dwBBitMask == b.dwBBitMask;
  return true;
}

DWORD Finish(PDD_BLTDATA data, HRESULT result) {
  data->ddRVal = result;
  return DDHAL_DRIVER_HANDLED;
}

void EmitColourFill(PDEV* pdev, BitmapWords dst, const RECTL& r, ULONG colour) {
  ULONG* p = ReserveCommand(pdev, 6);
  *p++ = GE_OP_RECT | GE_XINC | GE_YINC | GE_ROP_SRCCOPY | GE_COLOR_WORDS | GE_DST_PRIMARY_NEW;
  *p++ = dst.Base;
  *p++ = dst.Descriptor;
  *p++ = colour;
  *p++ = Point(r.left, r.top);
  *p++ = Point(r.right - r.left, r.bottom - r.top);
  CommitCommand(pdev, p);
  KickCommandBuffer(pdev);
  KickCommandBuffer(pdev);
}

}  // namespace

ULONG SurfaceDescriptorWord(ULONG depth, ULONG strideBytes, bool tiled) {
  const ULONG pitch = (strideBytes >> (depth / 16)) & 0xFFF8;
  const ULONG tiling = tiled ? (depth == 16 ? 0x02000000 : 0x03000000) : 0;
  return kDescriptorValid | tiling | depth << 16 | pitch;
}

void EmitSurfaceCopy(PDEV* pdev, BitmapWords src, BitmapWords dst, POINTL srcPt, RECTL dstRect,
                     bool sameMemory, const ULONG* key) {
  const ULONG w = ULONG(dstRect.right - dstRect.left);
  const ULONG h = ULONG(dstRect.bottom - dstRect.top);
  const ULONG sx = ULONG(srcPt.x), sy = ULONG(srcPt.y);
  const ULONG dx = ULONG(dstRect.left), dy = ULONG(dstRect.top);
  ULONG header = GE_OP_RECT | GE_XINC | GE_YINC;
  POINTL s = srcPt, d = {dstRect.left, dstRect.top};
  const bool overlap = sx + w > dx && sy + h > dy && dx + w > sx && dy + h > sy;
  if (sameMemory && overlap && (dy > sy || (dy == sy && dx > sx))) {
    // Walk right to left and bottom to top from the last pixels, so that
    // every source pixel is read before the copy overwrites it.
    header = GE_OP_RECT;
    s = {LONG(sx + w - 1), LONG(sy + h - 1)};
    d = {dstRect.right - 1, dstRect.bottom - 1};
  }
  header |= GE_ROP_SRCCOPY | GE_DST_PRIMARY_NEW | GE_SRC_SECONDARY_NEW;
  if (key != nullptr) header |= GE_COLOR_WORDS | GE_SRC_TRANSPARENT;
  ULONG* p = ReserveCommand(pdev, key != nullptr ? 9 : 8);
  *p++ = header;
  *p++ = src.Base;
  *p++ = src.Descriptor;
  *p++ = dst.Base;
  *p++ = dst.Descriptor;
  if (key != nullptr) *p++ = *key;
  *p++ = Point(s.x, s.y);
  *p++ = Point(d.x, d.y);
  *p++ = Point(LONG(w), LONG(h));
  CommitCommand(pdev, p);
  KickCommandBuffer(pdev);
  KickCommandBuffer(pdev);
}

DWORD APIENTRY Blt(PDD_BLTDATA data) {
  PDEV* pdev = PdevOf(data->lpDD->dhpdev);
  DD_SURFACE_LOCAL* dst = data->lpDDDestSurface;
  if (dst == nullptr || dst->lpGbl == nullptr) return Finish(data, DDERR_INVALIDPARAMS);
  // Nothing is drawn into memory that a pending flip still shows.
  HRESULT busy = FlipBusy(pdev, SurfaceOffset(dst));
  if (busy != DD_OK) return Finish(data, busy);
  if (!RectInside(data->rDest, dst->lpGbl)) return Finish(data, DDERR_INVALIDRECT);

  const DWORD flags = data->dwFlags;
  if (flags & ~kHandledFlags) return DDHAL_DRIVER_NOTHANDLED;
  if ((flags & DDBLT_ROP) && !(flags & DDBLT_COLORFILL) && data->bltFX.dwROP != kSrcCopy)
    return DDHAL_DRIVER_NOTHANDLED;
  EngineSurface target;
  if (!DescribeForEngine(pdev, dst, &target)) return DDHAL_DRIVER_NOTHANDLED;

  if (flags & DDBLT_COLORFILL) {
    EmitColourFill(pdev, target.words, data->rDest, data->bltFX.dwFillColor);
    return Finish(data, DD_OK);
  }

  DD_SURFACE_LOCAL* src = data->lpDDSrcSurface;
  if (src == nullptr || src->lpGbl == nullptr) return DDHAL_DRIVER_NOTHANDLED;
  if (!RectInside(data->rSrc, src->lpGbl)) return Finish(data, DDERR_INVALIDRECT);
  const RECTL& rd = data->rDest;
  const RECTL& rs = data->rSrc;
  if (rd.right - rd.left != rs.right - rs.left || rd.bottom - rd.top != rs.bottom - rs.top ||
      !SameFormat(src->lpGbl->ddpfSurface, dst->lpGbl->ddpfSurface))
    return DDHAL_DRIVER_NOTHANDLED;
  EngineSurface source;
  if (!DescribeForEngine(pdev, src, &source)) return DDHAL_DRIVER_NOTHANDLED;

  const ULONG* key =
      (flags & DDBLT_KEYSRCOVERRIDE) ? &data->bltFX.ddckSrcColorkey.dwColorSpaceLowValue : nullptr;
  const bool sameMemory = source.words.Base == target.words.Base;
  EmitSurfaceCopy(pdev, source.words, target.words, POINTL{rs.left, rs.top}, rd, sameMemory, key);
  return Finish(data, DD_OK);
}

DWORD APIENTRY GetBltStatus(PDD_GETBLTSTATUSDATA data) {
  PDEV* pdev = PdevOf(data->lpDD->dhpdev);
  if (data->dwFlags == DDGBS_CANBLT) {
    data->ddRVal = FlipBusy(pdev, SurfaceOffset(data->lpDDSurface));
    const ULONG pending = ReadReg(pdev, RegEngineStatus) & kStatusPendingMask;
    if (data->ddRVal == DD_OK && LONG(kQueueRoom) - LONG(pending) < LONG(kBltWords))
      data->ddRVal = DDERR_WASSTILLDRAWING;
  } else {
    data->ddRVal = EngineIdle(pdev) ? DD_OK : DDERR_WASSTILLDRAWING;
  }
  return DDHAL_DRIVER_HANDLED;
}
