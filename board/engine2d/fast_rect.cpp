// The single-rectangle fast path: solid fills and copies from video memory,
// the commands a desktop sends most, decoded and drawn without the general
// parser's group list or the rectangle drawer's per-command set-up. Anything
// else, and any command the general path would refuse, goes to the general
// path untouched: the fast path changes no engine state before it has
// checked that it can draw the whole command.
#include <algorithm>
#include <type_traits>

#include "engine2d/engine_impl.h"

namespace z9::board {

namespace {

using detail::Job;

// First column (row) of a span of n at point p walked forward or backward.
inline int32_t SpanStart(uint32_t p, uint32_t n, bool increasing) {
  return increasing ? static_cast<int32_t>(p) : static_cast<int32_t>(p) - static_cast<int32_t>(n) + 1;
}

// A rectangle as the fast path has decoded and clipped it.
struct Rect {
  int32_t left, top, w, h;
  int32_t x0, x1, y0, y1;
  int32_t srcDx, srcDy;
  bool xInc, yInc;
};

// The cold cases, out of line so that the common ones keep their registers.
// A tiled fill a tile at a time: the lines of one tile row within one tile
// column are 128 bytes apart, a small rectangle of their own.
__attribute__((noinline)) void FillTiled(const Descriptor& dst, uint8_t* mem, uint32_t xb,
                                         int32_t y0, int32_t y1, uint32_t nb, RopMasks m) {
  const uint32_t pitch = dst.PitchBytes();
  for (uint32_t y = static_cast<uint32_t>(y0); y < static_cast<uint32_t>(y1);) {
    const uint32_t lines = std::min(tiling::kTileHeight - y % tiling::kTileHeight,
                                    static_cast<uint32_t>(y1) - y);
    for (uint32_t done = 0; done < nb;) {
      const uint32_t x = xb + done;
      const uint32_t len = std::min(tiling::kTileWidthBytes - x % tiling::kTileWidthBytes, nb - done);
      uint8_t* d = mem + dst.base + tiling::TiledOffset(pitch, x, y);
      if (m.a == 0 && len == tiling::kTileWidthBytes) {
        // Whole tile lines follow each other in memory: one span.
        FillPattern(d, size_t{len} * lines, m.b);
      } else if (m.a == 0) {
        FillRows(d, tiling::kTileWidthBytes, lines, len, m.b);
      } else {
        for (uint32_t k = 0; k < lines; ++k) ApplyMasks(d + k * tiling::kTileWidthBytes, len, m.a, m.b);
      }
      done += len;
    }
    y += lines;
  }
}

// Offset of line byte xb within its line (tiled: from the line's first
// tile) and of line y's first byte, so that a byte lies at
// base + LineOffset(y) + ColumnOffset(xb).
inline uint32_t ColumnOffset(const Descriptor& d, uint32_t xb) {
  return d.layout == tiling::Layout::Tiled
             ? xb / tiling::kTileWidthBytes * tiling::kTileBytes + xb % tiling::kTileWidthBytes
             : xb;
}
inline uint32_t LineOffset(const Descriptor& d, uint32_t y) {
  return d.layout == tiling::Layout::Tiled
             ? y / tiling::kTileHeight * tiling::TilesPerRow(d.PitchBytes()) * tiling::kTileBytes +
                   y % tiling::kTileHeight * tiling::kTileWidthBytes
             : y * d.PitchBytes();
}

// A copy between bitmaps of any layout whose source and destination bytes
// do not meet: pieces that stay within a tile column on both sides. The
// pieces are the same on every line, so they are worked out once.
__attribute__((noinline)) void CopyApart(const Descriptor& dst, const Descriptor& src,
                                         uint8_t* mem, uint32_t dxb, int32_t y0, int32_t y1,
                                         uint32_t sxb, int32_t srcDy, uint32_t nb,
                                         RopRowKernel kernel, const uint8_t* pattern) {
  const bool dTiled = dst.layout == tiling::Layout::Tiled;
  const bool sTiled = src.layout == tiling::Layout::Tiled;
  struct Piece {
    uint32_t d, s, from, len;
  };
  constexpr uint32_t kMaxPieces = 64;
  Piece pieces[kMaxPieces];
  for (uint32_t start = 0; start < nb;) {
    // Up to kMaxPieces pieces of the lines at a time.
    uint32_t count = 0, done = start;
    while (done < nb && count < kMaxPieces) {
      uint32_t len = nb - done;
      if (dTiled) len = std::min(len, tiling::kTileWidthBytes - (dxb + done) % tiling::kTileWidthBytes);
      if (sTiled) len = std::min(len, tiling::kTileWidthBytes - (sxb + done) % tiling::kTileWidthBytes);
      pieces[count++] = {ColumnOffset(dst, dxb + done), ColumnOffset(src, sxb + done), done, len};
      done += len;
    }
    // Runs of lines within one tile row on both sides: there each side's
    // lines are a fixed step apart (128 bytes tiled, the pitch linear).
    const uint32_t dStep = dTiled ? tiling::kTileWidthBytes : dst.PitchBytes();
    const uint32_t sStep = sTiled ? tiling::kTileWidthBytes : src.PitchBytes();
    for (uint32_t y = static_cast<uint32_t>(y0); y < static_cast<uint32_t>(y1);) {
      const uint32_t sy = static_cast<uint32_t>(static_cast<int32_t>(y) + srcDy);
      uint32_t lines = static_cast<uint32_t>(y1) - y;
      if (dTiled) lines = std::min(lines, tiling::kTileHeight - y % tiling::kTileHeight);
      if (sTiled) lines = std::min(lines, tiling::kTileHeight - sy % tiling::kTileHeight);
      uint8_t* d = mem + dst.base + LineOffset(dst, y);
      const uint8_t* s = mem + src.base + LineOffset(src, sy);
      for (uint32_t k = 0; k < count; ++k) {
        const Piece& p = pieces[k];
        if (kernel) {
          for (uint32_t i = 0; i < lines; ++i)
            kernel(d + p.d + i * dStep, s + p.s + i * sStep, pattern + p.from, p.len);
        } else {
          CopyRows(d + p.d, dStep, s + p.s, sStep, lines, p.len);
        }
      }
      y += lines;
    }
    start = done;
  }
}

// A tiled bitmap copied onto itself, line by line in the walk order, each
// line from the source line as it is when the walk reaches it (what the
// engine's walk gives). Lines copied onto themselves are read aside first;
// the caller sends only those whose walk reads ahead of its writes, where
// that equals the pixel walk.
__attribute__((noinline)) void CopyTiledInWalkOrder(const Descriptor& bm, uint8_t* mem,
                                                    uint32_t dxb, int32_t y0, int32_t y1,
                                                    uint32_t sxb, int32_t srcDy, uint32_t nb,
                                                    bool yInc, RopRowKernel kernel,
                                                    const uint8_t* pattern, uint8_t* line) {
  const uint32_t pitch = bm.PitchBytes();
  // The pieces within tile columns on both sides are the same on every
  // line: worked out once when they fit the table.
  struct Piece {
    uint32_t d, s, from, len;
  };
  constexpr uint32_t kMaxPieces = 64;
  Piece pieces[kMaxPieces];
  uint32_t count = 0;
  for (uint32_t done = 0; done < nb && count < kMaxPieces;) {
    const uint32_t len =
        std::min({nb - done, tiling::kTileWidthBytes - (dxb + done) % tiling::kTileWidthBytes,
                  tiling::kTileWidthBytes - (sxb + done) % tiling::kTileWidthBytes});
    pieces[count++] = {ColumnOffset(bm, dxb + done), ColumnOffset(bm, sxb + done), done, len};
    done += len;
  }
  const bool tabled = count < kMaxPieces || pieces[kMaxPieces - 1].from + pieces[kMaxPieces - 1].len == nb;
  for (int32_t k = 0; k < y1 - y0; ++k) {
    const uint32_t y = static_cast<uint32_t>(yInc ? y0 + k : y1 - 1 - k);
    const uint32_t sy = static_cast<uint32_t>(static_cast<int32_t>(y) + srcDy);
    if (srcDy == 0) {
      tiling::ReadTiledRow(mem, bm.base, pitch, sxb, sy, line, nb);
      tiling::ForEachTiledRun(bm.base, pitch, dxb, y, nb, [&](uint32_t from, uint32_t at, uint32_t len) {
        if (kernel)
          kernel(mem + at, line + from, pattern + from, len);
        else
          std::memcpy(mem + at, line + from, len);
      });
      continue;
    }
    uint8_t* d = mem + bm.base + LineOffset(bm, y);
    const uint8_t* s = mem + bm.base + LineOffset(bm, sy);
    if (tabled) {
      for (uint32_t i = 0; i < count; ++i) {
        const Piece& p = pieces[i];
        if (kernel)
          kernel(d + p.d, s + p.s, pattern + p.from, p.len);
        else
          CopyRows(d + p.d, 0, s + p.s, 0, 1, p.len);
      }
      continue;
    }
    for (uint32_t done = 0; done < nb;) {
      const uint32_t len =
          std::min({nb - done, tiling::kTileWidthBytes - (dxb + done) % tiling::kTileWidthBytes,
                    tiling::kTileWidthBytes - (sxb + done) % tiling::kTileWidthBytes});
      uint8_t* to = d + ColumnOffset(bm, dxb + done);
      const uint8_t* from = s + ColumnOffset(bm, sxb + done);
      if (kernel)
        kernel(to, from, pattern + done, len);
      else
        std::memcpy(to, from, len);
      done += len;
    }
  }
}

// Bytes [lo, hi) of video memory that line bytes [0, xb1) of lines
// [y0, y1) of a bitmap can reach (a linear line may run past its pitch).
inline void LineExtent(const Descriptor& d, uint32_t xb1, int32_t y0, int32_t y1, uint64_t* lo,
                       uint64_t* hi) {
  const uint64_t pitch = d.PitchBytes();
  if (d.layout == tiling::Layout::Tiled) {
    const uint64_t tileRow = uint64_t{tiling::TilesPerRow(d.PitchBytes())} * tiling::kTileBytes;
    *lo = d.base + uint64_t(y0 / tiling::kTileHeight) * tileRow;
    *hi = d.base + uint64_t((y1 - 1) / tiling::kTileHeight + 1) * tileRow;
  } else {
    *lo = d.base + uint64_t(y0) * pitch;
    *hi = d.base + uint64_t(y1 - 1) * pitch + std::max<uint64_t>(pitch, xb1);
  }
}

__attribute__((noinline)) void CopyGeneral(const Rect& r, uint8_t rop, const Descriptor& dst,
                                           const Descriptor& src, const Descriptor& secondary,
                                           uint32_t foreground, uint32_t background, uint8_t* mem,
                                           uint32_t memSize, detail::Scratch& scratch) {
  Job job;
  job.w = r.w;
  job.h = r.h;
  job.xInc = r.xInc;
  job.yInc = r.yInc;
  job.left = r.left;
  job.top = r.top;
  job.x0 = r.x0, job.x1 = r.x1, job.y0 = r.y0, job.y1 = r.y1;
  job.srcDx = r.srcDx;
  job.srcDy = r.srcDy;
  detail::DrawSetup setup;
  setup.rop = rop;
  setup.source = detail::SourceKind::Memory;
  detail::DrawState s;
  s.mem = mem;
  s.memSize = memSize;
  s.dst = dst;
  s.src = src;
  s.secondary = secondary;
  s.foreground = foreground;
  s.background = background;
  detail::Work work;
  detail::DrawJobs(&job, 1, setup, s, scratch, work);
}

// True when no source byte of a copy lies among its destination bytes:
// the extents of the lines they use do not meet, or they are one bitmap
// and the rectangles do not meet (a tiled source never reaches past its
// pitch).
bool CopyIsApart(const Descriptor& dst, const Descriptor& src, int32_t x0, int32_t x1, int32_t y0,
                 int32_t y1, int32_t srcDx, int32_t srcDy) {
  uint64_t dLo, dHi, sLo, sHi;
  LineExtent(dst, static_cast<uint32_t>(x1) * dst.bytesPerPixel, y0, y1, &dLo, &dHi);
  LineExtent(src, static_cast<uint32_t>(x1 + srcDx) * src.bytesPerPixel, y0 + srcDy, y1 + srcDy,
             &sLo, &sHi);
  if (sHi <= dLo || dHi <= sLo) return true;
  const bool same = dst.base == src.base && dst.PitchBytes() == src.PitchBytes() &&
                    dst.layout == src.layout && dst.layout == tiling::Layout::Tiled;
  if (!same) return false;
  const uint32_t ady = static_cast<uint32_t>(srcDy < 0 ? -srcDy : srcDy);
  const uint32_t adx = static_cast<uint32_t>(srcDx < 0 ? -srcDx : srcDx);
  return ady >= static_cast<uint32_t>(y1 - y0) || adx >= static_cast<uint32_t>(x1 - x0);
}

}  // namespace

FastHeader DecodeFastHeader(uint32_t h) {
  FastHeader f;
  f.header = h;
  const uint32_t opByte = h >> 24;
  if (opByte < 0x48 || opByte > 0x4B) return f;
  // No pattern, no transparency.
  if (h & (GE_PAT_MASK | GE_PAT_TRANSPARENCY | GE_SRC_TRANSPARENCY)) return f;
  switch (h & GE_DST_MASK) {
    case GE_DST_GLOBAL: f.dst = FastHeader::Global; break;
    case GE_DST_SECONDARY: f.dst = FastHeader::Secondary; break;
    case GE_DST_PRIMARY_NEW: f.dst = FastHeader::PrimaryNew; break;
    case GE_DST_SECONDARY_NEW: f.dst = FastHeader::SecondaryNew; break;
    default: return f;
  }
  switch (h & GE_SRC_MASK) {
    case GE_SRC_NONE: f.src = FastHeader::None; break;
    case GE_SRC_GLOBAL: f.src = FastHeader::Global; break;
    case GE_SRC_PRIMARY: f.src = FastHeader::Primary; break;
    case GE_SRC_SECONDARY_NEW: f.src = FastHeader::SecondaryNew; break;
    default: return f;
  }
  // Descriptor words: the source's first, then the destination's.
  const bool srcNew = f.src == FastHeader::SecondaryNew;
  const bool dstNew = f.dst == FastHeader::PrimaryNew || f.dst == FastHeader::SecondaryNew;
  f.srcDescAt = 1;
  f.dstDescAt = static_cast<uint8_t>(1 + (srcNew ? 2 : 0));
  f.clipAt = static_cast<uint8_t>(f.dstDescAt + (dstNew ? 2 : 0));
  f.rop = static_cast<uint8_t>(h >> GE_ROP_SHIFT);
  f.colourWord = (h & GE_COLOR_WORDS) != 0;
  // A fill without its colour word draws with the last colour, and a copy
  // whose ROP ignores S is drawn as a fill: both by the general path.
  if (f.src == FastHeader::None && !f.colourWord) return f;
  if (f.src != FastHeader::None && RopIgnoresSource(f.rop)) return f;
  switch (h & GE_CLIP_MASK) {
    case 0: f.clipWords = 0; break;
    case GE_CLIP_LEFT_RIGHT: f.clipWords = 1; break;
    case GE_CLIP_RECTANGLE: f.clipWords = 2; break;
    default: return f;
  }
  f.pointsAt = static_cast<uint8_t>(f.clipAt + f.clipWords + (f.colourWord ? 1 : 0));
  f.length = static_cast<uint8_t>(f.pointsAt + (f.src != FastHeader::None ? 3 : 2));
  f.xInc = (h & GE_XINC) != 0;
  f.yInc = (h & GE_YINC) != 0;
  f.usable = true;
  return f;
}

bool Engine2D::ExecuteFastRect(const uint32_t* w, size_t count, uint64_t* cycles, size_t* length) {
  // Drivers repeat the same header: its decoding is kept.
  if (w[0] != fastHeader_.header) fastHeader_ = DecodeFastHeader(w[0]);
  const FastHeader& f = fastHeader_;
  if (!f.usable) return false;
  const size_t n = f.length;
  // One rectangle group, complete: the next word starts another command.
  if (n > count || (n < count && !IsOperationWord(w[n]))) return false;
  // One instance per kind, so that each keeps only what it needs live.
  const bool copy = f.src != FastHeader::None;
  const bool loads = f.src == FastHeader::SecondaryNew || f.dst == FastHeader::PrimaryNew ||
                     f.dst == FastHeader::SecondaryNew;
  if (copy)
    return loads ? FastRectOf<true, true>(w, cycles, length) : FastRectOf<true, false>(w, cycles, length);
  return loads ? FastRectOf<false, true>(w, cycles, length) : FastRectOf<false, false>(w, cycles, length);
}

template <bool kCopy, bool kLoads>
bool Engine2D::FastRectOf(const uint32_t* w, uint64_t* cycles, size_t* length) {
  const FastHeader& f = fastHeader_;
  const size_t n = f.length;
  // Descriptors loaded by the command, in the order the general path loads
  // them: the source's into the secondary, then the destination's.
  struct Loaded {
    Descriptor src, dst;
  };
  std::conditional_t<kLoads, Loaded, char> loaded{};
  const Descriptor* dst = f.dst == FastHeader::Global ? &global_ : &secondary_;
  const Descriptor* src = nullptr;
  if constexpr (kCopy) src = f.src == FastHeader::Global ? &global_ : &primary_;
  if constexpr (kLoads) {
    if (f.src == FastHeader::SecondaryNew) {
      loaded.src = DecodeDescriptor(w[f.srcDescAt], w[f.srcDescAt + 1]);
      src = &loaded.src;
      if (f.dst == FastHeader::Secondary) dst = &loaded.src;
    }
    if (f.dst == FastHeader::PrimaryNew || f.dst == FastHeader::SecondaryNew) {
      loaded.dst = DecodeDescriptor(w[f.dstDescAt], w[f.dstDescAt + 1]);
      dst = &loaded.dst;
      if (f.dst == FastHeader::PrimaryNew && f.src == FastHeader::Primary) src = &loaded.dst;
    }
  }
  if (!dst->valid) return false;
  const uint32_t bpp = dst->bytesPerPixel;
  if (kCopy && (!src->valid || src->bytesPerPixel != bpp)) return false;
  const uint8_t rop = f.rop;
  const bool colourWord = f.colourWord;
  const size_t colourAt = f.clipAt + f.clipWords;
  const size_t pointsAt = f.pointsAt;
  const bool clipped = f.clipWords != 0;
  ClipBounds clipBounds;
  const uint32_t* cw = w + f.clipAt;
  if (f.clipWords == 1)
    clipBounds = {static_cast<int32_t>(LowHalf(cw[0])), 0, static_cast<int32_t>(HighHalf(cw[0])),
                  INT32_MAX};
  else if (f.clipWords == 2)
    clipBounds = {static_cast<int32_t>(LowHalf(cw[0])), static_cast<int32_t>(HighHalf(cw[0])),
                  static_cast<int32_t>(LowHalf(cw[1])), static_cast<int32_t>(HighHalf(cw[1]))};

  const uint32_t srcPoint = kCopy ? w[pointsAt] : 0;
  const uint32_t dstPoint = w[pointsAt + (kCopy ? 1 : 0)];
  const uint32_t size = w[pointsAt + (kCopy ? 2 : 1)];
  const uint32_t width = LowHalf(size), height = HighHalf(size);
  if (width == 0 || height == 0) return false;
  const bool xInc = f.xInc, yInc = f.yInc;
  // Points are 16-bit and spans at most 0xFFFF, so 32-bit arithmetic holds
  // every column and row; addresses are formed in 64 bits.
  const int32_t left = SpanStart(LowHalf(dstPoint), width, xInc);
  const int32_t top = SpanStart(HighHalf(dstPoint), height, yInc);
  int32_t x0 = std::max(left, 0), x1 = std::min<int32_t>(left + width, dst->pitchPixels);
  int32_t y0 = std::max(top, 0), y1 = top + height;
  if (clipped) {
    x0 = std::max(x0, clipBounds.left);
    x1 = std::min<int64_t>(x1, int64_t{clipBounds.right} + 1);
    y0 = std::max(y0, clipBounds.top);
    y1 = std::min<int64_t>(y1, int64_t{clipBounds.bottom} + 1);
  }
  if (x0 >= x1 || y0 >= y1) return false;
  const uint32_t nb = static_cast<uint32_t>(x1 - x0) * bpp;
  const uint32_t rows = static_cast<uint32_t>(y1 - y0);
  if (tiling::ReachEnd(dst->Surface(), static_cast<uint32_t>(x1) * bpp, static_cast<uint32_t>(y1)) >
      memSize_)
    return false;
  int32_t srcDx = 0, srcDy = 0;
  if constexpr (kCopy) {
    srcDx = SpanStart(LowHalf(srcPoint), width, xInc) - left;
    srcDy = SpanStart(HighHalf(srcPoint), height, yInc) - top;
    const int32_t sx0 = x0 + srcDx, sx1 = x1 + srcDx, sy0 = y0 + srcDy, sy1 = y1 + srcDy;
    // The general path refuses these (a source pixel without an address,
    // a tiled source read beyond its pitch, a source past the memory).
    if (sx0 < 0 || sy0 < 0) return false;
    if (src->layout == tiling::Layout::Tiled && sx1 > static_cast<int32_t>(src->pitchPixels))
      return false;
    if (sx1 > 0xFFFF * 2 || sy1 > 0xFFFF * 2) return false;
    if (tiling::ByteAddress(src->Surface(), static_cast<uint32_t>(sx1) * bpp - 1,
                            static_cast<uint32_t>(sy1 - 1)) + 1 > memSize_)
      return false;
  }

  // From here on the command is executed. Every byte it touches lies below
  // the memory size, so offsets and byte counts fit 32 bits.
  ++commands_;
  if constexpr (kLoads) {
    if (f.src == FastHeader::SecondaryNew) secondary_ = loaded.src;
    if (f.dst == FastHeader::PrimaryNew) primary_ = loaded.dst;
    if (f.dst == FastHeader::SecondaryNew) secondary_ = loaded.dst;
  }
  if (colourWord) lastForeground_ = w[colourAt];
  const uint32_t pitch = dst->PitchBytes();
  uint32_t bytesRead = 0;
  if constexpr (!kCopy) {
    // P and S are both the colour word: D' = (D & A) ^ B, rows independent.
    const uint32_t colour = detail::Replicate(lastForeground_, bpp);
    if (rop != fillRop_ || colour != fillColour_) {
      fillRop_ = rop;
      fillColour_ = colour;
      fillMasks_ = MasksFor(rop, colour, colour);
    }
    const RopMasks m = fillMasks_;
    if (dst->layout == tiling::Layout::Linear) {
      uint8_t* d = mem_ + dst->base + static_cast<uint32_t>(y0) * pitch + static_cast<uint32_t>(x0) * bpp;
      if (m.a == 0 && nb < 64) {
        for (uint32_t y = 0; y < rows; ++y, d += pitch) FillShort(d, nb, m.b);
      } else if (m.a == 0) {
        FillRows(d, pitch, rows, nb, m.b);
      } else if (nb < 16) {
        for (uint32_t y = 0; y < rows; ++y, d += pitch) ApplyMasksShort(d, nb, m.a, m.b);
      } else {
        for (uint32_t y = 0; y < rows; ++y, d += pitch) ApplyMasks(d, nb, m.a, m.b);
      }
    } else {
      FillTiled(*dst, mem_, x0 * bpp, y0, y1, nb, m);
    }
  } else {
    bytesRead = nb * rows;
    const uint32_t sPitch = src->PitchBytes();
    const bool linear =
        dst->layout == tiling::Layout::Linear && src->layout == tiling::Layout::Linear;
    const uint32_t dLo = dst->base + static_cast<uint32_t>(y0) * pitch + static_cast<uint32_t>(x0) * bpp;
    const uint32_t sLo = src->base + static_cast<uint32_t>(y0 + srcDy) * sPitch +
                         static_cast<uint32_t>(x0 + srcDx) * bpp;
    const uint32_t dHi = dLo + (rows - 1) * pitch + nb;
    const uint32_t sHi = sLo + (rows - 1) * sPitch + nb;
    // Apart: the address ranges do not meet, or one linear bitmap with
    // rectangles that do not meet and a source within the bitmap's columns.
    const bool sameBitmap = dst->base == src->base && pitch == sPitch;
    const bool rectsApart =
        sameBitmap && x1 + srcDx <= static_cast<int32_t>(src->pitchPixels) &&
        (static_cast<uint32_t>(srcDy < 0 ? -srcDy : srcDy) >= rows ||
         static_cast<uint32_t>(srcDx < 0 ? -srcDx : srcDx) >= static_cast<uint32_t>(x1 - x0));
    // A ROP other than a plain copy runs its row kernel; without a pattern
    // P is the colour word (a ROP without P reads the row and ignores it).
    RopRowKernel kernel = nullptr;
    uint8_t* p = nullptr;
    auto prepareRop = [&] {
      if (rop == 0xCC) return;
      kernel = RopKernel(rop);
      p = state_->scratch.Get(state_->scratch.pat, nb);
      if (!RopIgnoresPattern(rop)) FillPattern(p, nb, detail::Replicate(lastForeground_, bpp));
    };
    if (linear && (sHi <= dLo || dHi <= sLo || rectsApart)) {
      // Apart in memory: the walk order cannot change the result.
      uint8_t* d = mem_ + dLo;
      const uint8_t* sp = mem_ + sLo;
      prepareRop();
      if (!kernel) {
        CopyRows(d, pitch, sp, sPitch, rows, nb);
      } else {
        for (uint32_t y = 0; y < rows; ++y, d += pitch, sp += sPitch) kernel(d, sp, p, nb);
      }
    } else if (!linear && CopyIsApart(*dst, *src, x0, x1, y0, y1, srcDx, srcDy)) {
      prepareRop();
      CopyApart(*dst, *src, mem_, static_cast<uint32_t>(x0) * bpp, y0, y1,
                static_cast<uint32_t>(x0 + srcDx) * bpp, srcDy, nb, kernel, p);
    } else if (!linear && dst->layout == tiling::Layout::Tiled && dst->base == src->base &&
               pitch == sPitch && src->layout == tiling::Layout::Tiled &&
               (srcDy != 0 || (xInc ? srcDx >= 0 : srcDx <= 0))) {
      // One tiled bitmap onto itself (scrolling): line by line in the walk
      // order; a line onto itself only when the walk reads ahead.
      prepareRop();
      uint8_t* line = state_->scratch.Get(state_->scratch.row, nb);
      CopyTiledInWalkOrder(*dst, mem_, static_cast<uint32_t>(x0) * bpp, y0, y1,
                           static_cast<uint32_t>(x0 + srcDx) * bpp, srcDy, nb, yInc, kernel, p,
                           line);
    } else {
      // Overlapping: the general rectangle drawer, on this one job.
      const Rect r{left, top, static_cast<int32_t>(width), static_cast<int32_t>(height),
                   x0,   x1,  y0,
                   y1,   srcDx, srcDy, xInc, yInc};
      CopyGeneral(r, rop, *dst, *src, secondary_, lastForeground_, lastBackground_, mem_, memSize_,
                  state_->scratch);
    }
  }
  const uint32_t bytesWritten = nb * rows;
  // Both byte counts are below the memory size: the sum fits 32 bits.
  const uint64_t spent = static_cast<uint32_t>(kCommandCycles) + static_cast<uint32_t>(n) +
                         (bytesWritten + 7) / 8 + (bytesRead + 7) / 8;
  *cycles += spent;
  *length = n;
  if (trace_) {
    // What the command touched, for the board's checking mode.
    std::vector<Reach>& reach = state_->reach;
    reach.clear();
    detail::Work noted;
    noted.reach = &reach;
    detail::NoteReach(noted, *dst, x0, x1, y0, y1);
    if (kCopy) detail::NoteReach(noted, *src, x0 + srcDx, x1 + srcDx, y0 + srcDy, y1 + srcDy);
    trace_(CommandTrace{std::span<const uint32_t>(w, n), Fault::None, spent, reach});
  }
  return true;
}

}  // namespace z9::board
