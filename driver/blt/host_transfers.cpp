// Host bitmaps to video memory: row commands carrying the pixels, and CPU
// writes where the engine path does not apply.
#include <string.h>

#include "blt/blt.h"
#include "engine/cmdbuf.h"
#include "heap/device_bitmap.h"

namespace {


LONG FloorMod(LONG v, LONG m) {
  LONG r = v % m;
  return r < 0 ? r + m : r;
}

// The colour vector of a translation, with its length; null when the
// translation has none.
struct Vector {
  const ULONG* entries;
  ULONG count;
  // Indices past the table read as 0, as the engine's own translation does.
  ULONG operator[](ULONG i) const { return i < count ? entries[i] : 0; }
};

bool VectorOf(XLATEOBJ* pxlo, Vector* v) {
  if (TrivialXlate(pxlo)) return false;
  if (pxlo->flXlate & XO_TABLE) {
    v->entries = pxlo->pulXlate;
    v->count = pxlo->cEntries;
  } else {
    v->entries = XLATEOBJ_piVector(pxlo);
    v->count = pxlo->cEntries;
  }
  return v->entries != nullptr;
}

const BYTE* HostRow(const SURFOBJ* pso, LONG y) {
  return static_cast<const BYTE*>(pso->pvScan0) + LONGLONG(y) * pso->lDelta;
}

// Aligned left edges of the host forms: the source column of the first
// pixel sent is a multiple of align.
inline LONG AlignedLeft(LONG l, LONG dx, LONG align) { return l - FloorMod(l + dx, align); }

inline ULONG HostKindWords(const PDEV* pdev, ULONG srcKind, LONG width) {
  return srcKind == 1 ? ULONG(width + 31) / 32 : (ULONG(width) * ULONG(pdev->BytesPerPixel) + 3) / 4;
}

}  // namespace

void ReadHostBytes(const SURFOBJ* pso, LONG y, LONG start, ULONG count, BYTE* out) {
  const LONG bpp = pso->iBitmapFormat == BMF_1BPP    ? 1
                   : pso->iBitmapFormat == BMF_4BPP  ? 4
                   : pso->iBitmapFormat == BMF_8BPP  ? 8
                   : pso->iBitmapFormat == BMF_16BPP ? 16
                   : pso->iBitmapFormat == BMF_24BPP ? 24
                                                     : 32;
  const LONG rowBytes = LONG((LONGLONG(pso->sizlBitmap.cx) * bpp + 7) / 8);
  if (y < 0 || y >= pso->sizlBitmap.cy) {
    memset(out, 0, count);
    return;
  }
  const BYTE* row = HostRow(pso, y);
  LONG from = start, to = start + LONG(count);
  LONG lo = from < 0 ? 0 : from, hi = to > rowBytes ? rowBytes : to;
  if (lo >= hi) {
    memset(out, 0, count);
    return;
  }
  if (lo > from) memset(out, 0, size_t(lo - from));
  memcpy(out + (lo - from), row + lo, size_t(hi - lo));
  if (to > hi) memset(out + (hi - from), 0, size_t(to - hi));
}

BOOL HostKindAccepts(const PDEV* pdev, ULONG srcKind, const RECTL& bounds, const RECTL& trg,
                     const POINTL& srcPoint) {
  if (srcKind != 1 && srcKind != 2) return FALSE;
  const LONG dx = srcPoint.x - trg.left;
  const LONG left = AlignedLeft(bounds.left, dx, srcKind == 1 ? 32 : 8);
  if (left < 0) return FALSE;
  return CommandFits(HostKindWords(pdev, srcKind, bounds.right - left) + 8);
}

BOOL HostBitBltRects(PDEV* pdev, ULONG srcKind, const RECTL* rects, const POINTL* pptlSrc,
                     SURFOBJ* psoSrc, ULONG rop3, XLATEOBJ* pxlo, ULONG count,
                     const RECTL* prclTrg) {
  if (srcKind != 1 && srcKind != 2) return FALSE;
  if (srcKind == 1 && (!pxlo || !pxlo->pulXlate || pxlo->cEntries < 2)) return FALSE;
  const LONG dx = pptlSrc->x - prclTrg->left, dy = pptlSrc->y - prclTrg->top;
  const LONG bpp = pdev->BytesPerPixel;
  SetHostSource(pdev, psoSrc);
  for (ULONG i = 0; i < count; ++i) {
    const RECTL& r = rects[i];
    const LONG left = AlignedLeft(r.left, dx, srcKind == 1 ? 32 : 8);
    if (left < 0) return FALSE;
    LONG width = r.right - left;
    if (srcKind == 1) width = (width + 31) & ~31;
    const ULONG n = HostKindWords(pdev, srcKind, width);
    if (!CommandFits(n + 8)) return FALSE;
    CommandSetup setup;
    SetupStart(&setup, GE_OP_RECT_FORWARD | GeRop(rop3) |
                           (srcKind == 1 ? GE_SRC_HOST_MONO : GE_SRC_HOST_COLOR));
    SetupCurrentDestination(&setup, pdev);
    SetupClipLeftRight(&setup, r.left, r.right);
    if (srcKind == 1) SetupColors(&setup, pxlo->pulXlate[1], pxlo->pulXlate[0]);
    const LONG firstByte = srcKind == 1 ? (left + dx) / 8 : (left + dx) * bpp;
    for (LONG y = r.top; y < r.bottom; ++y) {
      ULONG* p = BeginCommand(pdev, setup, n + 8);
      *p++ = GePoint(left, y);
      *p++ = GeSize(width, 1);
      ReadHostBytes(psoSrc, y + dy, firstByte, n * 4, reinterpret_cast<BYTE*>(p));
      EndCommand(pdev, p + n);
    }
  }
  return TRUE;
}

void PutBitsSameFormat(PDEV* pdev, const OffscreenNode* allocation, ULONG count,
                       const RECTL* rects, SURFOBJ* psoSrc, const POINTL* pptlSrc,
                       const RECTL* prclTrg, XLATEOBJ*) {
  const LONG dx = pptlSrc->x - prclTrg->left, dy = pptlSrc->y - prclTrg->top;
  const LONG bpp = pdev->BytesPerPixel;
  ULONG i = 0;
  if (bpp == 4) {
    CommandSetup setup;
    SetupStart(&setup, GE_OP_RECT_FORWARD | GeRop(0xCC) | GE_SRC_HOST_COLOR);
    SetupCurrentDestination(&setup, pdev);
    for (; i < count; ++i) {
      const RECTL& r = rects[i];
      const ULONG w = ULONG(r.right - r.left);
      // Rows longer than one command holds go by the CPU, with the rest.
      if (!CommandFits(w + 5)) break;
      for (LONG y = r.top; y < r.bottom; ++y) {
        ULONG* p = BeginCommand(pdev, setup, w + 5);
        *p++ = GePoint(r.left, y);
        *p++ = GeSize(LONG(w), 1);
        memcpy(p, HostRow(psoSrc, y + dy) + (r.left + dx) * 4, w * 4);
        EndCommand(pdev, p + w);
      }
    }
    if (pdev->ChipId == ChipVariantC &&
        ((pdev->AttributeFlags & AttrNoHardwarePointer) || pdev->ScreenHeight < 480))
      WaitForEngineIdle(pdev);
  }
  for (; i < count; ++i) {
    const RECTL& r = rects[i];
    BYTE* dst = allocation->Address + LONGLONG(r.top) * allocation->Stride + r.left * bpp;
    BYTE* src = const_cast<BYTE*>(HostRow(psoSrc, r.top + dy)) + (r.left + dx) * bpp;
    CopyRowsAfterIdle(pdev, &dst, LONG(allocation->Stride), &src, psoSrc->lDelta,
                      ULONG(r.right - r.left) * ULONG(bpp), ULONG(r.bottom - r.top), TRUE);
  }
}

namespace {

// 4-bpp rows start and end on whole source bytes.
struct Span4 {
  LONG left, right;
  ULONG bytes;
};
Span4 Span4For(LONG l, LONG r, LONG dx) {
  Span4 s;
  s.left = l - FloorMod(l + dx, 2);
  s.right = r + FloorMod(r + dx, 2);
  s.bytes = ULONG(4 * (s.right - s.left) + 7) / 8;
  return s;
}

// 24-bpp rows go in groups of four pixels (three source words).
struct Span24 {
  LONG left, right;
  ULONG groups;
  ULONG lastPixels;  // real pixels of the last group, 1 to 4
};
Span24 Span24For(LONG l, LONG r, LONG dx) {
  Span24 s;
  const LONG e = FloorMod(r + dx, 4);
  s.right = e ? r + 4 - e : r;
  s.left = l - FloorMod(l + dx, 4);
  s.groups = ULONG(s.right - s.left) / 4;
  s.lastPixels = e ? ULONG(e) : 4;
  return s;
}

}  // namespace

BOOL PutBits4bppAccepts(const PDEV* pdev, const RECTL& bounds, const RECTL& trg,
                        const POINTL& srcPoint) {
  const Span4 s = Span4For(bounds.left, bounds.right, srcPoint.x - trg.left);
  return pdev->BytesPerPixel == 4 && s.left >= 0 && CommandFits(2 * s.bytes + 6);
}

BOOL PutBits8bppAccepts(const PDEV* pdev, const RECTL& bounds) {
  return pdev->BytesPerPixel == 4 && CommandFits(ULONG(bounds.right - bounds.left) + 5);
}

BOOL PutBits24bppAccepts(const PDEV* pdev, const RECTL& bounds, const RECTL& trg,
                         const POINTL& srcPoint) {
  const Span24 s = Span24For(bounds.left, bounds.right, srcPoint.x - trg.left);
  return pdev->BytesPerPixel == 4 && s.left >= 0 && CommandFits(4 * s.groups + 6);
}

BOOL PutBits4bpp(PDEV* pdev, const RECTL* prclTrg, const POINTL* pptlSrc, SURFOBJ* psoSrc,
                 XLATEOBJ* pxlo, ULONG count, const RECTL* rects, const OffscreenNode*,
                 ULONG rop3) {
  Vector v;
  if (pdev->BytesPerPixel != 4 || !VectorOf(pxlo, &v)) return FALSE;
  const LONG dx = pptlSrc->x - prclTrg->left, dy = pptlSrc->y - prclTrg->top;
  for (ULONG i = 0; i < count; ++i) {
    const RECTL& r = rects[i];
    const Span4 s = Span4For(r.left, r.right, dx);
    if (s.left < 0 || !CommandFits(2 * s.bytes + 6)) return FALSE;
    CommandSetup setup;
    SetupStart(&setup, GE_OP_RECT_FORWARD | GeRop(rop3) | GE_SRC_HOST_COLOR);
    SetupCurrentDestination(&setup, pdev);
    SetupClipLeftRight(&setup, r.left, r.right);
    for (LONG y = r.top; y < r.bottom; ++y) {
      ULONG* p = BeginCommand(pdev, setup, 2 * s.bytes + 6);
      *p++ = GePoint(s.left, y);
      *p++ = GeSize(s.right - s.left, 1);
      // The source bytes go to the end of the data area and are expanded
      // forwards: each byte is read before its two words overwrite it.
      BYTE* bytes = reinterpret_cast<BYTE*>(p) + 7 * s.bytes;
      ReadHostBytes(psoSrc, y + dy, (s.left + dx) / 2, s.bytes, bytes);
      for (ULONG b = 0; b < s.bytes; ++b) {
        const BYTE pair = bytes[b];
        *p++ = v[pair >> 4];
        *p++ = v[pair & 0xF];
      }
      EndCommand(pdev, p);
    }
  }
  return TRUE;
}

BOOL PutBits8bpp(PDEV* pdev, const RECTL* prclTrg, const POINTL* pptlSrc, SURFOBJ* psoSrc,
                 XLATEOBJ* pxlo, ULONG count, const RECTL* rects, const OffscreenNode*,
                 ULONG rop3) {
  Vector v;
  if (pdev->BytesPerPixel != 4 || !VectorOf(pxlo, &v)) return FALSE;
  const LONG dx = pptlSrc->x - prclTrg->left, dy = pptlSrc->y - prclTrg->top;
  CommandSetup setup;
  SetupStart(&setup, GE_OP_RECT_FORWARD | GeRop(rop3) | GE_SRC_HOST_COLOR);
  SetupCurrentDestination(&setup, pdev);
  for (ULONG i = 0; i < count; ++i) {
    const RECTL& r = rects[i];
    const ULONG w = ULONG(r.right - r.left);
    if (w > kMaxCommandWords - 5) return FALSE;
    for (LONG y = r.top; y < r.bottom; ++y) {
      const BYTE* src = HostRow(psoSrc, y + dy) + r.left + dx;
      ULONG* p = BeginCommand(pdev, setup, w + 5);
      *p++ = GePoint(r.left, y);
      *p++ = GeSize(LONG(w), 1);
      for (ULONG x = 0; x < w; ++x) *p++ = v[src[x]];
      EndCommand(pdev, p);
    }
  }
  return TRUE;
}

BOOL PutBits24bpp(PDEV* pdev, const RECTL* prclTrg, const POINTL* pptlSrc, SURFOBJ* psoSrc,
                  XLATEOBJ*, ULONG count, const RECTL* rects, const OffscreenNode*, ULONG rop3) {
  if (pdev->BytesPerPixel != 4) return FALSE;
  const LONG dx = pptlSrc->x - prclTrg->left, dy = pptlSrc->y - prclTrg->top;
  for (ULONG i = 0; i < count; ++i) {
    const RECTL& r = rects[i];
    const Span24 s = Span24For(r.left, r.right, dx);
    if (s.left < 0 || !CommandFits(4 * s.groups + 6)) return FALSE;
    CommandSetup setup;
    SetupStart(&setup, GE_OP_RECT_FORWARD | GeRop(rop3) | GE_SRC_HOST_COLOR);
    SetupCurrentDestination(&setup, pdev);
    SetupClipLeftRight(&setup, r.left, r.right);
    // Only the source words that hold the last group's real pixels are read.
    const ULONG lastWords = s.lastPixels == 1 ? 1 : s.lastPixels == 2 ? 2 : 3;
    const ULONG sourceWords = (s.groups - 1) * 3 + lastWords;
    for (LONG y = r.top; y < r.bottom; ++y) {
      ULONG* p = BeginCommand(pdev, setup, 4 * s.groups + 6);
      *p++ = GePoint(s.left, y);
      *p++ = GeSize(s.right - s.left, 1);
      // The three source words of each group go to the last three quarters
      // of the data area and become four pixel words forwards: a group's
      // words are read before its pixels overwrite them.
      ULONG* words = p + s.groups;
      ReadHostBytes(psoSrc, y + dy, (s.left + dx) * 3, sourceWords * 4,
                    reinterpret_cast<BYTE*>(words));
      for (ULONG k = sourceWords; k < 3 * s.groups; ++k) words[k] = 0;
      for (ULONG g = 0; g < s.groups; ++g) {
        const ULONG a = words[3 * g], b = words[3 * g + 1], c = words[3 * g + 2];
        *p++ = a & 0xFFFFFF;
        *p++ = (a >> 24) | ((b & 0xFFFF) << 8);
        *p++ = (b >> 16) | ((c & 0xFF) << 16);
        *p++ = c >> 8;
      }
      EndCommand(pdev, p);
    }
  }
  return TRUE;
}
