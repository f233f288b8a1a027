// The single-rectangle fast path: solid fills and copies from video memory,
// the commands a desktop sends most, decoded and drawn without the general
// parser's group list or the rectangle drawer's per-command set-up. Anything
// else, and any command the general path would refuse, goes to the general
// path untouched: the fast path changes no engine state before it has
// checked that it can draw the whole command.
#include <algorithm>

#include "engine2d/engine_impl.h"

namespace z9::board {

namespace {

using detail::Job;

// First column (row) of a span of n at point p walked forward or backward.
inline int32_t SpanStart(uint32_t p, uint32_t n, bool increasing) {
  return increasing ? static_cast<int32_t>(p) : static_cast<int32_t>(p) - static_cast<int32_t>(n) + 1;
}

}  // namespace

bool Engine2D::ExecuteFastRect(const uint32_t* w, size_t count, uint64_t* cycles, size_t* length) {
  const uint32_t h = w[0];
  const uint32_t opByte = h >> 24;
  if (opByte < 0x48 || opByte > 0x4B) return false;
  // No pattern, no transparency, no descriptor words.
  if (h & (GE_PAT_MASK | GE_PAT_TRANSPARENCY | GE_SRC_TRANSPARENCY)) return false;
  const Descriptor* dst = nullptr;
  switch (h & GE_DST_MASK) {
    case GE_DST_GLOBAL: dst = &global_; break;
    case GE_DST_SECONDARY: dst = &secondary_; break;
    default: return false;
  }
  const Descriptor* src = nullptr;
  switch (h & GE_SRC_MASK) {
    case GE_SRC_NONE: break;
    case GE_SRC_GLOBAL: src = &global_; break;
    case GE_SRC_PRIMARY: src = &primary_; break;
    default: return false;
  }
  const uint8_t rop = static_cast<uint8_t>(h >> GE_ROP_SHIFT);
  const bool colourWord = (h & GE_COLOR_WORDS) != 0;
  // A fill without its colour word draws with the last colour: general path.
  if (src == nullptr && !colourWord) return false;
  // A copy whose ROP ignores S is drawn as a fill by the general path.
  if (src != nullptr && RopIgnoresSource(rop)) return false;
  size_t n = 1;
  ClipBounds clipBounds;
  bool clipped = false;
  switch (h & GE_CLIP_MASK) {
    case 0: break;
    case GE_CLIP_LEFT_RIGHT:
      if (count < 2) return false;
      clipBounds = {static_cast<int32_t>(LowHalf(w[1])), 0, static_cast<int32_t>(HighHalf(w[1])),
                    INT32_MAX};
      clipped = true;
      n = 2;
      break;
    case GE_CLIP_RECTANGLE:
      if (count < 3) return false;
      clipBounds = {static_cast<int32_t>(LowHalf(w[1])), static_cast<int32_t>(HighHalf(w[1])),
                    static_cast<int32_t>(LowHalf(w[2])), static_cast<int32_t>(HighHalf(w[2]))};
      clipped = true;
      n = 3;
      break;
    default: return false;
  }
  const size_t colourAt = n;
  if (colourWord) ++n;
  const size_t pointsAt = n;
  n += src != nullptr ? 3 : 2;
  // One rectangle group, complete: the next word starts another command.
  if (n > count || (n < count && !IsOperationWord(w[n]))) return false;
  if (!dst->valid) return false;
  const uint32_t bpp = dst->bytesPerPixel;
  if (src != nullptr && (!src->valid || src->bytesPerPixel != bpp)) return false;

  const uint32_t srcPoint = src != nullptr ? w[pointsAt] : 0;
  const uint32_t dstPoint = w[pointsAt + (src != nullptr ? 1 : 0)];
  const uint32_t size = w[pointsAt + (src != nullptr ? 2 : 1)];
  const uint32_t width = LowHalf(size), height = HighHalf(size);
  if (width == 0 || height == 0) return false;
  const bool xInc = (h & GE_XINC) != 0, yInc = (h & GE_YINC) != 0;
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
  if (src != nullptr) {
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

  // From here on the command is executed.
  ++commands_;
  if (colourWord) lastForeground_ = w[colourAt];
  const uint32_t pitch = dst->PitchBytes();
  uint64_t bytesRead = 0;
  if (src == nullptr) {
    // P and S are both the colour word: D' = (D & A) ^ B, rows independent.
    const uint32_t colour = detail::Replicate(lastForeground_, bpp);
    const RopMasks m = MasksFor(rop, colour, colour);
    if (dst->layout == tiling::Layout::Linear) {
      uint8_t* d = mem_ + detail::LinearAddress(*dst, x0, y0);
      for (uint32_t y = 0; y < rows; ++y, d += pitch) ApplyMasks(d, nb, m.a, m.b);
    } else {
      for (int32_t y = y0; y < y1; ++y)
        tiling::ForEachTiledRun(dst->base, pitch, static_cast<uint32_t>(x0) * bpp,
                                static_cast<uint32_t>(y), nb,
                                [&](uint32_t, uint32_t at, uint32_t len) {
                                  ApplyMasks(mem_ + at, len, m.a, m.b);
                                });
    }
  } else {
    bytesRead = uint64_t{nb} * rows;
    const uint32_t sPitch = src->PitchBytes();
    const bool linear =
        dst->layout == tiling::Layout::Linear && src->layout == tiling::Layout::Linear;
    const uint64_t dLo = detail::LinearAddress(*dst, x0, y0);
    const uint64_t sLo = detail::LinearAddress(*src, x0 + srcDx, y0 + srcDy);
    const uint64_t dHi = dLo + uint64_t{rows - 1} * pitch + nb;
    const uint64_t sHi = sLo + uint64_t{rows - 1} * sPitch + nb;
    if (linear && (sHi <= dLo || dHi <= sLo)) {
      // Apart in memory: the walk order cannot change the result.
      uint8_t* d = mem_ + dLo;
      const uint8_t* sp = mem_ + sLo;
      if (rop == 0xCC) {
        for (uint32_t y = 0; y < rows; ++y, d += pitch, sp += sPitch) std::memcpy(d, sp, nb);
      } else {
        const RopRowKernel kernel = RopKernel(rop);
        // Without a pattern, P is the colour word; a ROP without P reads
        // the row and ignores it.
        uint8_t* p = state_->scratch.Get(state_->scratch.pat, nb);
        if (!RopIgnoresPattern(rop)) FillPattern(p, nb, detail::Replicate(lastForeground_, bpp));
        for (uint32_t y = 0; y < rows; ++y, d += pitch, sp += sPitch) kernel(d, sp, p, nb);
      }
    } else {
      // Overlapping or tiled: the general rectangle drawer, on this one job.
      Job job;
      job.w = width;
      job.h = height;
      job.xInc = xInc;
      job.yInc = yInc;
      job.left = left;
      job.top = top;
      job.x0 = x0, job.x1 = x1, job.y0 = y0, job.y1 = y1;
      job.srcDx = srcDx;
      job.srcDy = srcDy;
      detail::DrawSetup setup;
      setup.rop = rop;
      setup.source = detail::SourceKind::Memory;
      detail::DrawState s;
      s.mem = mem_;
      s.memSize = memSize_;
      s.dst = *dst;
      s.src = *src;
      s.secondary = secondary_;
      s.foreground = lastForeground_;
      s.background = lastBackground_;
      detail::Work work;
      detail::DrawJobs(&job, 1, setup, s, state_->scratch, work);
    }
  }
  const uint64_t bytesWritten = uint64_t{nb} * rows;
  const uint64_t spent = kCommandCycles + n + (bytesWritten + 7) / 8 + (bytesRead + 7) / 8;
  *cycles += spent;
  *length = n;
  if (trace_) {
    // What the command touched, for the board's checking mode.
    std::vector<Reach>& reach = state_->reach;
    reach.clear();
    detail::Work noted;
    noted.reach = &reach;
    detail::NoteReach(noted, *dst, x0, x1, y0, y1);
    if (src != nullptr) detail::NoteReach(noted, *src, x0 + srcDx, x1 + srcDx, y0 + srcDy, y1 + srcDy);
    trace_(CommandTrace{std::span<const uint32_t>(w, n), Fault::None, spent, reach});
  }
  return true;
}

}  // namespace z9::board
