/*
 * Turns a mode into a consistent frame timing and derives the beam position from a tick count
 * alone, so the stored timing is the only state. Sample rounds down from tick to line and pixel;
 * LineStart and PixelStart invert it by rounding up, and the two Next methods build on them.
 */
#include "board/timing.h"

#include <algorithm>

namespace z9::board {

ResolvedTiming ResolveTiming(const DisplayMode& mode) {
  ResolvedTiming t;
  t.width = std::max<uint32_t>(mode.width, 1);
  t.height = std::max<uint32_t>(mode.height, 1);
  // A missing or too small total becomes 5/4 of the width, rounded up to a multiple of 8: 640
  // gives 800.
  t.hTotal = mode.hTotal > t.width ? mode.hTotal : (t.width * 5 / 4 + 7) / 8 * 8;
  if (t.hTotal <= t.width) t.hTotal = t.width + 8;
  const uint32_t blank = t.height / 24 + 10;
  t.vTotal = mode.vTotal > t.height ? mode.vTotal : t.height + blank;
  const uint32_t vBlank = t.vTotal - t.height;
  // A retrace start outside vertical blanking is replaced. With height 480 and no totals, vTotal
  // is 510, blanking 30 lines, and retrace runs from 484 up to 487.
  t.vRetraceStart = mode.vRetraceStart >= t.height && mode.vRetraceStart < t.vTotal
                        ? mode.vRetraceStart
                        : t.height + std::max<uint32_t>(vBlank / 6, 1) - 1;
  uint32_t lines = mode.vRetraceLines ? mode.vRetraceLines : std::max<uint32_t>(vBlank / 8, 2);
  t.vRetraceEnd = std::min(t.vRetraceStart + lines, t.vTotal);
  if (t.vRetraceEnd <= t.vRetraceStart) t.vRetraceEnd = t.vRetraceStart + 1;
  const uint32_t hz = mode.refreshHz ? mode.refreshHz : 60;
  t.frameTicks = (kClockHz + hz / 2) / hz;
  if (mode.interlaced) {
    // One field: every other line, in half the frame time.
    t.interlaced = true;
    t.height = (t.height + 1) / 2;
    // The height is halved first because these limits depend on it; the margin of 2 leaves room
    // for a retrace line after the active ones. 480/525/490/492 becomes 240/262/245/246.
    t.vTotal = std::max(t.vTotal / 2, t.height + 2);
    t.vRetraceStart = std::clamp(t.vRetraceStart / 2, t.height, t.vTotal - 1);
    t.vRetraceEnd = std::clamp((t.vRetraceEnd + 1) / 2, t.vRetraceStart + 1, t.vTotal);
    t.frameTicks = (kClockHz + hz) / (2 * hz);
  }
  return t;
}

namespace {
uint64_t CeilDiv(uint64_t a, uint64_t b) { return (a + b - 1) / b; }
}  // namespace

BeamState DisplayTiming::Sample(uint64_t now) const {
  BeamState s;
  s.frame = now / t_.frameTicks;
  // Multiplying before dividing keeps the fraction: the quotient by frameTicks is the line, the
  // remainder the position within it.
  const uint64_t u = (now % t_.frameTicks) * t_.vTotal;
  s.line = static_cast<uint32_t>(u / t_.frameTicks);
  s.pixel = static_cast<uint32_t>((u % t_.frameTicks) * t_.hTotal / t_.frameTicks);
  s.verticalBlank = s.line >= t_.height;
  s.retrace = s.line >= t_.vRetraceStart && s.line < t_.vRetraceEnd;
  s.blanked = s.verticalBlank || s.pixel >= t_.width;
  return s;
}

uint64_t DisplayTiming::LineStart(uint64_t frame, uint32_t line) const {
  return frame * t_.frameTicks + CeilDiv(uint64_t{line} * t_.frameTicks, t_.vTotal);
}

uint64_t DisplayTiming::PixelStart(uint64_t frame, uint32_t line, uint32_t pixel) const {
  // Smallest t with (t * vTotal) >= line * F + pixel * F / hTotal.
  const uint64_t F = t_.frameTicks;
  const uint64_t u = uint64_t{line} * F + CeilDiv(uint64_t{pixel} * F, t_.hTotal);
  return frame * F + CeilDiv(u, t_.vTotal);
}

uint64_t DisplayTiming::NextBoundary(uint64_t now) const {
  const BeamState s = Sample(now);
  uint64_t next;
  if (s.line < t_.height && s.pixel < t_.width) {
    next = PixelStart(s.frame, s.line, t_.width);
  } else if (s.line + 1 < t_.vTotal) {
    next = LineStart(s.frame, s.line + 1);
  } else {
    next = LineStart(s.frame + 1, 0);
  }
  // Guarantees progress of at least one tick when rounding puts the boundary at or before now.
  return next > now ? next : now + 1;
}

uint64_t DisplayTiming::NextRetraceStart(uint64_t now) const {
  const uint64_t frame = now / t_.frameTicks;
  uint64_t at = LineStart(frame, t_.vRetraceStart);
  if (at < now) at = LineStart(frame + 1, t_.vRetraceStart);
  return at;
}

}  // namespace z9::board
