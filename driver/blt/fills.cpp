// Solid, monochrome-pattern and colour-pattern fills, and the two ROPs that
// combine a monochrome source with a solid brush.
#include <string.h>

#include "blt/blt.h"
#include "engine/cmdbuf.h"
#include "heap/heap.h"

namespace {

inline LONG Width(const RECTL& r) { return r.right - r.left; }
inline LONG Height(const RECTL& r) { return r.bottom - r.top; }
inline ULONG DstWords(const PDEV* pdev) { return pdev->DstBase ? 2 : 0; }

void FillSolid(PDEV* pdev, const RECTL* rects, ULONG count, ULONG rop3, ULONG color) {
  // The colour word acts as the solid source: PATCOPY travels as SRCCOPY.
  if (rop3 == 0xF0) rop3 = 0xCC;
  CommandSetup setup;
  SetupStart(&setup, GE_OP_RECT_FORWARD | GeRop(rop3));
  SetupCurrentDestination(&setup, pdev);
  SetupColor(&setup, color);
  const ULONG reserve = 4 + DstWords(pdev);
  for (ULONG i = 0; i < count; ++i) {
    const RECTL& r = rects[i];
    if (Width(r) <= 0 || Height(r) <= 0) continue;
    ULONG* p = BeginCommand(pdev, setup, reserve);
    *p++ = GePoint(r.left, r.top);
    *p++ = GeSize(Width(r), Height(r));
    EndCommand(pdev, p);
  }
}

void FillMono(PDEV* pdev, RealizedBrush* brush, const RECTL* rects, ULONG count, ULONG rop3) {
  CommandSetup setup;
  SetupStart(&setup, GE_OP_RECT_FORWARD | GeRop(rop3) | GE_PAT_MONO8X8);
  SetupCurrentDestination(&setup, pdev);
  SetupColors(&setup, brush->Foreground, brush->Background);
  ULONG pattern[2];
  memcpy(pattern, brush->Aligned, 8);
  const ULONG reserve = 7 + DstWords(pdev);
  for (ULONG i = 0; i < count; ++i) {
    const RECTL& r = rects[i];
    if (Width(r) <= 0 || Height(r) <= 0) continue;
    ULONG* p = BeginCommand(pdev, setup, reserve);
    *p++ = GePoint(r.left, r.top);
    *p++ = GeSize(Width(r), Height(r));
    *p++ = pattern[0];
    *p++ = pattern[1];
    EndCommand(pdev, p);
  }
}

// The engine reads a colour pattern through the secondary descriptor: one
// upload of the aligned pattern into the scratch area names it.
void LoadColorPattern(PDEV* pdev, RealizedBrush* brush) {
  const ULONG words = ULONG(pdev->PatternBytes) / 4;
  CommandSetup setup;
  SetupStart(&setup, GE_OP_RECT_FORWARD | GeRop(0xCC) | GE_SRC_HOST_COLOR);
  SetupDestination(&setup, GE_DST_SECONDARY_NEW, pdev->ScratchOffset, pdev->ScratchDescriptor);
  ULONG* p = BeginCommand(pdev, setup, words + 5);
  *p++ = GePoint(0, 0);
  *p++ = GeSize(8, 8);
  memcpy(p, brush->Aligned, words * 4);
  EndCommand(pdev, p + words);
}

void FillColor(PDEV* pdev, RealizedBrush* brush, const RECTL* rects, ULONG count, ULONG rop3) {
  LoadColorPattern(pdev, brush);
  CommandSetup setup;
  SetupStart(&setup, GE_OP_RECT_FORWARD | GeRop(rop3) | GE_PAT_SECONDARY);
  SetupCurrentDestination(&setup, pdev);
  // At 32 bpp the engine draws colour patterns 4 to 6 pixels wide wrongly;
  // such a rectangle goes as two groups, 3 pixels and the rest.
  const bool split = pdev->BitmapFormat == BMF_32BPP;
  const ULONG reserve = 5 + DstWords(pdev);
  for (ULONG i = 0; i < count; ++i) {
    const RECTL& r = rects[i];
    const LONG w = Width(r), h = Height(r);
    if (w <= 0 || h <= 0) continue;
    ULONG* p = BeginCommand(pdev, setup, reserve);
    if (split && w >= 4 && w <= 6) {
      *p++ = GePoint(r.left, r.top);
      *p++ = GeSize(3, h);
      *p++ = GePoint(r.left + 3, r.top);
      *p++ = GeSize(w - 3, h);
    } else {
      *p++ = GePoint(r.left, r.top);
      *p++ = GeSize(w, h);
    }
    EndCommand(pdev, p);
  }
}

// The monochrome source's rows for MonoMaskFillB8's command B.
struct MonoRows {
  LONG s;      // pptlSrc.x modulo 32
  LONG left;   // aligned left L
  ULONG n;     // words per row
  ULONG data;  // n x height
};

BOOL MonoRowsFor(const RECTL* prclTrg, const POINTL* pptlSrc, MonoRows* rows) {
  const LONG w = Width(*prclTrg), h = Height(*prclTrg);
  if (w <= 0 || h <= 0) return FALSE;
  rows->s = pptlSrc->x & 31;
  rows->left = prclTrg->left - rows->s;
  if (rows->left < 0) return FALSE;
  rows->n = ULONG(prclTrg->right - rows->left + 31) / 32;
  const ULONGLONG data = ULONGLONG(rows->n) * ULONG(h);
  if (data + 8 > kMaxCommandWords) return FALSE;
  rows->data = ULONG(data);
  return TRUE;
}

// P XOR D with the solid colour as the source word.
void SendPatInvert(PDEV* pdev, const RECTL* r, ULONG color) {
  CommandSetup setup;
  SetupStart(&setup, GE_OP_RECT_FORWARD | GeRop(0x5A));
  if (pdev->DstBase) SetupDestination(&setup, GE_DST_SECONDARY_NEW, pdev->DstBase, pdev->DstDescriptor);
  SetupColor(&setup, color);
  ULONG* p = BeginCommand(pdev, setup, 4 + DstWords(pdev));
  *p++ = GePoint(r->left, r->top);
  *p++ = GeSize(Width(*r), Height(*r));
  EndCommand(pdev, p);
}

// The three commands give ROP 0xB8 or 0xE2 only when the source expands to
// all ones where it is 1 and to zero where it is 0; any other translation
// would give another picture, so it is left to the engine.
bool MaskXlate(const XLATEOBJ* pxlo) {
  return pxlo && pxlo->pulXlate && pxlo->cEntries >= 2 &&
         (pxlo->pulXlate[1] & 0xFFFFFF) == 0xFFFFFF && (pxlo->pulXlate[0] & 0xFFFFFF) == 0;
}

}  // namespace

// Empty rectangles (a path filler may pass them) send nothing.
BOOL FillRects(PDEV* pdev, RealizedBrush* brush, const RECTL* rects, ULONG count, ULONG rop3,
               ULONG color) {
  if (color != 0xFFFFFFFF)
    FillSolid(pdev, rects, count, rop3, color);
  else if (brush->Flags & RealizedMono)
    FillMono(pdev, brush, rects, count, rop3);
  else
    FillColor(pdev, brush, rects, count, rop3);
  return TRUE;
}

BOOL MonoMaskFillB8(SURFOBJ* psoSrc, XLATEOBJ* pxlo, const RECTL* prclTrg, const POINTL* pptlSrc,
                    BRUSHOBJ* pbo, PDEV* pdev, BOOL secondPassOnly) {
  MonoRows rows;
  if (pdev->BytesPerPixel != 4 || !MaskXlate(pxlo) || !MonoRowsFor(prclTrg, pptlSrc, &rows))
    return FALSE;
  // Command A: D XOR P.
  SendPatInvert(pdev, prclTrg, pbo->iSolidColor);

  // Command B: D AND the source expanded to the translation's two colours.
  SetHostSource(pdev, psoSrc);
  CommandSetup setup;
  SetupStart(&setup, GE_OP_RECT_FORWARD | GeRop(0x88) | GE_SRC_HOST_MONO);
  if (pdev->DstBase) SetupDestination(&setup, GE_DST_SECONDARY_NEW, pdev->DstBase, pdev->DstDescriptor);
  SetupClipLeftRight(&setup, prclTrg->left, prclTrg->right);
  SetupColors(&setup, pxlo->pulXlate[1], pxlo->pulXlate[0]);
  const LONG h = Height(*prclTrg);
  ULONG* p = BeginCommand(pdev, setup, rows.data + 6 + DstWords(pdev));
  *p++ = GePoint(rows.left, prclTrg->top);
  *p++ = GeSize(LONG(rows.n * 32), h);
  const LONG firstByte = (pptlSrc->x - rows.s) / 8;
  for (LONG r = 0; r < h; ++r) {
    ReadHostBytes(psoSrc, pptlSrc->y + r, firstByte, rows.n * 4, reinterpret_cast<BYTE*>(p));
    p += rows.n;
  }
  EndCommand(pdev, p);

  // XOR P again: P where the source is 0, D where it is 1. The 0xE2 fill
  // instead XORs the saved destination back.
  if (!secondPassOnly) SendPatInvert(pdev, prclTrg, pbo->iSolidColor);
  return TRUE;
}

BOOL MonoMaskFillE2(SURFOBJ* psoTrg, SURFOBJ* psoSrc, CLIPOBJ*, XLATEOBJ* pxlo,
                    const RECTL* prclTrg, const POINTL* pptlSrc, BRUSHOBJ* pbo, PDEV* pdev) {
  MonoRows rows;
  if (pdev->BytesPerPixel != 4 || !MaskXlate(pxlo) || !MonoRowsFor(prclTrg, pptlSrc, &rows))
    return FALSE;
  const LONG w = Width(*prclTrg), h = Height(*prclTrg);
  OffscreenNode* temp =
      OffscreenAllocAligned(pdev, w, h, AllocKind::MovableNoEvict, pdev->VideoMemoryBase);
  if (!temp) return FALSE;
  const OffscreenNode* target = reinterpret_cast<DeviceSurface*>(psoTrg->dhsurf)->Node();

  // The target rectangle into the temporary area.
  SetDestination(pdev, temp);
  {
    CommandSetup setup;
    SetupStart(&setup, GE_OP_RECT_FORWARD | GeRop(0xCC));
    ULONG reserve = 6;
    if (BaseWord(target)) {
      SetupSourceSecondary(&setup, BaseWord(target), SourceDescriptor(pdev, target->Descriptor));
      SetupDestination(&setup, GE_DST_PRIMARY_NEW, pdev->DstBase, pdev->DstDescriptor);
      reserve = 8;
    } else {
      setup.Words[0] |= GE_SRC_GLOBAL;
      SetupDestination(&setup, GE_DST_SECONDARY_NEW, pdev->DstBase, pdev->DstDescriptor);
    }
    ULONG* p = BeginCommand(pdev, setup, reserve);
    *p++ = GePoint(prclTrg->left, prclTrg->top);
    *p++ = GePoint(0, 0);
    *p++ = GeSize(w, h);
    EndCommand(pdev, p);
  }

  SetDestination(pdev, target);
  if (!MonoMaskFillB8(psoSrc, pxlo, prclTrg, pptlSrc, pbo, pdev, TRUE)) {
    OffscreenFree(pdev, temp);
    return FALSE;
  }

  // D XOR the temporary copy: where the source is 0 the two passes cancel.
  SetDestination(pdev, target);
  {
    CommandSetup setup;
    SetupStart(&setup, GE_OP_RECT_FORWARD | GeRop(0x66));
    SetupSourceSecondary(&setup, BaseWord(temp), SourceDescriptor(pdev, temp->Descriptor));
    SetupCurrentDestination(&setup, pdev);
    ULONG* p = BeginCommand(pdev, setup, 6 + DstWords(pdev));
    *p++ = GePoint(0, 0);
    *p++ = GePoint(prclTrg->left, prclTrg->top);
    *p++ = GeSize(w, h);
    EndCommand(pdev, p);
  }
  DeferFree(pdev, temp);
  return TRUE;
}
