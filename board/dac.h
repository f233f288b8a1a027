// The DAC: 256 colour registers of three bytes (red, green, blue).
//
// Ports (register aperture):
//   0x83C6  pixel mask, ANDed with 8 bpp pixel values before the lookup
//   0x83C7  write: read index (the next data reads start at this entry)
//           read: DAC state, 0x00 after a write index, 0x03 after a read index
//   0x83C8  write index (read back: the write index)
//   0x83C9  data: three accesses per entry (red, green, blue), then the index
//           advances by one (wrapping at 256)
//
// Use by scan-out: at 8 bpp the registers are the palette; their width is
// the mode's DAC width (6-bit values are shown as value << 2, 8-bit values as
// they are). At 16 and 32 bpp they are the gamma ramp when SR1B bits 3 and 4
// are both set: each 8-bit component c becomes the matching component of
// entry c (8 bits per gun).
#pragma once

#include <array>
#include <cstdint>

namespace z9::board {

class Dac {
 public:
  struct Entry {
    uint8_t r = 0, g = 0, b = 0;
  };

  void Reset();
  void SetWriteIndex(uint8_t index) {
    writeIndex_ = index;
    writeComponent_ = 0;
    lastIndexWasRead_ = false;
  }
  void SetReadIndex(uint8_t index) {
    readIndex_ = index;
    readComponent_ = 0;
    lastIndexWasRead_ = true;
  }
  void WriteData(uint8_t value);
  uint8_t ReadData();
  uint8_t WriteIndex() const { return writeIndex_; }
  uint8_t State() const { return lastIndexWasRead_ ? 0x03 : 0x00; }
  uint8_t PixelMask() const { return pixelMask_; }
  void SetPixelMask(uint8_t mask) { pixelMask_ = mask; }

  const Entry& At(uint8_t index) const { return entries_[index]; }
  void Set(uint8_t index, Entry e) { entries_[index] = e; }

 private:
  std::array<Entry, 256> entries_{};
  uint8_t writeIndex_ = 0, writeComponent_ = 0;
  uint8_t readIndex_ = 0, readComponent_ = 0;
  uint8_t pending_[3] = {};
  uint8_t pixelMask_ = 0xFF;
  bool lastIndexWasRead_ = false;
};

}  // namespace z9::board
