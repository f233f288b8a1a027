// Tiled video-memory layout shared by the 2D engine, the tiled windows and
// scan-out.
//
// A tiled surface is made of tiles of 128 bytes by 16 lines (2048 bytes, one
// after another in memory), that is 64 x 16 pixels at 16 bpp and 32 x 16 at
// 32 bpp, laid out in rows of tiles. A surface at byte offset `base` with a
// row pitch of `pitchBytes` (a multiple of 128) has pitchBytes / 128 tiles per
// row of tiles, and byte (xb, y) of the surface lies at
//
//   base + ((y / 16) * tilesPerRow + xb / 128) * 2048 + (y % 16) * 128 + xb % 128
//
// A line of a tiled surface is therefore a sequence of 128-byte runs spaced
// 2048 bytes apart; the row helpers below move whole runs at a time.
#pragma once

#include <cstdint>
#include <cstring>

namespace z9::board::tiling {

inline constexpr uint32_t kTileWidthBytes = 128;
inline constexpr uint32_t kTileHeight = 16;
inline constexpr uint32_t kTileBytes = kTileWidthBytes * kTileHeight;  // 2048

// How a surface's bytes are arranged in video memory.
enum class Layout : uint8_t {
  Linear,  // byte (xb, y) at base + y * pitchBytes + xb
  Tiled,   // the tile order above
};

struct Surface {
  uint32_t base = 0;        // byte offset in video memory
  uint32_t pitchBytes = 0;  // bytes per line; a multiple of 128 when tiled
  Layout layout = Layout::Linear;
};

inline constexpr uint32_t TilesPerRow(uint32_t pitchBytes) { return pitchBytes / kTileWidthBytes; }

// Offset of byte xb of line y of a tiled surface, relative to its base.
inline constexpr uint32_t TiledOffset(uint32_t pitchBytes, uint32_t xb, uint32_t y) {
  return ((y / kTileHeight) * TilesPerRow(pitchBytes) + xb / kTileWidthBytes) * kTileBytes +
         (y % kTileHeight) * kTileWidthBytes + xb % kTileWidthBytes;
}

inline constexpr uint32_t LinearOffset(uint32_t pitchBytes, uint32_t xb, uint32_t y) {
  return y * pitchBytes + xb;
}

// Video-memory byte offset of byte xb of line y of a surface (no range check;
// uses 64-bit arithmetic so that callers can compare with the memory size).
inline constexpr uint64_t ByteAddress(const Surface& s, uint32_t xb, uint32_t y) {
  switch (s.layout) {
    case Layout::Linear:
      return uint64_t{s.base} + uint64_t{y} * s.pitchBytes + xb;
    case Layout::Tiled:
      return uint64_t{s.base} +
             (uint64_t{y / kTileHeight} * TilesPerRow(s.pitchBytes) + xb / kTileWidthBytes) *
                 kTileBytes +
             (y % kTileHeight) * kTileWidthBytes + xb % kTileWidthBytes;
  }
  return 0;
}

// One past the highest video-memory byte that lines [0, y1) with line bytes
// [0, xb1) of a surface can touch (xb1 > 0, y1 > 0, xb1 <= pitchBytes). In
// both layouts the last byte of the last line is the highest: later tile rows
// and later tile columns lie at higher addresses.
inline constexpr uint64_t ReachEnd(const Surface& s, uint32_t xb1, uint32_t y1) {
  return ByteAddress(s, xb1 - 1, y1 - 1) + 1;
}

// Calls fn(offsetInLine, videoMemoryOffset, length) for each run of line y
// covering line bytes [xb, xb + bytes): runs never cross a tile column.
template <typename Fn>
inline void ForEachTiledRun(uint32_t base, uint32_t pitchBytes, uint32_t xb, uint32_t y,
                            uint32_t bytes, Fn&& fn) {
  const uint32_t tilesPerRow = TilesPerRow(pitchBytes);
  const uint32_t lineBase =
      base + (y / kTileHeight) * tilesPerRow * kTileBytes + (y % kTileHeight) * kTileWidthBytes;
  uint32_t done = 0;
  while (done < bytes) {
    const uint32_t x = xb + done;
    const uint32_t inTile = x % kTileWidthBytes;
    uint32_t run = kTileWidthBytes - inTile;
    if (run > bytes - done) run = bytes - done;
    fn(done, lineBase + (x / kTileWidthBytes) * kTileBytes + inTile, run);
    done += run;
  }
}

// Copies `bytes` bytes from linear memory into line y of a tiled surface,
// starting at line byte xb.
inline void WriteTiledRow(uint8_t* videoMemory, uint32_t base, uint32_t pitchBytes, uint32_t xb,
                          uint32_t y, const uint8_t* src, uint32_t bytes) {
  ForEachTiledRun(base, pitchBytes, xb, y, bytes, [&](uint32_t from, uint32_t at, uint32_t n) {
    std::memcpy(videoMemory + at, src + from, n);
  });
}

// Copies `bytes` bytes of line y of a tiled surface, from line byte xb, into
// linear memory.
inline void ReadTiledRow(const uint8_t* videoMemory, uint32_t base, uint32_t pitchBytes,
                         uint32_t xb, uint32_t y, uint8_t* dst, uint32_t bytes) {
  ForEachTiledRun(base, pitchBytes, xb, y, bytes, [&](uint32_t from, uint32_t at, uint32_t n) {
    std::memcpy(dst + from, videoMemory + at, n);
  });
}

}  // namespace z9::board::tiling
