// The glyphs of a string: one glyph command each, compact when the string
// needs no clipping, with a clip rectangle otherwise.
#include "core/miniport.h"
#include "engine/cmdbuf.h"
#include "text/text.h"

namespace {

constexpr ULONG kGlyphBitsLimit = kMaxCommandWords - 10;
ULONG GlyphWords(LONG cx, LONG cy) { return ((ULONG(cx) + 7) / 8 * ULONG(cy) + 3) / 4; }

ULONG* CopyBits(ULONG* p, const GLYPHBITS* gb, ULONG n) {
  const ULONG* bits = reinterpret_cast<const ULONG*>(gb->aj);
  for (ULONG i = 0; i < n; ++i) *p++ = bits[i];
  return p;
}

// One batch of glyphs: the array the string carries, or the next batch of
// the enumeration. False when no batch follows.
struct Batches {
  STROBJ* pstro;
  bool more = true;
  bool Next(ULONG* count, GLYPHPOS** pgp) {
    if (!more) return false;
    if (pstro->pgp) {
      *count = pstro->cGlyphs;
      *pgp = pstro->pgp;
      more = false;
    } else {
      more = STROBJ_bEnum(pstro, count, pgp) != FALSE;
      if (!*pgp) *count = 0;
    }
    return true;
  }
};

// Position of glyph k of a batch. Fixed-pitch glyphs are spaced by the
// advance from the batch's first position and, like proportional ones, sit
// at their own vertical origin below that position's y.
POINTL GlyphPosition(const STROBJ* pstro, const GLYPHPOS* pgp, ULONG k) {
  if (pstro->ulCharInc == 0) return pgp[k].ptl;
  return POINTL{pgp[0].ptl.x + LONG(k * pstro->ulCharInc), pgp[0].ptl.y};
}

struct ClipWords {
  LONG left, top, right, bottom;
  ULONG tl, br;
};

ClipWords WordsOf(const RECTL& r) {
  return {r.left, r.top, r.right, r.bottom, GePoint(r.left, r.top),
          GePoint(r.right - 1, r.bottom - 1)};
}

// The glyphs of one batch that meet one clip rectangle. False when a glyph
// cannot be sent.
bool GlyphsInClip(PDEV* pdev, const STROBJ* pstro, const GLYPHPOS* pgp, ULONG count,
                  const ClipWords& clip, ULONG header) {
  CommandSetup plain{};
  bool plainBuilt = false;
  for (ULONG k = 0; k < count; ++k) {
    const GLYPHBITS* gb = pgp[k].pgdf->pgb;
    const LONG ox = gb->ptlOrigin.x, oy = gb->ptlOrigin.y;
    const LONG cx = gb->sizlBitmap.cx, cy = gb->sizlBitmap.cy;
    if (cx < 1 || cy < 1) continue;
    const POINTL pos = GlyphPosition(pstro, pgp, k);
    const LONG L = pos.x + ox;
    if (L > clip.right - 1 || L + cx - 1 < clip.left) continue;
    if (pos.y < 0) {
      // Point words carry no negative y: a glyph above the surface that
      // still shows goes to the engine; one that misses the clip is skipped.
      if (pos.y + oy + cy <= clip.top) continue;
      return false;
    }
    const ULONG n = GlyphWords(cx, cy);
    if (n + 12 > kMaxCommandWords) return false;
    ULONG* p;
    if (pos.x > 0 && L >= 0) {
      if (!plainBuilt) {
        SetupStart(&plain, header);
        AddTextDestination(pdev, &plain);
        plain.Words[plain.Count++] = clip.tl;
        plain.Words[plain.Count++] = clip.br;
        plain.Words[plain.Count++] = pdev->TextForeColor;
        plainBuilt = true;
      }
      p = BeginCommand(pdev, plain, n + 12);
      *p++ = GePoint(pos.x, pos.y);
      *p++ = ULONG(ox);
      *p++ = ULONG(oy);
      *p++ = ULONG(cx);
      *p++ = ULONG(cy);
      p = CopyBits(p, gb, n);
    } else {
      // The glyph starts left of column 0 (or at it): moved to start at
      // column P with its first s columns dropped, and the clip's right
      // edge pulled in so that bits shifted in from the next row stay
      // hidden.
      LONG R = L - 1 + cx, P, s;
      if (pos.x == 0 && ox > 0) {
        P = ox;
        s = 0;
        R += ox;
      } else if (L > 0) {
        P = L;
        s = 0;
        R += L + 1;
      } else {
        P = 0;
        s = -L;
      }
      CommandSetup own;
      SetupStart(&own, header);
      AddTextDestination(pdev, &own);
      const LONG right = SHORT(R) < SHORT(clip.right - 1) ? R : clip.right - 1;
      own.Words[own.Count++] = clip.tl;
      own.Words[own.Count++] = ULONG(clip.bottom - 1) << 16 | (ULONG(right) & 0xFFFF);
      own.Words[own.Count++] = pdev->TextForeColor;
      p = BeginCommand(pdev, own, n + 12);
      *p++ = GePoint(P, pos.y);
      *p++ = 0;
      *p++ = ULONG(oy);
      *p++ = ULONG(cx);
      *p++ = ULONG(cy);
      ShiftGlyphBits(gb->aj, (ULONG(cx) + 7) / 8 * ULONG(cy), ULONG(s), p, n);
      p += n;
    }
    EndCommand(pdev, p);
  }
  return true;
}

}  // namespace

void AddTextDestination(PDEV* pdev, CommandSetup* s) {
  if (pdev->TextDstBase == 0) return;
  if (pdev->TextDstSent) {
    SetupDestination(s, GE_DST_SECONDARY, 0, 0);
    return;
  }
  pdev->TextDstSent = 1;
  SetupDestination(s, GE_DST_SECONDARY_NEW, pdev->TextDstBase, pdev->TextDstDescriptor);
}

void ShiftGlyphBits(const BYTE* bits, ULONG byteCount, ULONG s, ULONG* out, ULONG n) {
  const ULONG skip = s / 8, shift = s % 8;
  auto at = [&](ULONG i) -> ULONG { return i < byteCount ? bits[i] : 0; };
  auto* dst = reinterpret_cast<BYTE*>(out);
  for (ULONG i = 0; i < n * 4; ++i) {
    ULONG v = at(i + skip) << shift | at(i + skip + 1) >> (8 - shift);
    dst[i] = BYTE(v);
  }
}

BOOL TextGlyphs(PDEV* pdev, STROBJ* pstro, ULONG header) {
  if (!pstro->pgp) STROBJ_vEnumStart(pstro);
  Batches batches{pstro};
  CommandSetup setup{};
  bool built = false;
  ULONG count;
  GLYPHPOS* pgp;
  while (batches.Next(&count, &pgp)) {
    for (ULONG k = 0; k < count; ++k) {
      const GLYPHBITS* gb = pgp[k].pgdf->pgb;
      const LONG ox = gb->ptlOrigin.x, oy = gb->ptlOrigin.y;
      const LONG cx = gb->sizlBitmap.cx, cy = gb->sizlBitmap.cy;
      if (cx < 1 || cy < 1) continue;
      // The glyph word holds the size in bytes and the horizontal origin
      // as a signed byte.
      if (cx > 255 || cy > 255 || ox < -128 || ox > 127 || oy > 255) {
        WaitForEngineIdle(pdev);
        return FALSE;
      }
      const POINTL pos = GlyphPosition(pstro, pgp, k);
      const LONG y = pos.y + oy;
      if (pos.x < 0 || y < 0) {
        WaitForEngineIdle(pdev);
        return FALSE;
      }
      const ULONG n = GlyphWords(cx, cy);
      if (n > kGlyphBitsLimit) return FALSE;
      if (!built) {
        SetupStart(&setup, header);
        AddTextDestination(pdev, &setup);
        setup.Words[setup.Count++] = pdev->TextForeColor;
        built = true;
      }
      ULONG* p = BeginCommand(pdev, setup, n + 10);
      *p++ = GePoint(pos.x, y);
      *p++ = (ULONG(ox) & 0xFF) | ULONG(cx) << 16 | ULONG(cy) << 24;
      p = CopyBits(p, gb, n);
      EndCommand(pdev, p);
    }
  }
  if (pdev->ChipId == ChipVariantC && (pdev->AttributeFlags & AttrWaitAfterDraw))
    WaitForEngineIdle(pdev);
  return TRUE;
}

BOOL TextGlyphsClipped(PDEV* pdev, STROBJ* pstro, CLIPOBJ* pco, ULONG header) {
  if (!pstro->pgp) STROBJ_vEnumStart(pstro);
  Batches batches{pstro};
  ULONG count;
  GLYPHPOS* pgp;
  while (batches.Next(&count, &pgp)) {
    if (count == 0) continue;
    if (pco->iDComplexity == DC_RECT) {
      const RECTL& r = pco->rclBounds;
      // Clip words cannot express an empty rectangle.
      if (r.right <= r.left || r.bottom <= r.top) continue;
      if (!GlyphsInClip(pdev, pstro, pgp, count, WordsOf(pco->rclBounds), header)) return FALSE;
      continue;
    }
    CLIPOBJ_cEnumStart(pco, FALSE, CT_RECTANGLES, CD_ANY, 0);
    ClipBatch clips;
    BOOL more;
    do {
      more = CLIPOBJ_bEnum(pco, sizeof(clips), reinterpret_cast<ULONG*>(&clips));
      ULONG c = clips.c < kClipBatch ? clips.c : kClipBatch;
      for (ULONG i = 0; i < c; ++i)
        if (!GlyphsInClip(pdev, pstro, pgp, count, WordsOf(clips.rects[i]), header))
          return FALSE;
    } while (more);
  }
  return TRUE;
}
