#include "engine/render/fast_paths.h"

#include <atomic>
#include <cstdint>
#include <cstring>
#include <optional>

#if defined(__i386__) || defined(__x86_64__)
#include <immintrin.h>
#endif

#include "engine/render/pixels.h"
#include "engine/render/rop.h"
#include "engine/render/surface_hooks.h"

namespace z9::render {
namespace {

std::atomic<bool> g_enabled{true};
std::atomic<size_t> g_taken{0};

inline ULONG Load(const BYTE* p) {
  ULONG v;
  std::memcpy(&v, p, 4);
  return v;
}
inline void Store(BYTE* p, ULONG v) { std::memcpy(p, &v, 4); }

// The brush's rows as bytes of the target, each repeated to a period that is
// a multiple of 4 bytes and followed by 4 more bytes, so that the pattern
// word at any offset below the period is contiguous. For the ROPs without a
// source the rows hold the two masks of D' = (D & A) ^ B instead: with the
// pattern bit fixed, every such ROP keeps, inverts, clears or sets D.
constexpr size_t kMaxTableBytes = 2048;

struct PatternTable {
  size_t period = 0;  // bytes
  size_t stride = 0;  // period + 4
  LONG cx = 0, cy = 0;
  LONG bytesPerPixel = 0;
  BYTE p[kMaxTableBytes];  // the pattern itself (ROPs with a source)
  BYTE a[kMaxTableBytes];
  BYTE b[kMaxTableBytes];

  // The byte offset within a row of target pixel x.
  size_t Offset(LONG x, const POINTL& org) const {
    LONG px = (x - org.x) % cx;
    if (px < 0) px += cx;
    return size_t(px) * bytesPerPixel;
  }
};

size_t Gcd(size_t a, size_t b) {
  while (b) {
    size_t t = a % b;
    a = b;
    b = t;
  }
  return a;
}

bool BuildTable(const Pattern& pattern, ULONG format, ULONG rop3, PatternTable* t) {
  const LONG bpp = LONG(BitsPerPixel(format) / 8);
  const LONG cx = pattern.solid ? 1 : pattern.cx, cy = pattern.solid ? 1 : pattern.cy;
  const size_t rowBytes = size_t(cx) * bpp;
  t->period = rowBytes * 4 / Gcd(rowBytes, 4);
  t->stride = t->period + 4;
  t->cx = cx;
  t->cy = cy;
  t->bytesPerPixel = bpp;
  if (t->stride * size_t(cy) > kMaxTableBytes) return false;
  const Rop3Eval rop(rop3);
  auto masks = [&rop](const BYTE* p, BYTE* a, BYTE* b, size_t bytes) {
    for (size_t k = 0; k < bytes; k += 4) {
      const ULONG pw = Load(p + k);
      const ULONG clear = rop(pw, 0, 0), set = rop(pw, 0, ~0u);
      Store(b + k, clear);
      Store(a + k, clear ^ set);
    }
  };
  if (t->period == 4 && cy == 1) {
    // One colour of 1, 2 or 4 bytes: the same word throughout.
    const ULONG c = pattern.solid ? pattern.color : pattern.words[0];
    const ULONG word = bpp == 1   ? (c & 0xFF) * 0x01010101u
                       : bpp == 2 ? (c & 0xFFFF) * 0x00010001u
                                  : c;
    Store(t->p, word);
    Store(t->p + 4, word);
    masks(t->p, t->a, t->b, t->stride);
    return true;
  }
  BYTE raw[kMaxTableBytes];
  for (LONG y = 0; y < cy; ++y) {
    const ULONG* words = pattern.solid ? &pattern.color : &pattern.words[size_t(y) * cx];
    WritePixels(raw, format, 0, cx, words);
    BYTE* p = t->p + size_t(y) * t->stride;
    for (size_t k = 0; k < t->stride; ++k) p[k] = raw[k % rowBytes];
    masks(p, t->a + size_t(y) * t->stride, t->b + size_t(y) * t->stride, t->stride);
  }
  return true;
}

#if defined(__i386__) || defined(__x86_64__)
// The word loops with 16 bytes at a time where the processor has SSE2 (the
// engine stand-in is host code; only the driver keeps to plain i686).
__attribute__((target("sse2"))) size_t FillSse2(BYTE* d, size_t n, ULONG w) {
  const __m128i v = _mm_set1_epi32(int(w));
  size_t i = 0;
  for (; i + 64 <= n; i += 64) {
    __m128i* at = reinterpret_cast<__m128i*>(d + i);
    _mm_storeu_si128(at, v);
    _mm_storeu_si128(at + 1, v);
    _mm_storeu_si128(at + 2, v);
    _mm_storeu_si128(at + 3, v);
  }
  for (; i + 16 <= n; i += 16) _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), v);
  return i;
}
__attribute__((target("sse2"))) size_t MaskSse2(BYTE* d, size_t n, ULONG a, ULONG b) {
  const __m128i va = _mm_set1_epi32(int(a)), vb = _mm_set1_epi32(int(b));
  size_t i = 0;
  for (; i + 16 <= n; i += 16) {
    __m128i* at = reinterpret_cast<__m128i*>(d + i);
    _mm_storeu_si128(at, _mm_xor_si128(_mm_and_si128(_mm_loadu_si128(at), va), vb));
  }
  return i;
}
__attribute__((target("sse2"))) size_t SourceSse2(BYTE* d, const BYTE* s, size_t n, ULONG m00,
                                                  ULONG x0, ULONG m10, ULONG x1) {
  const __m128i v00 = _mm_set1_epi32(int(m00)), vx0 = _mm_set1_epi32(int(x0)),
                v10 = _mm_set1_epi32(int(m10)), vx1 = _mm_set1_epi32(int(x1));
  size_t i = 0;
  for (; i + 16 <= n; i += 16) {
    __m128i* at = reinterpret_cast<__m128i*>(d + i);
    const __m128i dw = _mm_loadu_si128(at);
    const __m128i sw = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
    const __m128i one = _mm_xor_si128(v10, _mm_and_si128(vx1, dw));
    const __m128i zero = _mm_xor_si128(v00, _mm_and_si128(vx0, dw));
    _mm_storeu_si128(at, _mm_or_si128(_mm_and_si128(sw, one), _mm_andnot_si128(sw, zero)));
  }
  return i;
}
const bool g_sse2 = __builtin_cpu_supports("sse2");
#else
size_t FillSse2(BYTE*, size_t, ULONG) { return 0; }
size_t MaskSse2(BYTE*, size_t, ULONG, ULONG) { return 0; }
size_t SourceSse2(BYTE*, const BYTE*, size_t, ULONG, ULONG, ULONG, ULONG) { return 0; }
const bool g_sse2 = false;
#endif

// Fills n bytes at d with the 4-byte period that starts at byte q of w.
void FillRow(BYTE* d, size_t n, const BYTE* w, size_t q) {
  const ULONG word = Load(w + q);
  size_t i = g_sse2 ? FillSse2(d, n, word) : 0;
  for (; i + 4 <= n; i += 4) Store(d + i, word);
  for (size_t j = 0; i < n; ++i, ++j) d[i] = w[q + j];
}

// D' = (D & A) ^ B over n bytes; q is the offset in the table's rows.
void MaskRow(BYTE* d, size_t n, const BYTE* a, const BYTE* b, size_t q, size_t period) {
  size_t i = 0;
  if (period == 4) {
    const ULONG wa = Load(a + q), wb = Load(b + q);
    if (g_sse2) i = MaskSse2(d, n, wa, wb);
    for (; i + 4 <= n; i += 4) Store(d + i, (Load(d + i) & wa) ^ wb);
  } else {
    for (; i + 4 <= n; i += 4) {
      Store(d + i, (Load(d + i) & Load(a + q)) ^ Load(b + q));
      q += 4;
      if (q >= period) q -= period;
    }
  }
  for (size_t j = 0; i < n; ++i, ++j) d[i] = BYTE((d[i] & a[q + j]) ^ b[q + j]);
}

// D' = rop(P, S, D) over n bytes.
void RopRow(BYTE* d, const BYTE* s, size_t n, const BYTE* p, size_t q, size_t period,
            const Rop3Eval& rop) {
  size_t i = 0;
  if (period == 4) {
    // With the pattern word fixed the ROP is one of the sixteen functions of
    // S and D, given by its value at the four combinations of S and D.
    const ULONG pw = Load(p + q);
    const ULONG m00 = rop(pw, 0, 0), m01 = rop(pw, 0, ~0u), m10 = rop(pw, ~0u, 0),
                m11 = rop(pw, ~0u, ~0u);
    const ULONG x0 = m00 ^ m01, x1 = m10 ^ m11;
    // A source that lies on the target ahead of it (same memory) is never
    // given here; see TryFastBlit.
    if (g_sse2) i = SourceSse2(d, s, n, m00, x0, m10, x1);
    for (; i + 4 <= n; i += 4) {
      const ULONG sw = Load(s + i), dw = Load(d + i);
      Store(d + i, (sw & (m10 ^ (x1 & dw))) | (~sw & (m00 ^ (x0 & dw))));
    }
  } else {
    for (; i + 4 <= n; i += 4) {
      Store(d + i, rop(Load(p + q), Load(s + i), Load(d + i)));
      q += 4;
      if (q >= period) q -= period;
    }
  }
  for (size_t j = 0; i < n; ++i, ++j) d[i] = BYTE(rop(p[q + j], s[i], d[i]));
}

// The first and one past the last byte that rows [top, bottom) of a
// rectangle n bytes wide reach, whatever the direction of the rows.
struct Span {
  const BYTE* first;
  const BYTE* last;
};
Span RowsSpan(const BYTE* top, const BYTE* bottomRow, size_t n) {
  return top < bottomRow ? Span{top, bottomRow + n} : Span{bottomRow, top + n};
}
bool Overlap(const Span& a, const Span& b) { return a.first < b.last && b.first < a.last; }

}  // namespace

void SetFastPathsEnabled(bool enabled) { g_enabled.store(enabled, std::memory_order_relaxed); }
bool FastPathsEnabled() { return g_enabled.load(std::memory_order_relaxed); }
size_t FastPathsTaken() { return g_taken.load(std::memory_order_relaxed); }

FastResult TryFastBlit(const FastBlit& call) {
  if (!FastPathsEnabled() || !call.rects || call.rects->empty()) return FastResult::kDeclined;
  const ULONG format = call.target->iBitmapFormat;
  const ULONG bpp = BitsPerPixel(format);
  if (bpp < 8 || bpp % 8 != 0) return FastResult::kDeclined;
  const LONG bytesPerPixel = LONG(bpp / 8);
  const ULONG rop3 = call.rop3;
  const bool usesSource = Rop3UsesSource(rop3), usesPattern = Rop3UsesPattern(rop3);
  if (usesSource && (!call.source || call.source->iBitmapFormat != format))
    return FastResult::kDeclined;
  // The copy needs no pattern; every other ROP takes the table, which for a
  // ROP without a pattern holds whatever the brush is (0 without one).
  const bool copy = rop3 == 0xCC;
  PatternTable table;
  if (!copy) {
    Pattern none;
    const Pattern& pattern = usesPattern && call.pattern ? *call.pattern : none;
    if (usesPattern && !call.pattern) return FastResult::kDeclined;
    if (!pattern.solid && (pattern.cx <= 0 || pattern.cy <= 0)) return FastResult::kDeclined;
    if (!BuildTable(pattern, format, rop3, &table)) return FastResult::kDeclined;
  }
  const RECTL& box = call.box;

  std::optional<SurfaceRead> src;
  if (usesSource) {
    const RECTL sbox{box.left + call.dx, box.top + call.dy, box.right + call.dx,
                     box.bottom + call.dy};
    src.emplace(call.source, sbox);
    if (!src->valid()) return FastResult::kFailed;
  }
  SurfaceWrite write(call.target, std::span<const RECTL>(*call.rects));
  if (!write.valid()) return FastResult::kFailed;
  Bits& dst = write.bits();

  // A source in the same memory as the target (a scroll on a host bitmap)
  // is read while it is written: the copy takes it row by row in the order
  // that reads every row before it is overwritten; anything else that
  // overlaps goes to the general evaluator, which reads the source first.
  bool rowsUpward = false;
  if (usesSource && !dst.staged() && !src->bits().staged()) {
    const size_t n = size_t(box.right - box.left) * bytesPerPixel;
    const Bits& s = src->bits();
    const Span ds = RowsSpan(dst.PixelAddress(0, box.left, box.top),
                             dst.PixelAddress(0, box.left, box.bottom - 1), n);
    const Span ss = RowsSpan(s.PixelAddress(0, box.left + call.dx, box.top + call.dy),
                             s.PixelAddress(0, box.left + call.dx, box.bottom - 1 + call.dy), n);
    if (Overlap(ds, ss)) {
      if (!copy || call.rects->size() != 1) return FastResult::kDeclined;
      const BYTE* d0 = dst.PixelAddress(0, box.left, box.top);
      const BYTE* s0 = s.PixelAddress(0, box.left + call.dx, box.top + call.dy);
      const BYTE* d1 = dst.PixelAddress(0, box.left, box.bottom - 1);
      // Rows written at higher addresses than they are read from must go
      // from the highest address down.
      const bool descending = d0 > s0;
      rowsUpward = descending == (d1 > d0);
    }
  }

  std::optional<Rop3Eval> rop;
  if (usesSource) rop.emplace(rop3);
  const LONG srcStep = usesSource ? src->bits().RowStep(0) : 0;
  for (size_t part = 0; part < call.rects->size(); ++part) {
    const RECTL& r = (*call.rects)[part];
    const LONG dstStep = dst.RowStep(part);
    const size_t n = size_t(r.right - r.left) * bytesPerPixel;
    const LONG rows = r.bottom - r.top;
    const LONG first = rowsUpward ? r.bottom - 1 : r.top;
    const LONG dir = rowsUpward ? -1 : 1;
    BYTE* d = dst.PixelAddress(part, r.left, first);
    const BYTE* s =
        usesSource ? src->bits().PixelAddress(0, r.left + call.dx, first + call.dy) : nullptr;
    if (copy) {
      for (LONG k = 0; k < rows; ++k, d += dir * dstStep, s += dir * srcStep) std::memmove(d, s, n);
      continue;
    }
    const size_t q = table.Offset(r.left, call.brushOrg) % table.period;
    LONG py = (first - call.brushOrg.y) % table.cy;
    if (py < 0) py += table.cy;
    for (LONG k = 0; k < rows; ++k, d += dir * dstStep, s += dir * srcStep) {
      const size_t row = size_t(py) * table.stride;
      py += dir;
      if (py == table.cy) py = 0;
      if (py < 0) py = table.cy - 1;
      if (usesSource) {
        RopRow(d, s, n, table.p + row, q, table.period, *rop);
      } else if (table.period == 4 && Load(table.a + row) == 0) {
        FillRow(d, n, table.b + row, q);
      } else {
        MaskRow(d, n, table.a + row, table.b + row, q, table.period);
      }
    }
  }
  dst.MarkWritten();
  g_taken.fetch_add(1, std::memory_order_relaxed);
  return FastResult::kDrawn;
}

}  // namespace z9::render
