#include "memory_layout.h"

namespace z9::miniport {

MemoryLayout LayoutFor(uint32_t memoryBytes, bool reservedArea) {
  MemoryLayout layout{};
  // The top 128 KB-aligned area below the end of memory is the chip's own
  // (status and command-fetch use); the mask keeps it below 16 MB.
  layout.topReserveOffset = (memoryBytes - 0x20FFF) & 0x00FE0000;
  uint32_t top = layout.topReserveOffset - 1;
  if (reservedArea) {
    top &= ~7u;
    layout.reservedAreaTop = top;
    top -= 0x20001;
  }
  layout.offscreenLimit = top;
  layout.pointerImageOffset = (top - 0x400) & ~0x3FFu;
  return layout;
}

uint32_t ScreenStrideFor(uint32_t width, uint32_t bytesPerPixel, ScreenLayout layout) {
  uint32_t bytes = width * bytesPerPixel;
  switch (layout) {
    case ScreenLayout::Linear: return (bytes + 63) & ~63u;
    case ScreenLayout::Tiled: return (bytes + 127) & ~127u;
  }
  return bytes;
}

uint32_t ScreenBytesFor(uint32_t width, uint32_t height, uint32_t bytesPerPixel,
                        ScreenLayout layout) {
  uint32_t stride = ScreenStrideFor(width, bytesPerPixel, layout);
  switch (layout) {
    case ScreenLayout::Linear: return stride * height;
    case ScreenLayout::Tiled: return stride * ((height + 15) & ~15u);
  }
  return stride * height;
}

}  // namespace z9::miniport
