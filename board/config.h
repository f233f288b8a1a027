// Board configurations and display modes, as data.
#pragma once

#include <cstdint>

namespace z9::board {

enum class ChipVariant : uint8_t { A, B, C };

// The chip identifiers the miniport reports (hardware-information dword 0);
// the board shows them in CR2D (high byte) and CR2E (low byte).
inline constexpr uint16_t ChipIdentifier(ChipVariant v) {
  switch (v) {
    case ChipVariant::A: return 0x8A22;
    case ChipVariant::B: return 0x8A25;
    case ChipVariant::C: return 0x8D04;
  }
  return 0;
}

// Silicon revision in CR2F when the configuration does not name one.
inline constexpr uint8_t DefaultRevision(ChipVariant v) {
  switch (v) {
    case ChipVariant::A: return 0x01;
    case ChipVariant::B: return 0x02;
    case ChipVariant::C: return 0x03;
  }
  return 0;
}

enum class PanelPresence : uint8_t { None, Present };
enum class TvOutput : uint8_t { None, Present };

// A flat panel and how the chip expands a smaller desktop onto it. The codes
// are those the miniport reports in hardware-information dwords 12-14.
struct PanelConfig {
  PanelPresence presence = PanelPresence::None;
  uint16_t width = 0;
  uint16_t height = 0;
  uint32_t mode = 2;            // panel mode (dword 12)
  uint32_t hExpansion = 0;      // horizontal expansion code (dword 13)
  uint32_t vExpansion = 0;      // vertical expansion code (dword 14)
};

// Checking mode: CPU accesses to video memory through the views, and writes
// into batches, are held against what the engine is still working on; each
// conflict counts as a race fault (FaultCounts::races).
enum class RaceChecking : uint8_t { Off, On };

struct BoardConfig {
  ChipVariant variant = ChipVariant::A;
  uint32_t videoMemorySize = 16u << 20;  // bytes, a multiple of the page size
  PanelConfig panel;
  TvOutput tv = TvOutput::None;
  uint8_t revision = 0;  // CR2F; 0 means DefaultRevision(variant)
  RaceChecking raceChecking = RaceChecking::Off;
};

// The timing of a display mode as the miniport programs it. Zero totals are
// filled in by SetDisplayMode with a standard-looking blanking interval.
struct DisplayMode {
  uint32_t width = 640;
  uint32_t height = 480;
  uint32_t bitsPerPixel = 8;    // 8, 15, 16, 24 or 32
  uint32_t refreshHz = 60;
  uint32_t strideBytes = 0;     // 0: width x bytes per pixel
  uint32_t dacBits = 8;         // bits per gun of the palette in 8 bpp modes: 6 or 8
  uint32_t hTotal = 0;          // pixels per line including blanking
  uint32_t vTotal = 0;          // lines per frame including blanking
  uint32_t vRetraceStart = 0;   // first line of vertical retrace (>= height)
  uint32_t vRetraceLines = 0;   // lines of vertical retrace
  bool interlaced = false;      // shows in CR42 bit 5
};

}  // namespace z9::board
