// Block transfers: the dispatcher's view of a call, the workers it runs over
// the clip, and the brush record the pattern fills consume.
#pragma once

#include "blt/commands.h"

// A brush in the driver's own form, allocated through BRUSHOBJ_pvAllocRbrush
// (the engine owns it). The pattern area holds the realised pattern; the
// aligned area, PatternBytes long, the pattern as seen from pixel (0, 0).
struct RealizedBrush {
  ULONG Flags;       // RealizedMono: 1 bit per pixel with two colours
  ULONG Reserved0;
  ULONG Foreground;  // monochrome: colour of the 1 bits
  ULONG Background;  // monochrome: colour of the 0 bits
  LONG OriginX;      // origin of the last alignment; kNoOrigin after realisation
  LONG OriginY;
  ULONG Reserved1;
  BYTE* Aligned;
  // Then the pattern, 64 x BytesPerPixel bytes, and the aligned area.
};
static_assert(sizeof(RealizedBrush) == 32);

constexpr ULONG RealizedMono = 0x1;
constexpr LONG kNoOrigin = LONG(0x80000000);

// Bytes to ask for: the record, the pattern and the aligned area.
inline ULONG RealizedBrushBytes(const PDEV* pdev) {
  return 64 * ULONG(pdev->BytesPerPixel) + ULONG(pdev->PatternBytes) + 36;
}
inline BYTE* PatternOf(RealizedBrush* brush) { return reinterpret_cast<BYTE*>(brush + 1); }
inline BYTE* AlignedArea(RealizedBrush* brush, const PDEV* pdev) {
  return PatternOf(brush) + 64 * pdev->BytesPerPixel;
}

void AlignBrush(PDEV* pdev, RealizedBrush* brush, POINTL origin);

// Rectangles.
BOOL IntersectRect(const RECTL* a, const RECTL* b, RECTL* out);
ULONG ClipRectsToTarget(const RECTL* target, RECTL* rects, ULONG count);

// The part of the target rectangle on the target surface and, with a
// source, whose source pixels lie on the source surface (the engine draws
// nothing else, and nothing outside a surface may be read or written); the
// source point moves with the corner. FALSE when nothing is left.
BOOL CutToSurfacesSlow(SURFOBJ* psoTrg, SURFOBJ* psoSrc, const RECTL* prclTrg,
                       const POINTL* pptlSrc, RECTL* trg, POINTL* src);
inline BOOL CutToSurfaces(SURFOBJ* psoTrg, SURFOBJ* psoSrc, const RECTL* prclTrg,
                          const POINTL* pptlSrc, RECTL* trg, POINTL* src) {
  // Most calls lie inside both surfaces already: a few compares tell.
  const RECTL& r = *prclTrg;
  if (r.left >= 0 && r.top >= 0 && r.left < r.right && r.top < r.bottom &&
      r.right <= psoTrg->sizlBitmap.cx && r.bottom <= psoTrg->sizlBitmap.cy &&
      (!psoSrc || (pptlSrc->x >= 0 && pptlSrc->y >= 0 &&
                   pptlSrc->x <= psoSrc->sizlBitmap.cx - (r.right - r.left) &&
                   pptlSrc->y <= psoSrc->sizlBitmap.cy - (r.bottom - r.top)))) {
    *trg = r;
    if (psoSrc) *src = *pptlSrc;
    return TRUE;
  }
  return CutToSurfacesSlow(psoTrg, psoSrc, prclTrg, pptlSrc, trg, src);
}

// One block transfer as the workers see it: the target rectangle (already
// cut to the surfaces it touches), its source point, and the call's operands.
struct BltCall {
  PDEV* Pdev;
  SURFOBJ* Src;     // the source surface as given (host bitmaps are read from it)
  XLATEOBJ* Xlate;
  RECTL Trg;
  POINTL SrcPoint;  // source pixel under Trg's top-left corner
  const OffscreenNode* Target;  // the target's allocation
  RealizedBrush* Brush;
  ULONG Rop3;
  ULONG Color;      // solid colour, or 0xFFFFFFFF for a pattern brush
  ULONG DirFlags;   // direction bits of a copy within one bitmap
  ULONG SrcKind;    // 0 video memory, 1 monochrome host bitmap, 2 the mode's format
  ULONG Complexity; // DC_TRIVIAL, DC_RECT or DC_COMPLEX
};

// Draws count rectangles, already clipped to Trg; FALSE when it cannot draw.
using RectsWorker = BOOL (*)(BltCall& call, RECTL* rects, ULONG count);

// The rectangle the workers will ever see: Trg cut to the clip's bounds.
// False when nothing of the call is visible.
BOOL DrawnBounds(const BltCall& call, CLIPOBJ* pco, RECTL* bounds);
// Runs a worker over the clip, in batches of 50 rectangles for a complex
// clip enumerated in direction. FALSE when the worker refused.
BOOL RunOverClip(BltCall& call, CLIPOBJ* pco, ULONG direction, RectsWorker worker);

// Fills (rectangles in the target's coordinates, current destination set).
BOOL FillRects(PDEV* pdev, RealizedBrush* brush, const RECTL* rects, ULONG count, ULONG rop3,
               ULONG color);
BOOL MonoMaskFillB8(SURFOBJ* psoSrc, XLATEOBJ* pxlo, const RECTL* prclTrg, const POINTL* pptlSrc,
                    BRUSHOBJ* pbo, PDEV* pdev, BOOL secondPassOnly);
BOOL MonoMaskFillE2(SURFOBJ* psoTrg, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo,
                    const RECTL* prclTrg, const POINTL* pptlSrc, BRUSHOBJ* pbo, PDEV* pdev);

// Copies and uploads: from video memory when SrcDescriptor is set, else
// from the host bitmap psoSrc of srcKind 1 or 2.
BOOL BitBltRects(PDEV* pdev, ULONG dirFlags, ULONG srcKind, const RECTL* rects,
                 const POINTL* pptlSrc, SURFOBJ* psoSrc, ULONG rop3, XLATEOBJ* pxlo, ULONG count,
                 const RECTL* prclTrg);
// The host forms of BitBltRects.
BOOL HostBitBltRects(PDEV* pdev, ULONG srcKind, const RECTL* rects, const POINTL* pptlSrc,
                     SURFOBJ* psoSrc, ULONG rop3, XLATEOBJ* pxlo, ULONG count,
                     const RECTL* prclTrg);
// Direction bits for a copy within one bitmap, and the clip order of a
// complex clip, so that nothing is read after it was overwritten.
inline ULONG CopyDirection(const RECTL* prclTrg, const POINTL* pptlSrc) {
  const LONG w = prclTrg->right - prclTrg->left, h = prclTrg->bottom - prclTrg->top;
  const LONG sx = pptlSrc->x, sy = pptlSrc->y, dx = prclTrg->left, dy = prclTrg->top;
  // Rectangles that only touch count as overlapping.
  if (sx > dx + w || sx + w < dx || sy > dy + h || sy + h < dy) return GE_OP_RECT_FORWARD;
  ULONG dir = GE_OP_RECT;
  if (sx >= dx) dir |= GE_XINC;
  if (sy >= dy) dir |= GE_YINC;
  return dir;
}
ULONG CopyClipOrder(const RECTL* prclTrg, const POINTL* pptlSrc);

void PutBitsSameFormat(PDEV* pdev, const OffscreenNode* allocation, ULONG count,
                       const RECTL* rects, SURFOBJ* psoSrc, const POINTL* pptlSrc,
                       const RECTL* prclTrg, XLATEOBJ* pxlo);
BOOL PutBits4bpp(PDEV* pdev, const RECTL* prclTrg, const POINTL* pptlSrc, SURFOBJ* psoSrc,
                 XLATEOBJ* pxlo, ULONG count, const RECTL* rects,
                 const OffscreenNode* allocation, ULONG rop3);
BOOL PutBits8bpp(PDEV* pdev, const RECTL* prclTrg, const POINTL* pptlSrc, SURFOBJ* psoSrc,
                 XLATEOBJ* pxlo, ULONG count, const RECTL* rects,
                 const OffscreenNode* allocation, ULONG rop3);
BOOL PutBits24bpp(PDEV* pdev, const RECTL* prclTrg, const POINTL* pptlSrc, SURFOBJ* psoSrc,
                  XLATEOBJ* pxlo, ULONG count, const RECTL* rects,
                  const OffscreenNode* allocation, ULONG rop3);

// Whether a host-source worker accepts every rectangle inside bounds (the
// target rectangle cut to the clip's bounds): the refusals of the host
// forms depend on the left and right edges only, and the leftmost and
// rightmost edges decide, so checking them once means that a worker never
// refuses after it has drawn part of a call.
BOOL HostKindAccepts(const PDEV* pdev, ULONG srcKind, const RECTL& bounds, const RECTL& trg,
                     const POINTL& srcPoint);
BOOL PutBits4bppAccepts(const PDEV* pdev, const RECTL& bounds, const RECTL& trg,
                        const POINTL& srcPoint);
BOOL PutBits8bppAccepts(const PDEV* pdev, const RECTL& bounds);
BOOL PutBits24bppAccepts(const PDEV* pdev, const RECTL& bounds, const RECTL& trg,
                         const POINTL& srcPoint);

// Copies count bytes of row y of a host bitmap from byte start; bytes
// outside the row's pixels read as 0, so that no read leaves the bitmap.
void ReadHostBytes(const SURFOBJ* pso, LONG y, LONG start, ULONG count, BYTE* out);
// True when the translation changes nothing.
inline bool TrivialXlate(const XLATEOBJ* pxlo) {
  return pxlo == nullptr || (pxlo->flXlate & XO_TRIVIAL) != 0;
}

// The engine's software routine with the driver's surfaces presented as
// bitmaps: A as given, B the video-memory target through MemorySurface, C
// the video-memory source through MemorySurface (and a video-memory target
// through MemorySurface2, or the same scratch surface when both are one
// allocation).
enum class Fallback { A, B, C };
BOOL FallBack(Fallback kind, SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco,
              XLATEOBJ* pxlo, RECTL* prclTrg, POINTL* pptlSrc, POINTL* pptlMask, BRUSHOBJ* pbo,
              POINTL* pptlBrush, ROP4 rop4);

// ROP3 classes.
enum RopClass : BYTE {
  RopNone = 0,
  RopDestOnly = 1,
  RopPatternDest = 2,
  RopSourceDest = 3,
  RopPatternWhereSource0 = 4,  // 0xB8
  RopPatternWhereSource1 = 5,  // 0xE2
};
extern const BYTE RopClassTable[256];
