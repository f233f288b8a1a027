// The overlay unit: a second layer, scaled into a window of the screen and
// mixed with the primary layer through a colour key.
//
// Registers (mmio.h): OverlayControl 0x8190 (bits 0-11 source width, bits
// 16-18 prescale code k on ChipVariantC, bits 24-26 format, bit 31 FourCC on
// ChipVariantC), OverlayAddress0 0x81D0 (byte address of the first source
// pixel; bits 0-24 are decoded, so addresses repeat every 32 MB), OverlayStride 0x81D8 (bits 0-12 byte stride; bit 31 tiled source
// with the tile pitch in bits 17-29), OverlayHScale 0x8198 and OverlayVScale
// 0x81E0 (source step per destination pixel, 1.15 fixed point; 20 bits
// vertically on ChipVariantC), OverlayVInit 0x81E8 (bits 0-10 source
// height), OverlayWindowStart 0x81F8 ((x + 1) in bits 16-26, (y + 1) in bits
// 0-10), OverlayWindowSize 0x81FC ((width - 1) in bits 16-26, height in bits
// 0-10), BlendMode 0x81A0 (bits 24-26), ColourKeyLow 0x8184, ColourKeyHigh
// 0x8194; CR67 bits 2-3 must be non-zero (overlay unit on).
//
// Formats: other chips 1 YUY2, 4 Y211, 3 5:5:5, 5 5:6:5, 6 24-bit, 7 32-bit,
// 0 8-bit palette; ChipVariantC with bit 31: 1 YUY2, 0 UYVY, 4 YV12, other
// codes UYVY; without bit 31 the RGB codes above. Y211 and YV12 are not
// shown (the window shows black).
//
// Sampling: destination pixel (dx, dy) of the window shows effective source
// pixel ((dx * HScale) >> 15, (dy * VScale) >> 15), clamped to the source;
// with a prescale code k the effective pixel x is source pixel x << k. YUV
// is converted with the BT.601 studio-range integer formulas:
//   C = Y - 16, D = U - 128, E = V - 128
//   R = (298C + 409E + 128) >> 8, G = (298C - 100D - 208E + 128) >> 8,
//   B = (298C + 516D + 128) >> 8, each clamped to 0..255.
//
// Blend modes: 0 the overlay covers its window; 5 destination key: the
// overlay shows where the primary pixel matches the key; 6 source key: the
// overlay shows except where its own pixel matches the key; 1 and the other
// codes: no overlay.
//
// Keys: a pixel is turned into a 24-bit key value and matches when each
// byte lies within [low byte, max(low byte, high byte)] of the key
// registers. Key values: 8 bpp with ColourKeyLow bit 29: the index (byte 0
// only is compared); 8 bpp otherwise: the palette colour as shown; 5:5:5 and
// 5:6:5: each field at the top of its byte (low bits 0); 24 and 32 bpp: the
// low 24 bits; YUV: Y in bits 16-23, U XOR 0x80 in bits 8-15, V XOR 0x80 in
// bits 0-7.
#pragma once

#include <cstdint>

#include "board/config.h"

namespace z9::board {

enum class PixelFormat : uint8_t { Palette8, Rgb555, Rgb565, Rgb24, Rgb32, Yuy2, Uyvy, Unshown };

uint32_t BytesPerPixel(PixelFormat f);

struct OverlayState {
  uint32_t control = 0, hScale = 0, vScale = 0, vInit = 0;
  uint32_t address = 0, stride = 0;
  uint32_t windowStart = 0, windowSize = 0;
  uint32_t blend = 0, keyLow = 0, keyHigh = 0;
  uint8_t cr67 = 0;
};

struct OverlayWindow {
  int32_t x = 0, y = 0, width = 0, height = 0;
};

PixelFormat OverlayFormat(ChipVariant variant, uint32_t control);
OverlayWindow DecodeOverlayWindow(const OverlayState& o);
uint32_t BlendCode(const OverlayState& o);

// Key value of a pixel of an RGB or palette format (raw pixel value; for
// Palette8 `paletteRgb` is the colour shown).
uint32_t KeyValue(PixelFormat f, uint32_t raw, uint32_t paletteRgb);
bool KeyMatches(uint32_t value, uint32_t keyLow, uint32_t keyHigh);

uint32_t YuvToRgb(int y, int u, int v);

}  // namespace z9::board
