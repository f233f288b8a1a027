/*
 * Builds the engine palettes for each screen format. The 4 and 8 bpp palettes are cut from the
 * front of one table, so its order decides what 16 colours hold.
 */
#include "engine/frontend/colors.h"

#include "engine/palette.h"

namespace z9::frontend {

std::vector<ULONG> StandardColors() {
  static const ULONG kVga[16] = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080,
                                 0x008080, 0xC0C0C0, 0x808080, 0xFF0000, 0x00FF00, 0xFFFF00,
                                 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
  std::vector<ULONG> colors(kVga, kVga + 16);
  // Steps of 51 span 0 to 255; r=1, g=0, b=5 gives 0x3300FF at index 16+36+5 = 57.
  for (ULONG r = 0; r < 6; ++r)
    for (ULONG g = 0; g < 6; ++g)
      for (ULONG b = 0; b < 6; ++b) colors.push_back((r * 51) << 16 | (g * 51) << 8 | (b * 51));
  // The 232 colours so far leave room for 24 greys, 8 to 238, so v stays within a byte.
  for (ULONG i = 0; colors.size() < 256; ++i) {
    ULONG v = 8 + i * 10;
    colors.push_back(v << 16 | v << 8 | v);
  }
  return colors;
}

HPALETTE CreateScreenPalette(ULONG iFormat) {
  switch (iFormat) {
    case BMF_1BPP:
    case BMF_4BPP:
    case BMF_8BPP: {
      std::vector<ULONG> colors = StandardColors();
      ULONG n = iFormat == BMF_1BPP ? 2 : iFormat == BMF_4BPP ? 16 : 256;
      // The table's second entry is dark red, so monochrome needs its own black and white pair.
      if (iFormat == BMF_1BPP) colors = {0x000000, 0xFFFFFF};
      std::vector<ULONG> entries;
      for (ULONG i = 0; i < n; ++i) entries.push_back(SwapRedBlue(colors[i]));
      return EngCreatePalette(PAL_INDEXED, n, entries.data(), 0, 0, 0);
    }
    case BMF_16BPP:
      return EngCreatePalette(PAL_BITFIELDS, 0, nullptr, 0xF800, 0x07E0, 0x001F);
    default:
      return EngCreatePalette(PAL_BITFIELDS, 0, nullptr, 0xFF0000, 0x00FF00, 0x0000FF);
  }
}

// Returns null when the handle has no palette. Entries are already in engine layout, so they are
// not swapped again.
HPALETTE CopyPalette(HPALETTE from) {
  z9::eng::Palette* p = z9::eng::PaletteFromHandle(from);
  if (!p) return nullptr;
  std::vector<ULONG> colors = p->colors;
  return EngCreatePalette(p->mode, ULONG(colors.size()), colors.empty() ? nullptr : colors.data(),
                          p->masks[0], p->masks[1], p->masks[2]);
}

}  // namespace z9::frontend
