/*
 * Paints the two-plane pointer image over the finished picture, leaving out rows and columns that
 * fall outside it; video memory is only read.
 */
#include "board/pointer.h"

namespace z9::board {

void DrawPointer(z9::Image& picture, const PointerState& p, const uint8_t* memory,
                 uint32_t memorySize) {
  if (!p.shown || uint64_t{p.imageAddress} + kPointerImageBytes > memorySize) return;
  const uint8_t* image = memory + p.imageAddress;
  const int64_t lead = p.panelLead && p.startY > 0 ? 1 : 0;
  for (uint32_t r = p.startY; r < kPointerSize; ++r) {
    const int64_t sy = int64_t{p.y} + r - p.startY - lead;
    if (sy < 0) continue;
    if (sy >= picture.height) break;
    const uint8_t* row = image + r * 16;
    for (uint32_t c = p.startX; c < kPointerSize; ++c) {
      const int64_t sx = int64_t{p.x} + c - p.startX;
      if (sx >= picture.width) break;
      const uint8_t* group = row + (c / 16) * 4;
      // Column 21 is in group 1, byte 0, bit 2: its AND bit is in row byte 4, its XOR bit in row
      // byte 6.
      const uint32_t byte = (c % 16) / 8, bit = 7 - c % 8;
      const bool andBit = (group[byte] >> bit) & 1;
      const bool xorBit = (group[2 + byte] >> bit) & 1;
      uint32_t& px = picture.at(static_cast<int>(sx), static_cast<int>(sy));
      if (andBit) {
        if (xorBit) px ^= 0xFFFFFF;
      } else {
        px = xorBit ? 0xFFFFFF : 0x000000;
      }
    }
  }
}

}  // namespace z9::board
