#include "board/dac.h"

namespace z9::board {

void Dac::Reset() {
  entries_ = {};
  writeIndex_ = writeComponent_ = readIndex_ = readComponent_ = 0;
  pixelMask_ = 0xFF;
  lastIndexWasRead_ = false;
}

void Dac::WriteData(uint8_t value) {
  // The entry changes when its third component arrives, as on a VGA DAC.
  pending_[writeComponent_++] = value;
  if (writeComponent_ == 3) {
    entries_[writeIndex_] = {pending_[0], pending_[1], pending_[2]};
    writeComponent_ = 0;
    ++writeIndex_;
  }
}

uint8_t Dac::ReadData() {
  const Entry& e = entries_[readIndex_];
  const uint8_t v = readComponent_ == 0 ? e.r : readComponent_ == 1 ? e.g : e.b;
  if (++readComponent_ == 3) {
    readComponent_ = 0;
    ++readIndex_;
  }
  return v;
}

}  // namespace z9::board
