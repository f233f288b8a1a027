// What the miniport needs from the board beyond its registers: the apertures
// it hands out, views of video memory, bus addresses for memory the engine
// reads or writes, and the display timing. Registers themselves are reached
// through the register-access routines on the register aperture.
#pragma once

#include <cstdint>

namespace z9::miniport {

// The display timing of a mode, as the miniport programs it.
struct DisplayTiming {
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t bitsPerPixel = 0;  // 0 for the text-like state after a reset
  uint32_t strideBytes = 0;
  uint32_t refreshHz = 0;
  uint32_t horizontalTotal = 0;  // pixels per line, blanking included
  uint32_t verticalTotal = 0;    // lines per frame, blanking included
  uint32_t vRetraceStart = 0;    // first retrace line (>= height)
  uint32_t vRetraceLines = 0;
  uint32_t pixelClockKHz = 0;
  uint32_t dacBits = 6;  // palette width at 8 bpp
  bool interlaced = false;
};

class BoardLink {
 public:
  virtual ~BoardLink() = default;
  virtual uint32_t VideoMemorySize() const = 0;
  // CPU base address of the register aperture and of the command window.
  virtual void* RegisterAperture() = 0;
  virtual void* CommandWindow() = 0;
  // A CPU view of the board's aperture space: [0, memory size) is the linear
  // view, [0x2000000, 0x6000000) the four tiled windows. Null when refused.
  virtual void* MapView(uint32_t apertureOffset, uint32_t size) = 0;
  virtual void UnmapView(void* view) = 0;
  // Makes host memory visible to the board's bus masters at a bus address.
  virtual bool MapDma(uint32_t busAddress, void* cpu, uint32_t size) = 0;
  virtual void UnmapDma(uint32_t busAddress) = 0;
  // Display timing of a mode; a timing with bitsPerPixel 0 is the text state.
  virtual void SetDisplayTiming(const DisplayTiming& timing) = 0;
  // A VIDEO_POWER_STATE; the display timing keeps running in every state.
  // A link without power control leaves the output as it is.
  virtual void SetPowerState(uint32_t /*state*/) {}
};

}  // namespace z9::miniport
