// The tiled windows of the memory aperture.
//
// Aperture map (offsets of the memory aperture as the miniport shares it):
//   [0, videoMemorySize)        linear view: video memory itself
//   [videoMemorySize, 0x2000000) nothing: accesses fault
//   0x2000000 + n x 0x1000000   window n (n = 0..3), 16 MB each: the surface
//                               that TileDescriptor n describes, de-tiled
//                               with TiledStride bytes per line
//
// TileDescriptor word:
//   bits 31-30  2: 16-bit tiles, 3: 32-bit tiles (0 and 1: window off)
//   other chips: bits 29-24 width in tile columns, bits 23-0 byte offset
//   ChipVariantC: bits 29-20 width in tile columns, bits 18-0 offset / 32
// A tile column is 128 bytes wide, so the surface's pitch is columns x 128.
// TiledStride is 8192 bytes, or 4096 on ChipVariantC with 16-bit tiles.
// Window byte o is byte (o mod TiledStride) of line (o / TiledStride) of the
// surface. Bytes of a line beyond the surface's pitch are not backed: reads
// give 0 and writes are dropped. Bytes that would lie outside video memory,
// and accesses to a window that is off, count as bus faults.
#pragma once

#include <cstdint>
#include <optional>

#include "board/config.h"

namespace z9::board {

inline constexpr uint32_t kLinearViewEnd = 0x2000000;
inline constexpr uint32_t kWindowBase = 0x2000000;
inline constexpr uint32_t kWindowSize = 0x1000000;
inline constexpr uint32_t kWindowCount = 4;
inline constexpr uint32_t kApertureEnd = kWindowBase + kWindowCount * kWindowSize;  // 0x6000000

struct TileWindow {
  bool enabled = false;
  uint32_t base = 0;        // video-memory byte offset of the surface
  uint32_t pitchBytes = 0;  // tile columns x 128
  uint32_t stride = 8192;   // TiledStride
};

TileWindow DecodeTileDescriptor(ChipVariant variant, uint32_t word);

enum class WindowByte : uint8_t { Backed, Unbacked, Fault };

// Where byte `offset` of a window lies in video memory.
WindowByte LocateWindowByte(const TileWindow& w, uint32_t offset, uint32_t memorySize,
                            uint32_t* address);

}  // namespace z9::board
