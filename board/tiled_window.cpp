/*
 * Unpacks a descriptor word into a window's base, pitch and stride, then uses them to turn a
 * linear offset into a tiled video-memory address.
 */
#include "board/tiled_window.h"

#include "engine2d/tiling.h"

namespace z9::board {

// On ChipVariantC, 0x80200010 gives type 2, 2 columns (pitch 256), base 16 x 32 = 512 and stride
// 4096.
TileWindow DecodeTileDescriptor(ChipVariant variant, uint32_t word) {
  TileWindow w;
  const uint32_t type = word >> 30;
  w.enabled = type >= 2;
  uint32_t columns = 0;
  switch (variant) {
    case ChipVariant::A:
    case ChipVariant::B:
      columns = (word >> 24) & 0x3F;
      w.base = word & 0xFFFFFF;
      w.stride = 8192;
      break;
    case ChipVariant::C:
      columns = (word >> 20) & 0x3FF;
      w.base = (word & 0x7FFFF) * 32;
      w.stride = type == 2 ? 4096 : 8192;
      break;
  }
  w.pitchBytes = columns * tiling::kTileWidthBytes;
  if (w.pitchBytes == 0) w.enabled = false;
  return w;
}

WindowByte LocateWindowByte(const TileWindow& w, uint32_t offset, uint32_t memorySize,
                            uint32_t* address) {
  if (!w.enabled) return WindowByte::Fault;
  const uint32_t y = offset / w.stride;
  const uint32_t xb = offset % w.stride;
  if (xb >= w.pitchBytes) return WindowByte::Unbacked;
  // Summed in 64 bits so a large base cannot wrap past the size check.
  const uint64_t a = uint64_t{w.base} + tiling::TiledOffset(w.pitchBytes, xb, y);
  if (a >= memorySize) return WindowByte::Fault;
  *address = static_cast<uint32_t>(a);
  return WindowByte::Backed;
}

}  // namespace z9::board
