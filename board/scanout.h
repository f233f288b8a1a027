// Scan-out: what the monitor (or the flat panel) shows.
//
// The picture is composed in this order:
//  1. the primary layer: the mode's width x height pixels from the start
//     address (PrimaryAddress0, latched at the start of vertical retrace),
//     PrimaryStride bits 0-12 bytes per line (bits 31-30: 2 or 3 tiled), in
//     the format of PrimaryFormat bits 24-26 (codes 1, 2 and 4: the mode's
//     own depth); 8 bpp through the DAC palette (mode's DAC width);
//  2. flat-panel expansion of a desktop smaller than the panel (panel.h);
//  3. the overlay layer in its window (overlay.h), in output coordinates;
//  4. the gamma ramp at 16/24/32 bpp when SR1B bits 3 and 4 are set (dac.h);
//  5. the hardware pointer (pointer.h), in output coordinates;
//  6. black everywhere while SR01 bit 5 (screen off) is set or the board is
//     not powered on.
// Primary bytes outside video memory show black.
#pragma once

#include <array>
#include <cstdint>

#include "board/config.h"
#include "board/dac.h"
#include "board/overlay.h"
#include "board/pointer.h"
#include "image/image.h"

namespace z9::board {

struct DisplayState {
  const uint8_t* memory = nullptr;
  uint32_t memorySize = 0;
  ChipVariant variant = ChipVariant::A;
  DisplayMode mode;
  PanelConfig panel;
  bool outputOn = true;  // powered on and SR01 screen-off clear

  uint32_t startAddress = 0;  // already masked
  uint32_t strideWord = 0;
  uint32_t primaryFormat = 0;
  uint8_t sr1b = 0;
  std::array<Dac::Entry, 256> dac{};
  uint8_t dacMask = 0xFF;

  OverlayState overlay;
  PointerState pointer;
};

PixelFormat PrimaryPixelFormat(uint32_t modeBitsPerPixel, uint32_t primaryFormatRegister);

z9::Image Compose(const DisplayState& state);

}  // namespace z9::board
