// DrvCopyBits: plain copies between host bitmaps and video memory; what it
// cannot do goes to DrvBitBlt.
#include "blt/blt.h"
#include "blt/present.h"
#include "core/entry_points.h"
#include "heap/device_bitmap.h"

namespace {

// Passes the copy on as SRCCOPY without mask or brush. Both halves of the ROP4 are 0xCC, since
// DrvBitBlt takes differing halves for a masked transfer.
BOOL ViaBitBlt(SURFOBJ* psoDst, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDst,
               POINTL* pptlSrc) {
  return DrvBitBlt(psoDst, psoSrc, nullptr, pco, pxlo, prclDst, pptlSrc, nullptr, nullptr, nullptr,
                   0xCCCC);
}

// A plain copy between or within allocations in video memory, without
// clipping or translation: the engine copies, as DrvBitBlt would have it.
BOOL CopyInVideoMemory(DeviceSurface* target, SURFOBJ* psoDst, DeviceSurface* source,
                       SURFOBJ* psoSrc, RECTL* prclDst, POINTL* pptlSrc) {
  RECTL trg;
  POINTL src;
  // An empty cut means there is nothing to copy, which is success.
  if (!CutToSurfaces(psoDst, psoSrc, prclDst, pptlSrc, &trg, &src)) return TRUE;
  PDEV* pdev = target->Pdev;
  // The destination goes first: SetDestination zeroes SrcDescriptor, and BitBltRects would then
  // take the host path.
  SetDestination(pdev, target->Node());
  SetSource(pdev, source->Node());
  // Equal bases mean one bitmap, where source and target may overlap and the walk must not
  // overwrite pixels still to be read. Between different bitmaps the direction is ignored, so 0
  // will do.
  const ULONG dir = pdev->SrcBase == pdev->DstBase ? CopyDirection(&trg, &src) : 0;
  // The cut rectangle serves twice: as the single rectangle to draw and as the anchor from which
  // the source offset is worked out.
  return BitBltRects(pdev, dir, 0, &trg, &src, psoSrc, 0xCC, nullptr, 1, &trg);
}

// Uploads a host bitmap of the mode's format into a target in video memory.
BOOL Upload(DeviceSurface* target, SURFOBJ* psoDst, SURFOBJ* dib, RECTL* prclDst,
            POINTL* pptlSrc) {
  RECTL trg;
  POINTL src;
  if (!CutToSurfaces(psoDst, dib, prclDst, pptlSrc, &trg, &src)) return TRUE;
  PDEV* pdev = target->Pdev;
  SetDestination(pdev, target->Node());
  SetHostSource(pdev, dib);
  // No translation is passed, so the caller must have made sure that the bitmap has the mode's
  // format.
  PutBitsSameFormat(pdev, target->Node(), 1, &trg, dib, &src, &trg, nullptr);
  return TRUE;
}

// Reads a rectangle of video memory into a host bitmap with the CPU.
BOOL Download(DeviceSurface* source, SURFOBJ* psoSrc, SURFOBJ* dib, RECTL* prclDst,
              POINTL* pptlSrc) {
  RECTL trg;
  POINTL src;
  if (!CutToSurfaces(dib, psoSrc, prclDst, pptlSrc, &trg, &src)) return TRUE;
  PDEV* pdev = source->Pdev;
  const OffscreenNode* node = source->Node();
  // Bytes per pixel, despite the name.
  const LONG bpp = pdev->BytesPerPixel;
  // Row times stride plus column times pixel size: source point (3, 2) with a stride of 4096 and 4
  // bytes per pixel is 8204 bytes in. The row product is 64-bit so that it cannot overflow a LONG,
  // and it stays signed on the host side, where lDelta is negative for a bottom-up bitmap.
  BYTE* from = node->Address + LONGLONG(src.y) * node->Stride + src.x * bpp;
  BYTE* to = static_cast<BYTE*>(dib->pvScan0) + LONGLONG(trg.top) * dib->lDelta + trg.left * bpp;
  CopyRowsAfterIdle(pdev, &to, dib->lDelta, &from, LONG(node->Stride),
                    ULONG(trg.right - trg.left) * ULONG(bpp), ULONG(trg.bottom - trg.top), FALSE);
  return TRUE;
}

}  // namespace

extern "C" BOOL DrvCopyBits(SURFOBJ* psoDst, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo,
                            RECTL* prclDst, POINTL* pptlSrc) {
  if (!psoDst || !psoSrc || !prclDst || !pptlSrc) return FALSE;
  // The paths below neither clip nor translate, so either need sends the call to DrvBitBlt.
  if (!TrivialXlate(pxlo) || (pco && pco->iDComplexity != DC_TRIVIAL))
    return ViaBitBlt(psoDst, psoSrc, pco, pxlo, prclDst, pptlSrc);
  // A null record stands for a plain host bitmap; otherwise Location tells whether the pixels are
  // in video memory or in the record's DIB.
  DeviceSurface* target = RecordOf(psoDst);
  DeviceSurface* source = RecordOf(psoSrc);
  if (target && source && target->Location == SurfaceLocation::VideoMemory &&
      source->Location == SurfaceLocation::VideoMemory)
    return CopyInVideoMemory(target, psoDst, source, psoSrc, prclDst, pptlSrc);
  SURFOBJ* dst = psoDst;
  if (target) {
    const bool targetInVideo = target->Location == SurfaceLocation::VideoMemory;
    if (!source) {
      // Upload needs a source in the mode's format and a target in video memory.
      if (psoSrc->iBitmapFormat != ULONG(target->Pdev->BitmapFormat) || !targetInVideo)
        return ViaBitBlt(psoDst, psoSrc, pco, pxlo, prclDst, pptlSrc);
      return Upload(target, psoDst, psoSrc, prclDst, pptlSrc);
    }
    if (!targetInVideo) {
      // A target kept in system memory is treated from here on as the host bitmap behind it.
      dst = target->Dib();
    } else if (source->Location == SurfaceLocation::VideoMemory) {
      return ViaBitBlt(psoDst, psoSrc, pco, pxlo, prclDst, pptlSrc);
    } else {
      return Upload(target, psoDst, source->Dib(), prclDst, pptlSrc);
    }
  }
  // The target is a host bitmap.
  PDEV* pdev = source ? source->Pdev : target ? target->Pdev : nullptr;
  // Download moves raw bytes, so a destination in another format has to be converted by way of
  // DrvBitBlt. Without any record there is no mode to compare with, and the engine does the copy.
  if (pdev && dst->iBitmapFormat != ULONG(pdev->BitmapFormat))
    return ViaBitBlt(dst, psoSrc, pco, pxlo, prclDst, pptlSrc);
  if (source && source->Location == SurfaceLocation::VideoMemory)
    return Download(source, psoSrc, dst, prclDst, pptlSrc);
  // Neither side is in video memory now, so the engine gets the DIBs in place of the surfaces that
  // have records.
  return EngCopyBits(dst, source ? source->Dib() : psoSrc, pco, pxlo, prclDst, pptlSrc);
}
