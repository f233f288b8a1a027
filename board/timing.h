// Virtual time and display timing.
//
// The board has one clock of kClockHz ticks per second. Register accesses and
// engine work advance it; scan line, blanking, vertical retrace and the
// flip-pending bit are functions of it. A frame lasts kClockHz / refresh
// ticks (rounded); line L of the frame starts at tick ceil(L x frame / vTotal)
// and pixel H of a line at the matching fraction of the line.
//
// An interlaced mode is scanned as two fields per frame: the timing below
// then describes one field (half the lines, half the frame time), so
// vertical retrace comes at twice the mode's refresh rate and the measured
// rate, halved for CR42 bit 5, is the mode's rate.
//
// Frame (or field) layout, lines counted from the first visible line:
//   [0, height)                     active lines; pixels [0, width) active,
//                                   [width, hTotal) horizontal blanking
//   [height, vTotal)                vertical blanking
//   [vRetraceStart, vRetraceEnd)    vertical retrace, inside vertical blanking
#pragma once

#include <cstdint>

#include "board/config.h"

namespace z9::board {

inline constexpr uint64_t kClockHz = 100'000'000;  // 10 ns per tick

struct ResolvedTiming {
  uint32_t width = 640;
  uint32_t height = 480;
  uint32_t hTotal = 800;
  uint32_t vTotal = 525;
  uint32_t vRetraceStart = 490;
  uint32_t vRetraceEnd = 492;
  uint64_t frameTicks = kClockHz / 60;  // one field when interlaced
  bool interlaced = false;
};

// Fills in the totals a mode leaves at zero and checks the rest.
ResolvedTiming ResolveTiming(const DisplayMode& mode);

// What the display is doing at one instant.
struct BeamState {
  uint32_t line = 0;   // 0 .. vTotal-1
  uint32_t pixel = 0;  // 0 .. hTotal-1
  bool verticalBlank = false;
  bool retrace = false;
  bool blanked = false;  // horizontal or vertical blanking
  uint64_t frame = 0;    // frames since the clock's start
};

class DisplayTiming {
 public:
  void Set(const ResolvedTiming& t) { t_ = t; }
  const ResolvedTiming& Timing() const { return t_; }

  BeamState Sample(uint64_t now) const;
  // The first tick after `now` at which the beam crosses a boundary that
  // can change what Sample shows (a line start or the start of horizontal
  // blanking).
  uint64_t NextBoundary(uint64_t now) const;
  // The first tick at or after `now` at which vertical retrace starts.
  uint64_t NextRetraceStart(uint64_t now) const;

 private:
  uint64_t LineStart(uint64_t frame, uint32_t line) const;  // absolute tick
  uint64_t PixelStart(uint64_t frame, uint32_t line, uint32_t pixel) const;
  ResolvedTiming t_;
};

}  // namespace z9::board
