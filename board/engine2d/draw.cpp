// The rectangle drawer shared by rectangle and glyph commands: clipping,
// reach checks and the row kernels.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "engine2d/engine_impl.h"

namespace z9::board::detail {

namespace {

constexpr uint8_t kSrcCopy = 0xCC;

void BuildPattern(const Job& job, const DrawSetup& setup, const DrawState& s, PatternTable* t) {
  const uint32_t bpp = s.dst.bytesPerPixel;
  const uint32_t fg = Replicate(s.foreground, bpp), bg = Replicate(s.background, bpp);
  switch (setup.pattern) {
    case PatSelect::None:
      // Without a pattern, P is the foreground colour word (the solid colour
      // of fills and lines). Constant: only the first pattern row is read.
      std::fill(t->value, t->value + 8, fg);
      std::fill(t->keep, t->keep + 8, false);
      t->constant = true;
      return;
    case PatSelect::Mono8x8:
      for (uint32_t i = 0; i < 64; ++i) {
        const uint32_t row = (job.monoPattern[i / 32] >> (8 * ((i / 8) % 4))) & 0xFF;
        const bool bit = (row >> (7 - i % 8)) & 1;
        t->value[i] = bit ? fg : bg;
        t->keep[i] = !bit && setup.patTransparent;
      }
      t->constant = RopIgnoresPattern(setup.rop) && !setup.patTransparent;
      return;
    case PatSelect::Secondary:
      // Row r of the pattern is line r of the secondary bitmap, pixels in
      // the destination's format, read once before the command draws.
      for (uint32_t i = 0; i < 64; ++i) {
        const uint64_t at = tiling::ByteAddress(s.secondary.Surface(), (i % 8) * bpp, i / 8);
        t->value[i] = Replicate(LoadPixel(s.mem + at, bpp), bpp);
        t->keep[i] = false;
      }
      t->constant = RopIgnoresPattern(setup.rop);
      return;
  }
}

// Index of the host row for destination row y.
inline size_t WalkRow(const Job& job, int64_t y) {
  return static_cast<size_t>(job.yInc ? y - job.top : job.top + job.h - 1 - y);
}

inline uint64_t RowAddress(const Descriptor& d, int64_t x, int64_t y) {
  return tiling::ByteAddress(d.Surface(), static_cast<uint32_t>(x) * d.bytesPerPixel,
                             static_cast<uint32_t>(y));
}

// How a segment's source pixels are taken: straight from video memory, or
// copied aside first because the segment's writes may reach them.
enum class SourceRead : uint8_t { Direct, Buffered };

bool SameGeometry(const Descriptor& a, const Descriptor& b) {
  return a.base == b.base && a.PitchBytes() == b.PitchBytes() && a.layout == b.layout &&
         a.bytesPerPixel == b.bytesPerPixel;
}

class JobDrawer {
 public:
  JobDrawer(const Job& job, const DrawSetup& setup, const DrawState& s, Scratch& scratch,
            Work& work)
      : job_(job), setup_(setup), s_(s), scratch_(scratch), work_(work),
        bpp_(s.dst.bytesPerPixel),
        nb_(static_cast<uint32_t>(job.x1 - job.x0) * bpp_), pat_(scratch.patterns.table),
        masks_(scratch.patterns.masks) {
    PatternCache& cache = scratch.patterns;
    PatternCache::Key key;
    key.pattern = setup.pattern;
    key.source = setup.source;
    key.rop = setup.rop;
    key.patTransparent = setup.patTransparent;
    key.srcTransparent = setup.srcTransparent;
    key.bytesPerPixel = bpp_;
    key.foreground = s.foreground;
    key.background = s.background;
    key.mono[0] = job.monoPattern[0];
    key.mono[1] = job.monoPattern[1];
    if (cache.tableValid && cache.key == key) return;
    BuildPattern(job, setup, s, &cache.table);
    cache.key = key;
    cache.tableValid = setup.pattern != PatSelect::Secondary;
    cache.masksValid = false;
  }

  void Draw() {
    const bool colourSource =
        setup_.source == SourceKind::Memory || setup_.source == SourceKind::HostColor;
    if (colourSource && (!RopIgnoresSource(setup_.rop) || setup_.srcTransparent))
      DrawVaryingSource();
    else
      DrawMasked();
    work_.bytesWritten += uint64_t{nb_} * static_cast<uint64_t>(job_.y1 - job_.y0);
  }

 private:
  // --- P and S fixed per pixel: D' = (D & A) ^ B ---------------------------

  void DrawMasked() {
    const bool mono = setup_.source == SourceKind::HostMono;
    PatternCache& cache = scratch_.patterns;
    if (!cache.masksValid) {
      EvaluateMasks(mono);
      cache.masksValid = true;
      std::fill(std::begin(cache.rowBuilt), std::end(cache.rowBuilt), false);
    }
    if (mono) {
      DrawMaskedMono();
    } else if (pat_.constant) {
      DrawMaskedSolid(masks_[0][1]);
    } else {
      DrawMaskedPattern();
    }
  }

  // The masks of the pattern table for this command's P and S.
  void EvaluateMasks(bool mono) {
    const uint32_t fg = Replicate(s_.foreground, bpp_), bg = Replicate(s_.background, bpp_);
    // S for each source bit; without a monochrome source the foreground
    // colour word is the solid source (index 1).
    const uint32_t sval[2] = {bg, setup_.source == SourceKind::None || mono ? fg : 0u};
    // Masks for each distinct pattern value, then spread over the 64
    // pattern pixels: a solid or two-colour pattern needs two or four
    // evaluations, not 128.
    const uint32_t patterns = pat_.constant ? 1 : 64;
    const uint32_t sources = mono ? 2 : 1;
    if (setup_.pattern == PatSelect::Mono8x8 && !pat_.constant) {
      // Two pattern colours: evaluate each once.
      RopMasks byBit[2][2];
      for (uint32_t b = 2 - sources; b < 2; ++b) {
        byBit[0][b] = MasksFor(setup_.rop, bg, sval[b]);
        byBit[1][b] = MasksFor(setup_.rop, fg, sval[b]);
      }
      for (uint32_t i = 0; i < 64; ++i)
        for (uint32_t b = 2 - sources; b < 2; ++b) masks_[i][b] = byBit[pat_.value[i] == fg][b];
    } else {
      EvaluateDistinct(patterns, sources, sval);
    }
    // Transparent pixels leave D: A all ones, B zero.
    for (uint32_t i = 0; i < patterns; ++i)
      for (uint32_t b = 2 - sources; b < 2; ++b)
        if (pat_.keep[i] || (mono && b == 0 && setup_.srcTransparent)) masks_[i][b] = kKeepDest;
  }

  // Masks for each distinct value among the first `patterns` pattern pixels.
  void EvaluateDistinct(uint32_t patterns, uint32_t sources, const uint32_t sval[2]) {
    uint32_t distinct[64];
    uint32_t distinctCount = 0;
    for (uint32_t i = 0; i < patterns; ++i) {
      uint32_t k = 0;
      while (k < distinctCount && pat_.value[distinct[k]] != pat_.value[i]) ++k;
      if (k < distinctCount) {
        for (uint32_t b = 2 - sources; b < 2; ++b) masks_[i][b] = masks_[distinct[k]][b];
        continue;
      }
      distinct[distinctCount++] = i;
      for (uint32_t b = 2 - sources; b < 2; ++b)
        masks_[i][b] = MasksFor(setup_.rop, pat_.value[i], sval[b]);
    }
  }

  void DrawMaskedSolid(RopMasks m) {
    if (m.a == ~0u && m.b == 0) return;  // D unchanged
    uint8_t* mem = s_.mem;
    if (s_.dst.layout == tiling::Layout::Linear) {
      // Rows are independent: plain pointer steps.
      uint8_t* d = mem + RowAddress(s_.dst, job_.x0, job_.y0);
      for (int64_t y = job_.y0; y < job_.y1; ++y, d += s_.dst.PitchBytes())
        ApplyMasks(d, nb_, m.a, m.b);
      return;
    }
    ForEachRowInWalkOrder([&](int64_t y) {
      ForEachRun(s_.dst, static_cast<uint32_t>(job_.x0) * bpp_, static_cast<uint32_t>(y), nb_,
                 [&](uint32_t, uint32_t at, uint32_t n) { ApplyMasks(mem + at, n, m.a, m.b); });
    });
  }

  // Expands the masks of pattern row c over pattern-aligned columns
  // [0, bytes / bpp): one period of 8 pixels, then copies of it.
  void BuildMaskRow(uint32_t c, uint8_t* a, uint8_t* b, size_t bytes, bool* allFill) {
    bool fill = true;
    for (uint32_t x = 0; x < 8; ++x) {
      const RopMasks& m = masks_[c * 8 + x][1];
      StorePixel(a + x * bpp_, m.a, bpp_);
      StorePixel(b + x * bpp_, m.b, bpp_);
      fill = fill && m.a == 0;
    }
    RepeatPeriod(a, size_t{8} * bpp_, bytes);
    RepeatPeriod(b, size_t{8} * bpp_, bytes);
    *allFill = fill;
  }

  // Extends the first `have` bytes of p periodically to n bytes.
  static void RepeatPeriod(uint8_t* p, size_t have, size_t n) {
    while (have < n) {
      const size_t step = std::min(have, n - have);
      std::memcpy(p + have, p, step);
      have += step;
    }
  }

  void DrawMaskedPattern() {
    // Eight expanded mask rows, one per pattern row, starting at a pattern
    // column 0 so that every command with these masks can use them at its
    // own phase; built when first used and kept with the masks.
    PatternCache& cache = scratch_.patterns;
    const uint32_t phase = static_cast<uint32_t>(job_.x0 & 7) * bpp_;
    const size_t need = size_t{phase} + nb_ + 8 * bpp_;
    if (cache.rowBytes < need) {
      cache.rowBytes = need;
      cache.rowA.resize(need * 8);
      cache.rowB.resize(need * 8);
      std::fill(std::begin(cache.rowBuilt), std::end(cache.rowBuilt), false);
    }
    ForEachRowInWalkOrder([&](int64_t y) {
      const uint32_t c = static_cast<uint32_t>(y & 7);
      uint8_t* ra = cache.rowA.data() + c * cache.rowBytes;
      uint8_t* rb = cache.rowB.data() + c * cache.rowBytes;
      if (!cache.rowBuilt[c]) {
        BuildMaskRow(c, ra, rb, cache.rowBytes, &cache.rowFill[c]);
        cache.rowBuilt[c] = true;
      }
      ra += phase;
      rb += phase;
      const bool fill = cache.rowFill[c];
      ForEachRun(s_.dst, static_cast<uint32_t>(job_.x0) * bpp_, static_cast<uint32_t>(y), nb_,
                 [&](uint32_t from, uint32_t at, uint32_t n) {
                   if (fill)
                     std::memcpy(s_.mem + at, rb + from, n);
                   else
                     ApplyMaskRows(s_.mem + at, ra + from, rb + from, n);
                 });
    });
  }

  void DrawMaskedMono() {
    uint8_t* a = scratch_.Get(scratch_.a, nb_);
    uint8_t* b = scratch_.Get(scratch_.b, nb_);
    ForEachRowInWalkOrder([&](int64_t y) {
      const uint8_t* bits = job_.host + WalkRow(job_, y) * job_.hostRowBytes;
      const uint32_t c = pat_.constant ? 0 : static_cast<uint32_t>(y & 7) * 8;
      for (int64_t x = job_.x0; x < job_.x1; ++x) {
        const size_t i = static_cast<size_t>(x - job_.left);
        const uint32_t bit = (bits[i >> 3] >> (7 - (i & 7))) & 1;
        const RopMasks& m = masks_[pat_.constant ? 0 : c + (x & 7)][bit];
        const size_t at = static_cast<size_t>(x - job_.x0) * bpp_;
        StorePixel(a + at, m.a, bpp_);
        StorePixel(b + at, m.b, bpp_);
      }
      ForEachRun(s_.dst, static_cast<uint32_t>(job_.x0) * bpp_, static_cast<uint32_t>(y), nb_,
                 [&](uint32_t from, uint32_t at, uint32_t n) {
                   ApplyMaskRows(s_.mem + at, a + from, b + from, n);
                 });
    });
  }

  // --- S varying per pixel ----------------------------------------------

  void DrawVaryingSource() {
    kernel_ = RopKernel(setup_.rop);
    // A colour source with transparency: source pixels equal to the first
    // colour word (compared at the pixel's size) leave D; the others take
    // the ROP.
    key_ = setup_.srcTransparent;
    keyValue_ = s_.foreground & PixelMask(bpp_);
    // Pattern rows (values and "leave D" flags), built when first used.
    pRows_ = scratch_.Get(scratch_.pat, size_t{nb_} * 8);
    std::fill(std::begin(pBuilt_), std::end(pBuilt_), false);
    const bool memory = setup_.source == SourceKind::Memory;
    if (memory && !key_ && pat_.constant) {
      if (!pBuilt_[0]) BuildPatternRow(0);
      if (LinearBlockCopy()) return;
    }
    ForEachRowInWalkOrder([&](int64_t y) {
      const uint32_t c = pat_.constant ? 0 : static_cast<uint32_t>(y & 7);
      if (!pBuilt_[c]) BuildPatternRow(c);
      if (!memory) {
        const uint8_t* src = job_.host + WalkRow(job_, y) * job_.hostRowBytes +
                             static_cast<size_t>(job_.x0 - job_.left) * bpp_;
        Segment(y, c, job_.x0, job_.x1, src);
        return;
      }
      MemoryRow(y, c);
    });
  }

  // Linear source and destination whose rows can be moved as blocks without
  // a per-row overlap check: bitmaps apart in memory, or one bitmap walked
  // so that every row is read before it is written. Returns false when the
  // general row-by-row path is needed.
  bool LinearBlockCopy() {
    const Descriptor& dst = s_.dst;
    const Descriptor& src = s_.src;
    if (dst.layout != tiling::Layout::Linear || src.layout != tiling::Layout::Linear) return false;
    const int64_t sx0 = job_.x0 + job_.srcDx, sx1 = job_.x1 + job_.srcDx;
    const int64_t sy0 = job_.y0 + job_.srcDy, sy1 = job_.y1 + job_.srcDy;
    const uint64_t dLo = RowAddress(dst, job_.x0, job_.y0);
    const uint64_t dHi = RowAddress(dst, job_.x1 - 1, job_.y1 - 1) + bpp_;
    const uint64_t sLo = RowAddress(src, sx0, sy0);
    const uint64_t sHi = RowAddress(src, sx1 - 1, sy1 - 1) + bpp_;
    bool sameRowMove = false;
    if (!(sHi <= dLo || dHi <= sLo)) {
      if (!SameGeometry(dst, src) || sx1 > static_cast<int64_t>(src.pitchPixels)) return false;
      const int64_t rows = job_.y1 - job_.y0, width = job_.x1 - job_.x0;
      if (job_.srcDy != 0) {
        // Rows are distinct. Walking away from the source reads each source
        // row before the walk reaches it; a source further away than the
        // height is never written at all.
        const bool readsAhead = job_.yInc ? job_.srcDy > 0 : job_.srcDy < 0;
        if (!readsAhead && std::abs(job_.srcDy) < rows) return false;
      } else if (std::abs(job_.srcDx) < width) {
        // Same line, overlapping: a block move is right only when reading
        // ahead of the writes.
        const bool readsAhead = job_.xInc ? job_.srcDx >= 0 : job_.srcDx <= 0;
        if (!readsAhead) return false;
        sameRowMove = true;
      }
    }
    const uint8_t* pp = pRows_;
    uint8_t* d = s_.mem + dLo;
    const uint8_t* sp = s_.mem + sLo;
    const int64_t dPitch = dst.PitchBytes(), sPitch = src.PitchBytes();
    int64_t rows = job_.y1 - job_.y0;
    int64_t dStep = dPitch, sStep = sPitch;
    if (!job_.yInc) {
      d += dPitch * (rows - 1);
      sp += sPitch * (rows - 1);
      dStep = -dPitch;
      sStep = -sPitch;
    }
    const bool copy = setup_.rop == kSrcCopy;
    uint8_t* tmp = sameRowMove && !copy ? scratch_.Get(scratch_.row, nb_) : nullptr;
    for (; rows > 0; --rows, d += dStep, sp += sStep) {
      if (copy) {
        if (sameRowMove)
          std::memmove(d, sp, nb_);
        else
          std::memcpy(d, sp, nb_);
      } else if (sameRowMove) {
        std::memcpy(tmp, sp, nb_);
        kernel_(d, tmp, pp, nb_);
      } else {
        kernel_(d, sp, pp, nb_);
      }
    }
    work_.bytesRead += uint64_t{nb_} * static_cast<uint64_t>(job_.y1 - job_.y0);
    return true;
  }

  void BuildPatternRow(uint32_t c) {
    pBuilt_[c] = true;
    pKeep_[c] = false;
    // A ROP without P reads the row but ignores it.
    if (pat_.constant && RopIgnoresPattern(setup_.rop)) return;
    uint8_t* row = pRows_ + size_t{c} * nb_;
    bool anyKeep = false;
    const int64_t period = std::min<int64_t>(8, job_.x1 - job_.x0);
    for (int64_t x = job_.x0; x < job_.x0 + period; ++x) {
      const uint32_t i = c * 8 + static_cast<uint32_t>(x & 7);
      StorePixel(row + static_cast<size_t>(x - job_.x0) * bpp_, pat_.value[i], bpp_);
      anyKeep = anyKeep || pat_.keep[i];
    }
    RepeatPeriod(row, static_cast<size_t>(period) * bpp_, nb_);
    pKeep_[c] = anyKeep;
  }

  // Splits a row with a source in video memory into segments that can be
  // drawn as blocks while giving the result of a pixel-by-pixel walk.
  void MemoryRow(int64_t y, uint32_t c) {
    const Descriptor& dst = s_.dst;
    const Descriptor& src = s_.src;
    const int64_t sy = y + job_.srcDy;
    const uint64_t dLo = RowAddress(dst, job_.x0, y), dHi = RowAddress(dst, job_.x1 - 1, y) + bpp_;
    const uint64_t sLo = RowAddress(src, job_.x0 + job_.srcDx, sy),
                   sHi = RowAddress(src, job_.x1 - 1 + job_.srcDx, sy) + bpp_;
    const bool same = SameGeometry(dst, src);
    const bool srcInPitch = job_.x1 + job_.srcDx <= static_cast<int64_t>(src.pitchPixels);
    if (sHi <= dLo || dHi <= sLo || (same && sy != y && srcInPitch)) {
      SegmentFromMemory(y, c, job_.x0, job_.x1, SourceRead::Direct);
      return;
    }
    int64_t chunk = job_.x1 - job_.x0;
    if (same && sy == y) {
      // Same line: reading ahead of the writes is a plain block move;
      // reading behind them repeats the first |dx| pixels, so each block of
      // |dx| pixels is read after the previous one is written.
      const bool readsAhead = job_.xInc ? job_.srcDx >= 0 : job_.srcDx <= 0;
      if (!readsAhead) chunk = job_.srcDx < 0 ? -job_.srcDx : job_.srcDx;
    } else {
      // Differently addressed bitmaps sharing memory: pixel by pixel.
      chunk = 1;
    }
    if (job_.xInc) {
      for (int64_t x = job_.x0; x < job_.x1; x += chunk)
        SegmentFromMemory(y, c, x, std::min(x + chunk, job_.x1), SourceRead::Buffered);
    } else {
      for (int64_t x = job_.x1; x > job_.x0; x -= chunk)
        SegmentFromMemory(y, c, std::max(x - chunk, job_.x0), x, SourceRead::Buffered);
    }
  }

  void SegmentFromMemory(int64_t y, uint32_t c, int64_t xa, int64_t xb, SourceRead read) {
    const Descriptor& src = s_.src;
    const uint32_t n = static_cast<uint32_t>(xb - xa) * bpp_;
    const uint32_t sxb = static_cast<uint32_t>(xa + job_.srcDx) * bpp_;
    const uint32_t sy = static_cast<uint32_t>(y + job_.srcDy);
    work_.bytesRead += n;
    if (read == SourceRead::Direct && src.layout == tiling::Layout::Linear) {
      Segment(y, c, xa, xb, s_.mem + src.base + uint64_t{sy} * src.PitchBytes() + sxb);
      return;
    }
    uint8_t* tmp = scratch_.Get(scratch_.row, n);
    ForEachRun(src, sxb, sy, n, [&](uint32_t from, uint32_t at, uint32_t len) {
      std::memcpy(tmp + from, s_.mem + at, len);
    });
    Segment(y, c, xa, xb, tmp);
  }

  // Draws destination pixels [xa, xb) of line y from source bytes `sp`.
  void Segment(int64_t y, uint32_t c, int64_t xa, int64_t xb, const uint8_t* sp) {
    const uint32_t n = static_cast<uint32_t>(xb - xa) * bpp_;
    const uint32_t off = static_cast<uint32_t>(xa - job_.x0) * bpp_;
    const uint8_t* pp = pRows_ + size_t{c} * nb_ + off;
    const uint32_t dxb = static_cast<uint32_t>(xa) * bpp_;
    const uint32_t dy = static_cast<uint32_t>(y);
    uint8_t* mem = s_.mem;
    if (!key_ && !pKeep_[c]) {
      const bool copy = setup_.rop == kSrcCopy;
      ForEachRun(s_.dst, dxb, dy, n, [&](uint32_t from, uint32_t at, uint32_t len) {
        // Source and destination never overlap here: overlapping rows are
        // read into a buffer first (MemoryRow).
        if (copy)
          std::memcpy(mem + at, sp + from, len);
        else
          kernel_(mem + at, sp + from, pp + from, len);
      });
      return;
    }
    // Transparent pixels: compute the whole segment aside, then store only
    // the pixels that are not left alone.
    uint8_t* res = scratch_.Get(scratch_.row2, n);
    ForEachRun(s_.dst, dxb, dy, n, [&](uint32_t from, uint32_t at, uint32_t len) {
      std::memcpy(res + from, mem + at, len);
    });
    kernel_(res, sp, pp, n);
    const uint32_t patBase = c * 8;
    ForEachRun(s_.dst, dxb, dy, n, [&](uint32_t from, uint32_t at, uint32_t len) {
      for (uint32_t i = 0; i < len; i += bpp_) {
        const uint32_t k = from + i;
        const int64_t x = xa + k / bpp_;
        if (pKeep_[c] && pat_.keep[patBase + (x & 7)]) continue;
        if (key_ && LoadPixel(sp + k, bpp_) == keyValue_) continue;
        std::memcpy(mem + at + i, res + k, bpp_);
      }
    });
  }

  template <typename Fn>
  void ForEachRowInWalkOrder(Fn&& fn) {
    if (job_.yInc) {
      for (int64_t y = job_.y0; y < job_.y1; ++y) fn(y);
    } else {
      for (int64_t y = job_.y1 - 1; y >= job_.y0; --y) fn(y);
    }
  }

  const Job& job_;
  const DrawSetup& setup_;
  const DrawState& s_;
  Scratch& scratch_;
  Work& work_;
  const uint32_t bpp_;
  const uint32_t nb_;  // bytes per kept row
  PatternTable& pat_;         // the scratch's pattern cache
  RopMasks (&masks_)[64][2];
  RopRowKernel kernel_ = nullptr;
  bool key_ = false;
  uint32_t keyValue_ = 0;
  uint8_t* pRows_ = nullptr;
  bool pBuilt_[8] = {};
  bool pKeep_[8] = {};
};

}  // namespace

bool ClipJob(Job& job, const ClipBounds* clip, uint32_t pitchPixels) {
  job.x0 = std::max<int64_t>(job.left, 0);
  job.x1 = std::min<int64_t>(job.left + job.w, pitchPixels);
  job.y0 = std::max<int64_t>(job.top, 0);
  job.y1 = job.top + job.h;
  if (clip != nullptr) {
    job.x0 = std::max<int64_t>(job.x0, clip->left);
    job.x1 = std::min<int64_t>(job.x1, int64_t{clip->right} + 1);
    job.y0 = std::max<int64_t>(job.y0, clip->top);
    job.y1 = std::min<int64_t>(job.y1, int64_t{clip->bottom} + 1);
  }
  return job.x0 < job.x1 && job.y0 < job.y1;
}

Fault CheckJob(const Job& job, const DrawSetup& setup, const DrawState& s) {
  const uint32_t bpp = s.dst.bytesPerPixel;
  const uint64_t end = tiling::ReachEnd(s.dst.Surface(), static_cast<uint32_t>(job.x1) * bpp,
                                        static_cast<uint32_t>(job.y1));
  if (end > s.memSize) return Fault::OutsideMemory;
  if (setup.source == SourceKind::Memory) {
    const int64_t sx0 = job.x0 + job.srcDx, sx1 = job.x1 + job.srcDx;
    const int64_t sy0 = job.y0 + job.srcDy, sy1 = job.y1 + job.srcDy;
    // A source pixel left of or above the source bitmap has no address.
    if (sx0 < 0 || sy0 < 0) return Fault::BadOperands;
    // A tiled source has no columns beyond its pitch; a linear one is read
    // where its address formula points.
    if (s.src.layout == tiling::Layout::Tiled && sx1 > static_cast<int64_t>(s.src.pitchPixels))
      return Fault::BadOperands;
    if (sx1 > 0xFFFF * 2 || sy1 > 0xFFFF * 2) return Fault::BadOperands;
    const uint64_t srcEnd = tiling::ByteAddress(s.src.Surface(),
                                                static_cast<uint32_t>(sx1) * bpp - 1,
                                                static_cast<uint32_t>(sy1 - 1)) + 1;
    if (srcEnd > s.memSize) return Fault::OutsideMemory;
  }
  return Fault::None;
}

Fault CheckColorPattern(const DrawState& s) {
  if (!s.secondary.valid) return Fault::BadDescriptor;
  const uint32_t bpp = s.dst.bytesPerPixel;
  if (s.secondary.layout == tiling::Layout::Tiled && s.secondary.pitchPixels < 8)
    return Fault::BadDescriptor;
  const uint64_t end = tiling::ByteAddress(s.secondary.Surface(), 8 * bpp - 1, 7) + 1;
  return end > s.memSize ? Fault::OutsideMemory : Fault::None;
}

void DrawJobs(const Job* jobs, size_t count, const DrawSetup& setup, const DrawState& s,
              Scratch& scratch, Work& work) {
  for (size_t i = 0; i < count; ++i) JobDrawer(jobs[i], setup, s, scratch, work).Draw();
}

}  // namespace z9::board::detail
