// Flat-panel expansion: how the chip shows a desktop smaller than the panel.
//
// The panel controller expands the desktop by fixed ratios chosen from the
// panel's expansion codes (hardware-information dwords 12-14 of the
// miniport) and centres what remains, exactly as the ratios and offsets the
// driver uses to place the pointer and the overlay on the panel:
//   ChipVariantC: panel mode 3 keeps 1:1 without offsets; a mode other than
//   2, or a 1152-wide desktop, keeps 1:1 horizontally, centred (offset
//   rounded down to a multiple of 8); a mode other than 2, or an 864-line
//   desktop, keeps 1:1 vertically, centred.
//   Horizontal codes: 3 9:8, 4 5:4, 6 3:2, 7 2:1 (a 640-wide desktop on a
//   1280-wide panel is 2:1 with any other code); offsets (PW - n*DW/d) / 2
//   rounded down to a multiple of 8.
//   Vertical codes: 2, 5 4:3; 4, 6 5:4; 7 3:2; 8 2:1; 9 9:4; 11 11:5; 12 7:3;
//   14 5:2; 15 4:1; offsets (PH - n*DH/d) / 2.
// Desktop pixel x covers panel columns [x * n / d, (x + 1) * n / d) after
// the offset (each rounded down; rows the same way): panel pixel (px, py)
// shows desktop pixel ((px - xoff + 1) * d - 1) / n, ((py - yoff + 1) * d -
// 1) / n), so a desktop position mapped as the driver maps the pointer and
// the overlay (x * n / d + xoff) falls on that pixel's first panel column.
// Panel pixels outside the expanded desktop are black.
// The pointer and overlay registers are in panel coordinates.
#pragma once

#include <cstdint>

#include "board/config.h"

namespace z9::board {

struct PanelScale {
  uint32_t hNum = 1, hDen = 1;
  uint32_t vNum = 1, vDen = 1;
  int32_t xOffset = 0, yOffset = 0;
};

PanelScale ComputePanelScale(ChipVariant variant, const PanelConfig& panel, uint32_t desktopWidth,
                             uint32_t desktopHeight);

}  // namespace z9::board
