/*
 * Decodes raw overlay registers into a pixel format, a window and a blend code, and does the
 * colour arithmetic that keying and YUV sources need. The functions depend on their arguments
 * alone, so they can be called in any order. A mixer decodes the format and window once, then
 * builds a key value for a pixel and tests it with KeyMatches.
 */
#include "board/overlay.h"

#include <algorithm>

#include "board/mmio.h"

namespace z9::board {

uint32_t BytesPerPixel(PixelFormat f) {
  switch (f) {
    case PixelFormat::Palette8: return 1;
    case PixelFormat::Rgb555:
    case PixelFormat::Rgb565:
    case PixelFormat::Yuy2:
    case PixelFormat::Uyvy: return 2;
    case PixelFormat::Rgb24: return 3;
    case PixelFormat::Rgb32: return 4;
    // A non-zero size lets address arithmetic go ahead for a format that ends up black.
    case PixelFormat::Unshown: return 2;
  }
  return 1;
}

namespace {
PixelFormat RgbCode(uint32_t code) {
  switch (code) {
    case mmio::kFormat555: return PixelFormat::Rgb555;
    case mmio::kFormat565: return PixelFormat::Rgb565;
    case mmio::kFormat24: return PixelFormat::Rgb24;
    case mmio::kFormat32: return PixelFormat::Rgb32;
    case mmio::kFormatPalette8: return PixelFormat::Palette8;
    default: return PixelFormat::Unshown;
  }
}
}  // namespace

PixelFormat OverlayFormat(ChipVariant variant, uint32_t control) {
  const uint32_t code = (control >> mmio::kFormatShift) & 7;
  switch (variant) {
    case ChipVariant::A:
    case ChipVariant::B:
      if (code == 1) return PixelFormat::Yuy2;
      if (code == 4) return PixelFormat::Unshown;  // Y211
      return RgbCode(code);
    case ChipVariant::C:
      // Bit 31 decides which code table applies, so it is tested first: on this chip 0x81000000 is
      // YUY2, while 0x01000000 falls to the RGB table and is not shown.
      if (control & 0x80000000u) {
        if (code == 1) return PixelFormat::Yuy2;
        if (code == 4) return PixelFormat::Unshown;  // YV12
        return PixelFormat::Uyvy;
      }
      return RgbCode(code);
  }
  return PixelFormat::Unshown;
}

OverlayWindow DecodeOverlayWindow(const OverlayState& o) {
  OverlayWindow w;
  // Start 0x00650033 with size 0x013F00F0 gives x 100, y 50, width 320, height 240. A zero start
  // field gives -1, just off the screen, and a zero height gives an empty window.
  w.x = static_cast<int32_t>((o.windowStart >> 16) & 0x7FF) - 1;
  w.y = static_cast<int32_t>(o.windowStart & 0x7FF) - 1;
  w.width = static_cast<int32_t>((o.windowSize >> 16) & 0x7FF) + 1;
  w.height = static_cast<int32_t>(o.windowSize & 0x7FF);
  return w;
}

uint32_t BlendCode(const OverlayState& o) { return (o.blend >> mmio::kFormatShift) & 7; }

uint32_t KeyValue(PixelFormat f, uint32_t raw, uint32_t paletteRgb) {
  switch (f) {
    case PixelFormat::Palette8: return paletteRgb;
    case PixelFormat::Rgb555:
      return (((raw >> 10) & 0x1F) << 19) | (((raw >> 5) & 0x1F) << 11) | ((raw & 0x1F) << 3);
    case PixelFormat::Rgb565:
      // The low bits stay 0 here, unlike in the displayed colour: 0xFFFF becomes 0xF8FCF8.
      return (((raw >> 11) & 0x1F) << 19) | (((raw >> 5) & 0x3F) << 10) | ((raw & 0x1F) << 3);
    case PixelFormat::Rgb24:
    case PixelFormat::Rgb32:
    case PixelFormat::Yuy2:
    case PixelFormat::Uyvy:
    case PixelFormat::Unshown: return raw & 0xFFFFFF;
  }
  return raw & 0xFFFFFF;
}

bool KeyMatches(uint32_t value, uint32_t keyLow, uint32_t keyHigh) {
  for (int shift = 0; shift < 24; shift += 8) {
    const uint32_t v = (value >> shift) & 0xFF;
    const uint32_t lo = (keyLow >> shift) & 0xFF;
    // A high byte below the low one is raised to it, so a zero ColourKeyHigh asks for an exact
    // match. Bits 24-31, which include the index flag, are not compared.
    const uint32_t hi = std::max(lo, (keyHigh >> shift) & 0xFF);
    if (v < lo || v > hi) return false;
  }
  return true;
}

uint32_t YuvToRgb(int y, int u, int v) {
  const int c = y - 16, d = u - 128, e = v - 128;
  auto clamp = [](int x) { return static_cast<uint32_t>(std::clamp(x, 0, 255)); };
  // Adding 128 rounds the division by 256. Y 235 with U and V at 128 gives 65390 >> 8 = 255, and Y
  // 16 gives 0.
  const uint32_t r = clamp((298 * c + 409 * e + 128) >> 8);
  const uint32_t g = clamp((298 * c - 100 * d - 208 * e + 128) >> 8);
  const uint32_t b = clamp((298 * c + 516 * d + 128) >> 8);
  return (r << 16) | (g << 8) | b;
}

}  // namespace z9::board
