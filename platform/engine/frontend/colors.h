// Colours as the front end's callers give them (0x00RRGGBB) and the screen
// palettes of the reference device.
#pragma once

#include <vector>

#include "ddi/winddi.h"

namespace z9::frontend {

// 0x00RRGGBB <-> the engine's palette layout 0x00BBGGRR.
constexpr ULONG SwapRedBlue(ULONG c) {
  return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}

// The 256 colours the front end loads at 8 bpp: the 16 standard colours,
// a 6 x 6 x 6 cube and greys (0x00RRGGBB).
std::vector<ULONG> StandardColors();

// A new engine palette for a screen of the format: indexed with the
// standard colours at 1, 4 and 8 bpp, 5-6-5 bit fields at 16 bpp, 8-8-8 bit
// fields at 24 and 32 bpp.
HPALETTE CreateScreenPalette(ULONG iFormat);
// A copy of another palette (mode, masks and entries).
HPALETTE CopyPalette(HPALETTE from);

}  // namespace z9::frontend
