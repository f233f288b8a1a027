// The video-memory layout the driver derives from the memory size and the
// reserved-area mode, as the miniport needs it to decide which modes fit.
#pragma once

#include <cstdint>

namespace z9::miniport {

struct MemoryLayout {
  uint32_t topReserveOffset;    // start of the reserved top area
  uint32_t reservedAreaTop;     // top of the 128 KB area, 0 when none
  uint32_t offscreenLimit;      // end of memory usable for surfaces
  uint32_t pointerImageOffset;  // the 1 KB pointer image below the limit
};

MemoryLayout LayoutFor(uint32_t memoryBytes, bool reservedArea);

// Bytes of video memory a screen of this size takes in the linear layout
// (stride rounded to 64 bytes) or the tiled one (128-byte by 16-line tiles).
enum class ScreenLayout { Linear, Tiled };
uint32_t ScreenStrideFor(uint32_t width, uint32_t bytesPerPixel, ScreenLayout layout);
uint32_t ScreenBytesFor(uint32_t width, uint32_t height, uint32_t bytesPerPixel,
                        ScreenLayout layout);

}  // namespace z9::miniport
