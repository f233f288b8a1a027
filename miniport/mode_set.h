// Display timing of a mode and the register values the mode set leaves for
// the driver to read.
#pragma once

#include "board_link.h"
#include "ddi/video.h"

namespace z9::miniport {

// Horizontal total = width + width / 4 + 32 rounded up to 8 pixels; vertical
// total = height + height / 20 + 10 lines; pixel clock = totals x refresh.
DisplayTiming TimingFor(const VIDEO_MODE_INFORMATION& mode);
DisplayTiming TextTiming();

// The linear PrimaryStride word: stride in bits 0-12 and again in 17-29.
constexpr uint32_t LinearStrideWord(uint32_t stride) {
  return (stride & 0x1FFF) | ((stride << 17) & 0x3FFE0000);
}

}  // namespace z9::miniport
