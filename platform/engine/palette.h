// Engine palettes behind HPALETTE, and PALOBJ over one.
//
// Colours are RGB values with red in the low byte (0x00BBGGRR, the layout of
// PALETTEENTRY and of PAL_RGB), which is how PAL_INDEXED entries are given
// and returned. A bit-field channel narrower than 8 bits widens by bit
// replication (0x1F becomes 0xFF) and narrows by dropping low bits.
#pragma once

#include <vector>

#include "ddi/winddi.h"

namespace z9::eng {

constexpr ULONG RgbValue(BYTE r, BYTE g, BYTE b) { return ULONG(r) | ULONG(g) << 8 | ULONG(b) << 16; }
constexpr BYTE RedOf(ULONG rgb) { return BYTE(rgb); }
constexpr BYTE GreenOf(ULONG rgb) { return BYTE(rgb >> 8); }
constexpr BYTE BlueOf(ULONG rgb) { return BYTE(rgb >> 16); }

struct Palette {
  ULONG magic;
  HPALETTE handle;
  ULONG mode;                 // PAL_INDEXED, PAL_BITFIELDS, PAL_RGB or PAL_BGR
  std::vector<ULONG> colors;  // PAL_INDEXED: entries (RGB, high byte cleared)
  FLONG masks[3];             // PAL_BITFIELDS: red, green, blue
  ULONG uniq;                 // changes whenever entries change

  // RGB of a pixel value; an index past the end reads as black.
  ULONG ToRgb(ULONG pixel) const;
  // ToRgb of count pixels, with the format's work (masks, shifts, channel
  // widening) done once for the row rather than per pixel. kRedHigh gives
  // 0x00RRGGBB (the layout of pictures) instead of the palette's 0x00BBGGRR.
  enum class Order { kRedLow, kRedHigh };
  void RowToRgb(const ULONG* pixels, ULONG* rgb, size_t count, Order order = Order::kRedLow) const;
  // Pixel value of an RGB: the nearest entry (first of equals) when indexed.
  ULONG FromRgb(ULONG rgb) const;
  // Replaces entries start .. start + count - 1 (clamped to the palette).
  ULONG SetEntries(ULONG start, ULONG count, const ULONG* rgb);
};

// The same conversions on a pixel format given by its parts.
ULONG FormatToRgb(ULONG mode, const FLONG masks[3], const std::vector<ULONG>& colors, ULONG pixel);
ULONG FormatFromRgb(ULONG mode, const FLONG masks[3], const std::vector<ULONG>& colors, ULONG rgb);

// The live palette behind a handle, or null.
Palette* PaletteFromHandle(HPALETTE hpal);
ULONG LivePaletteCount();

// PALOBJ handed to DrvSetPalette.
struct PalObject {
  PALOBJ po;  // first member
  ULONG magic;
  HPALETTE palette;

  explicit PalObject(HPALETTE hpal);
  ~PalObject();
  PalObject(const PalObject&) = delete;
  PalObject& operator=(const PalObject&) = delete;
  PALOBJ* get() { return &po; }
};

}  // namespace z9::eng
