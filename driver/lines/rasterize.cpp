// The cosmetic-line rasteriser: the grid-intersection (diamond) rule on
// 28.4 end points, first pixel in, last pixel out, with integer arithmetic
// only. Each segment is reflected into the first half-octant (x increasing,
// y increasing, x extent at least the y extent), its first and last pixel
// found, clipped, and walked as strips of pixels along the major axis (or
// along the diagonal when the slope is above one half), which the strip
// drawers turn into engine commands.
#include "lines/lines.h"

namespace {

// Rounding of ties at one half, by reflection: index (flags >> 2) & 7.
// Indices 5 and 7 (SlopeOne with FlipDiagonal) cannot occur.
const ULONG kRoundTable[8] = {0x8080, 0x8080, 0x0080, 0x8000, 0x8000, 0, 0x0080, 0};

// Unsigned division of a 64-bit dividend by a 32-bit divisor, in 32 bits
// whenever the dividend's high word is 0. Only the quotient's low 32 bits
// are used.
inline ULONG Divide(ULONGLONG v, ULONG d, ULONG* remainder = nullptr) {
  ULONG q, r;
  if ((v >> 32) == 0) {
    q = ULONG(v) / d;
    r = ULONG(v) % d;
  } else {
    q = ULONG(v / d);
    r = ULONG(v % d);
  }
  if (remainder) *remainder = r;
  return q;
}

inline LONG Abs(LONG v) { return v < 0 ? -v : v; }

// The state of one segment after reflection.
struct Segment {
  ULONG fl;
  LONG x, y;       // whole-pixel origin of the reflected start point
  ULONG dM, dN;    // major and minor extents (28.4)
  LONGLONG gamma;  // the minor-axis error at the origin
  LONGLONG beta;
};

// Which run of pixels (x0 ... x1, relative to the origin) the segment
// covers, and the minor coordinate y0 of its first pixel.
struct Span {
  LONG x0, x1, y0;
};

void DrawStrips(PDEV* pdev, Segment s, Span span, const PFN_StripDrawer* drawers, ULONG rop) {
  LONG sx = s.x + span.x0, sy = s.y + span.y0;
  if (s.fl & FlipDiagonal) {
    LONG t = sx;
    sx = sy;
    sy = t;
  }
  if (s.fl & FlipVertical) sy = -sy;
  LONGLONG c = LONGLONG(span.x1) - span.x0 + 1;
  // Clipping can leave no pixel; a strip is never empty.
  if (c <= 0) return;

  ULONG dN = s.dN;
  LONGLONG beta = s.beta;
  LONG x0 = span.x0, y0 = span.y0;
  if (2 * ULONGLONG(dN) > s.dM) {
    s.fl |= HalfFlip;
    beta = s.gamma - LONGLONG(s.dM);
    dN = s.dM - dN;
    y0 = x0 - y0;
  }

  PFN_StripDrawer drawer = drawers[s.fl & 3];
  StripBatch batch;
  batch.flips = s.fl;
  batch.x = sx;
  batch.y = sy;
  batch.count = 0;

  LONGLONG i;
  ULONGLONG r = 0;
  ULONG dI = 0, dR = 0;
  if (dN == 0) {
    i = 0x7FFFFFFF;
  } else {
    LONGLONG u = (LONGLONG(y0) + 1) * LONGLONG(s.dM) + beta;
    ULONG rem;
    i = LONGLONG(Divide(ULONGLONG(u), dN, &rem)) - x0 + 1;
    r = rem;
    dI = s.dM / dN;
    dR = s.dM % dN;
  }
  for (;;) {
    c -= i;
    if (c <= 0) break;
    batch.lengths[batch.count++] = LONG(i);
    if (batch.count == kStripsPerBatch) {
      drawer(pdev, &batch, rop);
      batch.count = 0;
    }
    i = dI;
    r += dR;
    if (r >= dN) {
      r -= dN;
      ++i;
    }
  }
  batch.lengths[batch.count++] = LONG(c + i);
  drawer(pdev, &batch, rop);
}

// y of the reflected line at column x, relative to the origin.
inline LONG MinorAt(const Segment& s, LONG x) {
  return LONG(Divide(ULONGLONG(LONGLONG(x) * LONGLONG(s.dN) + s.gamma), s.dM));
}
// First column whose minor coordinate reaches y (less one).
inline LONG MajorAt(const Segment& s, LONG y) {
  return LONG(Divide(ULONGLONG(LONGLONG(y) * LONGLONG(s.dM) + s.beta), s.dN));
}

// Clips a span against one rectangle (already reflected); false when
// nothing of the segment is inside.
bool ClipSpan(const Segment& s, const RECTL& rect, Span* span) {
  LONG L = rect.left - s.x, R = rect.right - s.x, T = rect.top - s.y, B = rect.bottom - s.y;
  if (B <= span->y0 || R <= span->x0 || L > span->x1) return false;
  if (span->x1 >= R) span->x1 = R - 1;
  LONG y1 = MinorAt(s, span->x1);
  if (T > y1) return false;
  if (B <= y1) {
    // A horizontal segment never reaches here (y1 = y0 < B).
    if (s.dN == 0) return false;
    span->x1 = MajorAt(s, B);
  }
  if (L > span->x0) {
    span->x0 = L;
    span->y0 = MinorAt(s, L);
    if (B <= span->y0) return false;
  }
  if (T > span->y0) {
    if (s.dN == 0) return false;
    span->y0 = T;
    span->x0 = MajorAt(s, T) + 1;
    if (span->x0 >= R) return false;
  }
  return true;
}

// Steps 1-11: reflection, the origin, the error terms and the first and
// last pixel. False when the segment draws no pixel.
bool SetUp(POINTFIX p, POINTFIX q, ULONG flags, Segment* s, Span* span) {
  ULONG fl = flags;
  if (p.x > q.x) {
    POINTFIX t = p;
    p = q;
    q = t;
    fl |= FlipHorizontal;
  }
  // Extents are taken in 64 bits so that end points far apart at the ends
  // of the 28.4 range keep their direction; each fits 32 bits unsigned.
  LONGLONG M0 = p.x, N0 = p.y;
  ULONG dM = ULONG(LONGLONG(q.x) - M0);
  LONGLONG dy = LONGLONG(q.y) - N0;
  if (dy < 0) {
    N0 = -N0;
    dy = -dy;
    fl |= FlipVertical;
  }
  ULONG dN = ULONG(dy);
  // A segment of no length has no pixel (the last pixel is left out).
  if (dM == 0 && dN == 0) return false;
  if (dN >= dM) {
    if (dN == dM) {
      fl |= SlopeOne;
    } else {
      ULONG t = dM;
      dM = dN;
      dN = t;
      LONGLONG u = M0;
      M0 = N0;
      N0 = u;
      fl |= FlipDiagonal;
    }
  }
  fl |= kRoundTable[(fl >> 2) & 7];

  s->x = LONG(M0 >> 4);
  s->y = LONG(N0 >> 4);
  const LONG m0 = LONG(M0 & 15), n0 = LONG(N0 & 15);
  LONGLONG gamma = LONGLONG(dM) * (n0 + 8) - LONGLONG(dN) * m0;
  if (fl & RoundVerticalDown) --gamma;
  gamma >>= 4;
  s->gamma = gamma;
  s->beta = ~gamma;
  s->dM = dM;
  s->dN = dN;

  LONG x1 = LONG((ULONGLONG(m0) + dM) >> 4);
  LONG M1 = LONG((ULONGLONG(m0) + dM) & 15), N1 = LONG((ULONGLONG(n0) + dN) & 15);
  LONG h = (fl & RoundHorizontalDown) ? 1 : 0;
  auto roundsUp = [h](LONG v) { return v + 8 - h >= 16; };
  // E >= limit with E's high word tested first: a negative E never passes.
  auto atLeast = [](LONGLONG e, LONGLONG limit) { return e >= 0 && e >= limit; };

  LONG x0, y0;
  if (fl & FlipHorizontal) {
    if (N1 == 0) {
      if (roundsUp(M1)) ++x1;
    } else if (Abs(N1 - 8) + M1 > 16) {
      ++x1;
    }
    LONGLONG delta = 0;
    bool decided = false;
    if ((fl & SlopeOne) && !(fl & RoundHorizontalDown)) {
      if (N1 > 0 && M1 == N1 + 8) ++x1;
      if (n0 > 0 && m0 == n0 + 8) {
        x0 = 2;
        delta = dN;
        decided = true;
      }
    }
    if (!decided) {
      x0 = 1;
      if (n0 == 0) {
        if (roundsUp(m0)) {
          x0 = 2;
          delta = dN;
        }
      } else if (Abs(n0 - 8) + m0 > 16) {
        x0 = 2;
        delta = dN;
      }
    }
    LONGLONG e = gamma + delta;
    if (atLeast(e, 2 * LONGLONG(dM) - LONGLONG(dN)))
      y0 = 2;
    else if (atLeast(e, LONGLONG(dM) - LONGLONG(dN)))
      y0 = 1;
    else
      y0 = 0;
  } else {
    --x1;
    if (M1 > 0) {
      if (N1 == 0) {
        if (roundsUp(M1)) ++x1;
      } else if (Abs(N1 - 8) <= M1) {
        ++x1;
      }
    }
    bool decided = false;
    if ((fl & SlopeOne) && (fl & RoundHorizontalDown)) {
      if (M1 > 0 && N1 == M1 + 8) --x1;
      if (m0 > 0 && n0 == m0 + 8) {
        x0 = 0;
        decided = true;
      }
    }
    if (!decided) {
      x0 = 0;
      if (m0 > 0) {
        if (n0 == 0) {
          if (roundsUp(m0)) x0 = 1;
        } else if (Abs(n0 - 8) <= m0) {
          x0 = 1;
        }
      }
    }
    y0 = atLeast(gamma, LONGLONG(dM) - (x0 == 1 ? LONGLONG(dN) : 0)) ? 1 : 0;
  }
  s->fl = fl;
  span->x0 = x0;
  span->x1 = x1;
  span->y0 = y0;
  return LONGLONG(x1) - x0 + 1 > 0;
}

}  // namespace

void BuildClipRects(const RECTL& c, RECTL rects[4]) {
  rects[0] = RECTL{c.left, c.top, c.right, c.bottom};
  rects[1] = RECTL{c.top, c.left, c.bottom, c.right};
  rects[2] = RECTL{c.left, 1 - c.bottom, c.right, 1 - c.top};
  rects[3] = RECTL{1 - c.bottom, c.left, 1 - c.top, c.right};
}

BOOL RasterizeLines(PDEV* pdev, const POINTFIX* first, const POINTFIX* next, const RUN* runs,
                    ULONG count, const RECTL* clipRects, const PFN_StripDrawer* drawers,
                    ULONG flags, ULONG rop) {
  if (flags & ComplexClip) {
    Segment s;
    Span whole;
    if (!SetUp(*first, *next, flags, &s, &whole)) return TRUE;
    LONG n = whole.x1 - whole.x0 + 1;
    LONG xStart = whole.x0;
    for (ULONG k = 0; k < count; ++k) {
      Span span;
      if (s.fl & FlipHorizontal) {
        span.x0 = xStart + n - runs[k].iStop - 1;
        span.x1 = xStart + n - runs[k].iStart - 1;
      } else {
        span.x0 = xStart + runs[k].iStart;
        span.x1 = xStart + runs[k].iStop;
      }
      span.y0 = MinorAt(s, span.x0);
      DrawStrips(pdev, s, span, drawers, rop);
    }
    return TRUE;
  }
  POINTFIX from = *first;
  for (ULONG k = 0; k < count; ++k) {
    POINTFIX to = next[k];
    Segment s;
    Span span;
    if (SetUp(from, to, flags, &s, &span) &&
        (!(flags & SimpleClip) || ClipSpan(s, clipRects[(s.fl >> 2) & 3], &span)))
      DrawStrips(pdev, s, span, drawers, rop);
    from = to;
  }
  return TRUE;
}
