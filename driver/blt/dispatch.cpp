// DrvBitBlt: classifies a block transfer and sends it to a worker, or hands
// the whole call to the engine.
#include "blt/blt.h"
#include "blt/present.h"
#include "core/entry_points.h"
#include "engine/cmdbuf.h"
#include "heap/device_bitmap.h"

namespace {

// A ROP3 is a truth table indexed by pattern (4), source (2) and destination (1). Entries two
// apart differ only in the source, so any difference under 0x33 means that the source matters:
// 0xCC leaves 0x33, 0xF0 leaves 0.
constexpr bool Rop3UsesSource(ULONG rop3) { return ((rop3 >> 2) ^ rop3) & 0x33; }
// The same test for entries four apart, which differ only in the pattern: 0xF0 leaves 0x0F, 0xCC
// leaves 0.
constexpr bool Rop3UsesPattern(ULONG rop3) { return ((rop3 >> 4) ^ rop3) & 0x0F; }

// Swaps a surface whose record is in system memory for its DIB; host bitmaps and surfaces in video
// memory come back unchanged.
SURFOBJ* DibOf(SURFOBJ* pso) {
  DeviceSurface* record = RecordOf(pso);
  return record && record->Location == SurfaceLocation::SystemMemory ? record->Dib() : pso;
}

// --- Workers over the clip -----------------------------------------------

BOOL FillWorker(BltCall& c, RECTL* rects, ULONG count) {
  // DrvBitBlt sets Brush for a pattern and leaves it null for a solid colour, which is then in
  // Color.
  return FillRects(c.Pdev, c.Brush, rects, count, c.Rop3, c.Color);
}

// Serves video-memory and host sources alike: BitBltRects chooses by SrcDescriptor. The whole
// target goes along with the clipped rectangles, because SrcPoint belongs to its top left corner
// and not to theirs.
BOOL CopyWorker(BltCall& c, RECTL* rects, ULONG count) {
  return BitBltRects(c.Pdev, c.DirFlags, c.SrcKind, rects, &c.SrcPoint, c.Src, c.Rop3, c.Xlate,
                     count, &c.Trg);
}

BOOL SameFormatWorker(BltCall& c, RECTL* rects, ULONG count) {
  PutBitsSameFormat(c.Pdev, c.Target, count, rects, c.Src, &c.SrcPoint, &c.Trg, c.Xlate);
  return TRUE;
}

BOOL Put4Worker(BltCall& c, RECTL* rects, ULONG count) {
  return PutBits4bpp(c.Pdev, &c.Trg, &c.SrcPoint, c.Src, c.Xlate, count, rects, c.Target,
                     c.Rop3);
}

BOOL Put8Worker(BltCall& c, RECTL* rects, ULONG count) {
  return PutBits8bpp(c.Pdev, &c.Trg, &c.SrcPoint, c.Src, c.Xlate, count, rects, c.Target,
                     c.Rop3);
}

BOOL Put24Worker(BltCall& c, RECTL* rects, ULONG count) {
  return PutBits24bpp(c.Pdev, &c.Trg, &c.SrcPoint, c.Src, c.Xlate, count, rects, c.Target,
                      c.Rop3);
}

// Destination-only ROPs: no colour, source or pattern.
BOOL DestOnlyWorker(BltCall& c, RECTL* rects, ULONG count) {
  CommandSetup setup;
  SetupStart(&setup, GE_OP_RECT_FORWARD | GeRop(c.Rop3));
  SetupCurrentDestination(&setup, c.Pdev);
  // Header, point and size make 3 words; a target other than the screen adds its base and
  // descriptor.
  const ULONG reserve = c.Pdev->DstBase ? 5 : 3;
  for (ULONG i = 0; i < count; ++i) {
    const RECTL& r = rects[i];
    ULONG* p = BeginCommand(c.Pdev, setup, reserve);
    *p++ = GePoint(r.left, r.top);
    *p++ = GeSize(r.right - r.left, r.bottom - r.top);
    EndCommand(c.Pdev, p);
  }
  return TRUE;
}

// One command: the colour word is the solid source of a SRCCOPY.
BOOL SolidFill(DeviceSurface* target, SIZEL size, RECTL r, ULONG color) {
  // Cuts its own copy of the rectangle, so the caller's stays as it was. The test below also
  // catches a rectangle wholly outside, whose edges end up crossed.
  if (r.left < 0) r.left = 0;
  if (r.top < 0) r.top = 0;
  if (r.right > size.cx) r.right = size.cx;
  if (r.bottom > size.cy) r.bottom = size.cy;
  if (r.left >= r.right || r.top >= r.bottom) return TRUE;
  PDEV* pdev = target->Pdev;
  const OffscreenNode* node = target->Node();
  const ULONG base = BaseWord(node);
  // Room for the longer form: header, base, descriptor, colour, point and size. The screen, at
  // base 0, needs only 4, and EndCommand commits just what was written.
  ULONG* p = ReserveCommand(pdev, 6);
  if (base) {
    *p++ = GE_OP_RECT_FORWARD | GeRop(0xCC) | GE_COLOR_WORDS | GE_DST_PRIMARY_NEW;
    *p++ = base;
    *p++ = node->Descriptor;
  } else {
    *p++ = GE_OP_RECT_FORWARD | GeRop(0xCC) | GE_COLOR_WORDS;
  }
  *p++ = color;
  *p++ = GePoint(r.left, r.top);
  *p++ = GeSize(r.right - r.left, r.bottom - r.top);
  EndCommand(pdev, p);
  // Must follow EndCommand, which is what hands the fill to the engine.
  if (pdev->ChipId == ChipVariantC && (pdev->AttributeFlags & AttrWaitAfterDraw))
    WaitForEngineIdle(pdev);
  return TRUE;
}

// Tells whether a colour table can be had: directly from pulXlate when XO_TABLE is set, otherwise
// by asking for the vector. A trivial translation has none to apply.
bool HasVector(XLATEOBJ* pxlo) {
  if (TrivialXlate(pxlo)) return false;
  return (pxlo->flXlate & XO_TABLE) ? pxlo->pulXlate != nullptr : XLATEOBJ_piVector(pxlo) != nullptr;
}

}  // namespace

// Weeds out calls that need no drawing or that only the engine can do, cuts the rectangle to the
// surfaces, then picks a worker by ROP class, source location and format and runs it over the
// clip. From the cut onwards the fallbacks receive the cut rectangle and source point, so the
// engine repeats the same transfer.
extern "C" BOOL DrvBitBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco,
                          XLATEOBJ* pxlo, RECTL* prclTrg, POINTL* pptlSrc, POINTL* pptlMask,
                          BRUSHOBJ* pbo, POINTL* pptlBrush, ROP4 rop4) {
  // Solid PATCOPY without clipping, the commonest call, comes first.
  if (rop4 == 0xF0F0 && pbo && pbo->iSolidColor != 0xFFFFFFFF && prclTrg &&
      (!pco || pco->iDComplexity == DC_TRIVIAL)) {
    // A target that is not in video memory drops through to the general path.
    DeviceSurface* target = RecordOf(psoTrg);
    if (target && target->Location == SurfaceLocation::VideoMemory)
      return SolidFill(target, psoTrg->sizlBitmap, *prclTrg, pbo->iSolidColor);
  }
  const ULONG rop3 = rop4 & 0xFF;
  // A ROP4 whose halves differ is a masked transfer.
  if (((rop4 >> 8) & 0xFF) != rop3 || !psoTrg || !prclTrg)
    return FallBack(Fallback::A, psoTrg, psoSrc, psoMask, pco, pxlo, prclTrg, pptlSrc, pptlMask,
                    pbo, pptlBrush, rop4);
  // 0xAA yields the destination itself, so nothing changes.
  if (rop3 == 0xAA) return TRUE;
  const bool usesSource = Rop3UsesSource(rop3);
  // The pattern cases further down read pbo without a test of their own, so a ROP that uses a
  // pattern has to be stopped here when there is no brush.
  if ((usesSource && (!psoSrc || !pptlSrc)) || (Rop3UsesPattern(rop3) && !pbo))
    return FallBack(Fallback::A, psoTrg, psoSrc, psoMask, pco, pxlo, prclTrg, pptlSrc, pptlMask,
                    pbo, pptlBrush, rop4);

  BltCall call;
  if (!CutToSurfaces(psoTrg, usesSource ? psoSrc : nullptr, prclTrg, pptlSrc, &call.Trg,
                     &call.SrcPoint))
    return TRUE;
  RECTL* trg = &call.Trg;
  // SrcPoint is filled in only when a source took part in the cut; otherwise the caller's pointer
  // is passed on, null or not.
  POINTL* src = usesSource ? &call.SrcPoint : pptlSrc;
  call.Complexity = pco ? ULONG(pco->iDComplexity) : ULONG(DC_TRIVIAL);
  // A missing clip or any other code becomes DC_TRIVIAL, for which DrawnBounds and RunOverClip
  // never touch pco.
  if (call.Complexity != DC_RECT && call.Complexity != DC_COMPLEX) call.Complexity = DC_TRIVIAL;
  const bool trivialXlate = TrivialXlate(pxlo);
  DeviceSurface* target = RecordOf(psoTrg);
  DeviceSurface* source = usesSource ? RecordOf(psoSrc) : nullptr;
  const bool targetInVideo = target && target->Location == SurfaceLocation::VideoMemory;

  const ULONG cls = RopClassTable[rop3];
  if (cls == RopNone)
    return FallBack(Fallback::A, psoTrg, psoSrc, psoMask, pco, pxlo, trg, src, pptlMask, pbo,
                    pptlBrush, rop4);
  if (!target) {
    if (source && source->Location == SurfaceLocation::VideoMemory)
      return FallBack(Fallback::C, psoTrg, psoSrc, psoMask, pco, pxlo, trg, src, pptlMask, pbo,
                      pptlBrush, rop4);
    return FallBack(Fallback::A, psoTrg, DibOf(psoSrc), psoMask, pco, pxlo, trg, src, pptlMask,
                    pbo, pptlBrush, rop4);
  }
  // The target's pixels are in system memory, so the engine draws straight into its DIB.
  if (!targetInVideo)
    return FallBack(Fallback::A, target->Dib(), DibOf(psoSrc), psoMask, pco, pxlo, trg, src,
                    pptlMask, pbo, pptlBrush, rop4);

  PDEV* pdev = target->Pdev;
  const OffscreenNode* node = target->Node();
  // Comes before any source is set, since it clears SrcDescriptor.
  SetDestination(pdev, node);
  call.Pdev = pdev;
  call.Src = usesSource ? psoSrc : nullptr;
  call.Xlate = pxlo;
  call.Brush = nullptr;
  call.Target = node;
  call.Rop3 = rop3;
  call.Color = pbo ? pbo->iSolidColor : 0xFFFFFFFF;
  call.DirFlags = 0;
  call.SrcKind = 0;
  RECTL bounds;
  // The area that can be drawn at all. The Accepts tests get it so that a worker is ruled out
  // before the first clip batch and not halfway through.
  if (!DrawnBounds(call, pco, &bounds)) return TRUE;
  const bool hostSource = usesSource && !source;

  // 8-bpp host bitmaps are translated to the 32-bit mode on the way.
  if (cls == RopSourceDest && hostSource && psoSrc->iBitmapFormat == BMF_8BPP &&
      PutBits8bppAccepts(pdev, bounds) && HasVector(pxlo)) {
    if (RunOverClip(call, pco, CD_ANY, Put8Worker)) return TRUE;
    return FallBack(Fallback::B, psoTrg, psoSrc, psoMask, pco, pxlo, trg, src, pptlMask, pbo,
                    pptlBrush, rop4);
  }

  switch (cls) {
    case RopPatternWhereSource0:
    case RopPatternWhereSource1: {
      // The mono fills take one solid colour and an unclipped 1-bpp host bitmap. The tests run in
      // that order, so psoSrc is read only once it is known to be a host source.
      const bool ok = pbo->iSolidColor != 0xFFFFFFFF && call.Complexity == DC_TRIVIAL &&
                      hostSource && psoSrc->iBitmapFormat == BMF_1BPP &&
                      (cls == RopPatternWhereSource0
                           ? MonoMaskFillB8(psoSrc, pxlo, trg, src, pbo, pdev, FALSE)
                           : MonoMaskFillE2(psoTrg, psoSrc, pco, pxlo, trg, src, pbo, pdev));
      if (ok) return TRUE;
      return FallBack(Fallback::A, psoTrg, psoSrc, psoMask, pco, pxlo, trg, src, pptlMask, pbo,
                      pptlBrush, rop4);
    }
    case RopPatternDest: {
      // 0xFFFFFFFF marks a brush without a solid colour, which needs its realised pattern.
      if (call.Color == 0xFFFFFFFF) {
        auto* brush = static_cast<RealizedBrush*>(pbo->pvRbrush);
        // Realised on first use; a brush that cannot be realised goes to the engine.
        if (!brush) brush = static_cast<RealizedBrush*>(BRUSHOBJ_pvGetRbrush(pbo));
        if (!brush)
          return FallBack(Fallback::B, psoTrg, psoSrc, psoMask, pco, pxlo, trg, src, pptlMask,
                          pbo, pptlBrush, rop4);
        const POINTL origin = pptlBrush ? *pptlBrush : POINTL{0, 0};
        // The pattern is aligned again only when the brush origin has moved since the last
        // alignment; no origin counts as (0, 0).
        if (brush->OriginX != origin.x || brush->OriginY != origin.y)
          AlignBrush(pdev, brush, origin);
        call.Brush = brush;
        // The realisation may have drawn through the engine: the target
        // is set again.
        SetDestination(pdev, node);
      }
      RunOverClip(call, pco, CD_ANY, FillWorker);
      return TRUE;
    }
    case RopDestOnly: {
      RunOverClip(call, pco, CD_ANY, DestOnlyWorker);
      // A line one pixel wide or high waits for the engine.
      if (call.Complexity == DC_TRIVIAL &&
          (trg->right - trg->left == 1 || trg->bottom - trg->top == 1))
        WaitForEngineIdle(pdev);
      return TRUE;
    }
    default:
      break;
  }

  // Source and destination.
  if (hostSource) {
    // Leaves SrcDescriptor 0, which makes CopyWorker end up in HostBitBltRects.
    SetHostSource(pdev, psoSrc);
    const ULONG format = psoSrc->iBitmapFormat;
    RectsWorker worker = nullptr;
    // In the mode's own format a plain copy needs no ROP and goes to PutBitsSameFormat; other ROPs
    // go through the engine as source kind 2.
    if (format == pdev->BitmapFormat && trivialXlate) {
      if (rop3 == 0xCC) {
        RunOverClip(call, pco, CD_ANY, SameFormatWorker);
        return TRUE;
      }
      call.SrcKind = 2;
      if (HostKindAccepts(pdev, 2, bounds, *trg, *src)) worker = CopyWorker;
    } else if (format == BMF_1BPP) {
      call.SrcKind = 1;
      if (HostKindAccepts(pdev, 1, bounds, *trg, *src)) worker = CopyWorker;
    } else if (format == BMF_4BPP) {
      if (PutBits4bppAccepts(pdev, bounds, *trg, *src)) worker = Put4Worker;
    } else if (format == BMF_24BPP) {
      if (PutBits24bppAccepts(pdev, bounds, *trg, *src)) worker = Put24Worker;
    }
    // The worker is still null when the format has no path or its Accepts test refused; the engine
    // then draws the whole call.
    if (worker && RunOverClip(call, pco, CD_ANY, worker)) return TRUE;
    return FallBack(Fallback::B, psoTrg, psoSrc, psoMask, pco, pxlo, trg, src, pptlMask, pbo,
                    pptlBrush, rop4);
  }
  if (source->Location == SurfaceLocation::SystemMemory) {
    // Brought back into video memory to be copied by the engine.
    if (!trivialXlate || !MoveBitmapToOffscreen(source->Pdev, source))
      return FallBack(Fallback::B, psoTrg, psoSrc, psoMask, pco, pxlo, trg, src, pptlMask, pbo,
                      pptlBrush, rop4);
    // Set again so that the copy does not depend on what the move left as current destination.
    SetDestination(pdev, node);
  }
  // Has to follow the last SetDestination, or the source would be cleared again.
  SetSource(pdev, source->Node());
  ULONG direction = CD_ANY;
  // Within one bitmap the walk inside each rectangle must respect the overlap.
  if (pdev->SrcBase == pdev->DstBase) call.DirFlags = CopyDirection(trg, src);
  // With several clip rectangles their order matters too, since one may cover another's source.
  // When the source lies above the target (y 0 to top 10), CopyClipOrder picks an upward order, so
  // lower rectangles are copied before those above them overwrite anything.
  if (call.Complexity == DC_COMPLEX) direction = CopyClipOrder(trg, src);
  if (RunOverClip(call, pco, direction, CopyWorker)) return TRUE;
  return FallBack(Fallback::C, psoTrg, psoSrc, psoMask, pco, pxlo, trg, src, pptlMask, pbo,
                  pptlBrush, rop4);
}
