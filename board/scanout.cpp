#include "board/scanout.h"

#include <algorithm>
#include <vector>

#include "board/mmio.h"
#include "board/panel.h"
#include "board/vga.h"
#include "engine2d/tiling.h"

namespace z9::board {

// An explicit format code in the register outranks the depth passed in; the depth counts only for
// the remaining codes.
PixelFormat PrimaryPixelFormat(uint32_t bpp, uint32_t reg) {
  switch ((reg >> mmio::kFormatShift) & 7) {
    case mmio::kFormatPalette8: return PixelFormat::Palette8;
    case mmio::kFormat555: return PixelFormat::Rgb555;
    case mmio::kFormat565: return PixelFormat::Rgb565;
    case mmio::kFormat24: return PixelFormat::Rgb24;
    case mmio::kFormat32: return PixelFormat::Rgb32;
    default: break;
  }
  // Codes 1, 2 and 4 follow the depth the CRT controller runs at (the
  // panel-centring mode writes 2 for every true-colour depth).
  switch (bpp) {
    case 8: return PixelFormat::Palette8;
    case 15: return PixelFormat::Rgb555;
    case 16: return PixelFormat::Rgb565;
    case 24: return PixelFormat::Rgb24;
    default: return PixelFormat::Rgb32;
  }
}

namespace {

// Copying the top bits into the low ones stretches the field over the full byte: 0 stays 0, 16
// becomes 132 and 31 becomes 255.
uint32_t Expand5(uint32_t v) { return (v << 3) | (v >> 2); }
uint32_t Expand6(uint32_t v) { return (v << 2) | (v >> 4); }

uint32_t PaletteRgb(const DisplayState& s, uint32_t index) {
  const Dac::Entry& e = s.dac[index & 0xFF];
  // Six-bit entries are only shifted up, so full intensity is 0xFC, not 0xFF.
  if (s.mode.dacBits == 6)
    return (uint32_t{e.r & 0x3Fu} << 18) | (uint32_t{e.g & 0x3Fu} << 10) | (uint32_t{e.b & 0x3Fu} << 2);
  return (uint32_t{e.r} << 16) | (uint32_t{e.g} << 8) | e.b;
}

// Gives the colour as displayed. The YUV formats return 0 because SampleOverlay converts them
// itself, needing a whole pixel pair.
uint32_t ToRgb(const DisplayState& s, PixelFormat f, uint32_t raw) {
  switch (f) {
    case PixelFormat::Palette8: return PaletteRgb(s, raw & s.dacMask);
    case PixelFormat::Rgb555:
      return (Expand5((raw >> 10) & 0x1F) << 16) | (Expand5((raw >> 5) & 0x1F) << 8) |
             Expand5(raw & 0x1F);
    case PixelFormat::Rgb565:
      return (Expand5((raw >> 11) & 0x1F) << 16) | (Expand6((raw >> 5) & 0x3F) << 8) |
             Expand5(raw & 0x1F);
    case PixelFormat::Rgb24:
    case PixelFormat::Rgb32: return raw & 0xFFFFFF;
    case PixelFormat::Yuy2:
    case PixelFormat::Uyvy:
    case PixelFormat::Unshown: return 0;
  }
  return 0;
}

// Assembles little-endian bytes one at a time, so the pointer needs no alignment and a 3-byte
// pixel never reads a fourth byte.
uint32_t LoadPixel(const uint8_t* p, uint32_t bytes) {
  switch (bytes) {
    case 1: return p[0];
    case 2: return p[0] | (uint32_t{p[1]} << 8);
    case 3: return p[0] | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16);
    default: return p[0] | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
  }
}

// What an 8 bpp pixel is compared with a colour key as: its palette colour,
// or its index (ColourKeyLow bit 29).
enum class PaletteKey : uint8_t { Colour, Index };

// One line of primary pixels into colours and key values; the format is
// decided once per line, not per pixel.
void ConvertRow(const DisplayState& s, PixelFormat f, const uint8_t* line, uint32_t w,
                const std::array<uint32_t, 256>& palette, PaletteKey paletteKey, uint32_t* rgb,
                uint32_t* key) {
  switch (f) {
    case PixelFormat::Palette8:
      for (uint32_t x = 0; x < w; ++x) {
        rgb[x] = palette[line[x] & s.dacMask];
        // The index key is the byte before dacMask is applied: with mask 0x0F, byte 0x35 shows
        // entry 5 but is still compared as 0x35.
        key[x] = paletteKey == PaletteKey::Index ? line[x] : rgb[x];
      }
      return;
    case PixelFormat::Rgb555:
    case PixelFormat::Rgb565:
      for (uint32_t x = 0; x < w; ++x) {
        const uint32_t p = line[2 * x] | uint32_t{line[2 * x + 1]} << 8;
        rgb[x] = ToRgb(s, f, p);
        // The key comes from the raw pixel, not from rgb, because the expanded colour has its low
        // bits filled: 5:5:5 white is shown as 0xFFFFFF but keyed as 0xF8F8F8.
        key[x] = KeyValue(f, p, 0);
      }
      return;
    case PixelFormat::Rgb24:
      for (uint32_t x = 0; x < w; ++x) rgb[x] = key[x] = LoadPixel(line + 3 * x, 3);
      return;
    case PixelFormat::Rgb32:
      for (uint32_t x = 0; x < w; ++x) rgb[x] = key[x] = LoadPixel(line + 4 * x, 4) & 0xFFFFFF;
      return;
    case PixelFormat::Yuy2:
    case PixelFormat::Uyvy:
    case PixelFormat::Unshown:
      std::fill_n(rgb, w, 0);
      std::fill_n(key, w, 0);
      return;
  }
}

// The primary layer (width x height) as colours and key values.
void ReadPrimary(const DisplayState& s, PixelFormat f, PaletteKey paletteKey, std::vector<uint32_t>& rgb,
                 std::vector<uint32_t>& key, uint32_t w, uint32_t h, std::vector<uint8_t>& valid) {
  std::array<uint32_t, 256> palette;
  // Entries are stored by unmasked index; ConvertRow applies dacMask when it looks them up.
  for (uint32_t i = 0; i < 256; ++i) palette[i] = PaletteRgb(s, i);
  const uint32_t bpp = BytesPerPixel(f);
  uint32_t pitch = s.strideWord & mmio::kStrideMask;
  // A zero stride register falls back to the mode's stride, then to tightly packed lines, such as
  // 1280 bytes for 640 pixels of 16 bits.
  if (pitch == 0) pitch = s.mode.strideBytes ? s.mode.strideBytes : w * bpp;
  const uint32_t tileCode = s.strideWord >> mmio::kStrideTileShift;
  // Tiling needs code 2 or 3 and a pitch of whole tiles; any other setting is read as linear.
  const bool tiled = tileCode >= 2 && pitch % tiling::kTileWidthBytes == 0;
  const tiling::Surface surface{s.startAddress, pitch,
                                tiled ? tiling::Layout::Tiled : tiling::Layout::Linear};
  std::vector<uint8_t> line(size_t{w} * bpp + 4);
  for (uint32_t y = 0; y < h; ++y) {
    const uint32_t lineBytes = w * bpp;
    // In both layouts the last byte of a line lies highest in memory.
    const bool inside = (!tiled || lineBytes <= pitch) &&
                        tiling::ByteAddress(surface, lineBytes - 1, y) < s.memorySize;
    // A line that does not fit is dropped whole, even if only its last byte is outside. Its valid
    // flags are cleared so that Compose leaves it black and does not test its keys, and later
    // lines are still checked on their own.
    if (!inside) {
      std::fill_n(valid.begin() + size_t{y} * w, w, 0);
      continue;
    }
    if (tiled) {
      tiling::ReadTiledRow(s.memory, s.startAddress, pitch, 0, y, line.data(), lineBytes);
    } else {
      // The check above has established that the last byte lies inside memory, which this direct
      // copy relies on.
      std::copy_n(s.memory + s.startAddress + size_t{y} * pitch, lineBytes, line.data());
    }
    ConvertRow(s, f, line.data(), w, palette, paletteKey, &rgb[size_t{y} * w], &key[size_t{y} * w]);
  }
}

constexpr uint32_t kOverlayAddressMask = 0x1FFFFFF;

// The zero defaults are black with key 0, which is also what a sample that cannot be read returns.
struct OverlaySample {
  uint32_t rgb = 0;
  uint32_t key = 0;
};

// Finds the source pixel for one window position and returns its colour and key. dx and dy are
// relative to the window's own corner, even when that is off screen, and must not be negative
// because they are cast to unsigned.
OverlaySample SampleOverlay(const DisplayState& s, PixelFormat f, int32_t dx, int32_t dy) {
  const OverlayState& o = s.overlay;
  const uint32_t prescale = s.variant == ChipVariant::C ? (o.control >> 16) & 7 : 0;
  const uint32_t srcW = o.control & 0xFFF;
  const uint32_t srcH = o.vInit & 0x7FF;
  const uint32_t vMask = s.variant == ChipVariant::C ? 0xFFFFF : 0xFFFF;
  // A step of 0x4000 is one half: dx 101 gives 50, and prescale code 1 then makes it 100.
  uint32_t sx = static_cast<uint32_t>((uint64_t(dx) * (o.hScale & 0xFFFF)) >> 15) << prescale;
  uint32_t sy = static_cast<uint32_t>((uint64_t(dy) * (o.vScale & vMask)) >> 15);
  // The limit is applied after the prescale shift, so it is in source pixels. A size field of 0
  // means no limit.
  if (srcW) sx = std::min(sx, srcW - 1);
  if (srcH) sy = std::min(sy, srcH - 1);
  const uint32_t bpp = BytesPerPixel(f);
  const bool tiled = (o.stride & 0x80000000u) != 0;
  const uint32_t pitch = tiled ? (o.stride >> 17) & 0x1FFF : o.stride & 0x1FFF;
  // Two YUV pixels share one 4-byte group, so the address is that of the even pixel: pixel 5 reads
  // the group at byte 8, and its odd bit later picks the second Y.
  uint32_t xb = (f == PixelFormat::Yuy2 || f == PixelFormat::Uyvy) ? (sx & ~1u) * 2 : sx * bpp;
  const uint32_t need = (f == PixelFormat::Yuy2 || f == PixelFormat::Uyvy) ? 4 : bpp;
  uint64_t addr;
  // The overlay address decodes 25 bits (the 32 MB linear view), so an
  // address formed from a client's view offset (video-memory offset minus
  // 32 MB) reaches the same memory.
  const uint32_t base = o.address & kOverlayAddressMask;
  if (tiled && pitch % tiling::kTileWidthBytes == 0 && pitch) {
    addr = tiling::ByteAddress({base, pitch, tiling::Layout::Tiled}, xb, sy);
    // Bytes past the edge of a tile do not follow in memory, so a pixel that straddles the edge
    // cannot be read from one address and comes out black.
    if (xb % tiling::kTileWidthBytes + need > tiling::kTileWidthBytes) return {};
  } else {
    addr = uint64_t{base} + uint64_t{sy} * pitch + xb;
  }
  // addr is 64-bit, so the sum cannot wrap, and the whole group must fit, not just its first byte.
  if (addr + need > s.memorySize) return {};
  const uint8_t* p = s.memory + addr;
  OverlaySample out;
  switch (f) {
    case PixelFormat::Yuy2:
    case PixelFormat::Uyvy: {
      const bool yuy2 = f == PixelFormat::Yuy2;
      // The byte order is Y0 U Y1 V for YUY2 and U Y0 V Y1 for UYVY; both pixels of a pair use the
      // same U and V.
      const int y = yuy2 ? p[(sx & 1) ? 2 : 0] : p[(sx & 1) ? 3 : 1];
      const int u = yuy2 ? p[1] : p[0];
      const int v = yuy2 ? p[3] : p[2];
      out.rgb = YuvToRgb(y, u, v);
      out.key = (uint32_t(y) << 16) | (uint32_t(u ^ 0x80) << 8) | uint32_t(v ^ 0x80);
      return out;
    }
    case PixelFormat::Unshown: return out;
    case PixelFormat::Palette8:
    case PixelFormat::Rgb555:
    case PixelFormat::Rgb565:
    case PixelFormat::Rgb24:
    case PixelFormat::Rgb32: {
      const uint32_t raw = LoadPixel(p, bpp);
      out.rgb = ToRgb(s, f, raw);
      out.key = KeyValue(f, raw, out.rgb);
      return out;
    }
  }
  return out;
}

}  // namespace

z9::Image Compose(const DisplayState& s) {
  const uint32_t w = std::max<uint32_t>(s.mode.width, 1), h = std::max<uint32_t>(s.mode.height, 1);
  const PixelFormat f = PrimaryPixelFormat(s.mode.bitsPerPixel, s.primaryFormat);
  const OverlayState& o = s.overlay;
  const bool indexKey = f == PixelFormat::Palette8 && (o.keyLow & 0x20000000u);
  std::vector<uint32_t> rgb(size_t{w} * h, 0), key(size_t{w} * h, 0);
  std::vector<uint8_t> valid(size_t{w} * h, 1);
  ReadPrimary(s, f, indexKey ? PaletteKey::Index : PaletteKey::Colour, rgb, key, w, h, valid);

  // Output size and the map from output pixels to desktop pixels.
  const bool expand = s.panel.presence == PanelPresence::Present &&
                      (w < s.panel.width || h < s.panel.height);
  const uint32_t ow = expand ? s.panel.width : w, oh = expand ? s.panel.height : h;
  z9::Image out(int(ow), int(oh), 0);
  if (!s.outputOn) return out;

  // Output pixel -> index of the desktop pixel, or -1 (black).
  std::vector<int64_t> source(size_t{ow} * oh, -1);
  if (!expand) {
    for (size_t i = 0; i < source.size(); ++i)
      if (valid[i]) source[i] = int64_t(i);
  } else {
    PanelScale ps = ComputePanelScale(s.variant, s.panel, w, h);
    // The overlay unit in full mode feeds the panel at the CRT timing: the
    // panel expands the desktop but cannot centre it. Its centring mode (or
    // the unit off) keeps the centring.
    if ((o.cr67 & vga::CR67_OVERLAY_MODE) == vga::CR67_OVERLAY_FULL) ps.xOffset = ps.yOffset = 0;
    std::vector<int32_t> mapX(ow), mapY(oh);
    // Desktop pixel x covers panel pixels [x * n / d, (x + 1) * n / d)
    // (rounded down) from the offset on: the pointer and overlay registers
    // place a desktop position at x * n / d, so the first panel pixel of a
    // desktop pixel is where they put it.
    auto desktopOf = [](int64_t p, uint32_t n, uint32_t den) { return ((p + 1) * den - 1) / n; };
    for (uint32_t x = 0; x < ow; ++x) {
      const int64_t d = int64_t(x) - ps.xOffset;
      const int64_t sx = d < 0 ? -1 : desktopOf(d, ps.hNum, ps.hDen);
      mapX[x] = sx >= 0 && sx < w ? int32_t(sx) : -1;
    }
    for (uint32_t y = 0; y < oh; ++y) {
      const int64_t d = int64_t(y) - ps.yOffset;
      const int64_t sy = d < 0 ? -1 : desktopOf(d, ps.vNum, ps.vDen);
      mapY[y] = sy >= 0 && sy < h ? int32_t(sy) : -1;
    }
    for (uint32_t y = 0; y < oh; ++y) {
      if (mapY[y] < 0) continue;
      for (uint32_t x = 0; x < ow; ++x) {
        if (mapX[x] < 0) continue;
        const size_t i = size_t(mapY[y]) * w + size_t(mapX[x]);
        if (valid[i]) source[size_t{y} * ow + x] = int64_t(i);
      }
    }
  }
  for (size_t i = 0; i < source.size(); ++i)
    if (source[i] >= 0) out.pixels[i] = rgb[size_t(source[i])];

  // The overlay layer, over its window only.
  const uint32_t blend = BlendCode(o);
  const bool overlayOn = (o.cr67 & vga::CR67_OVERLAY_MODE) != 0 &&
                         (blend == mmio::kBlendOverlay || blend == mmio::kBlendDestKey ||
                          blend == mmio::kBlendSourceKey) &&
                         o.windowStart != 0xFFFFFFFFu;
  if (overlayOn) {
    const OverlayWindow win = DecodeOverlayWindow(o);
    const PixelFormat of = OverlayFormat(s.variant, o.control);
    const int32_t x0 = std::max(win.x, 0), y0 = std::max(win.y, 0);
    const int32_t x1 = std::min<int64_t>(int64_t(win.x) + win.width, ow);
    const int32_t y1 = std::min<int64_t>(int64_t(win.y) + win.height, oh);
    for (int32_t y = y0; y < y1; ++y) {
      for (int32_t x = x0; x < x1; ++x) {
        const int64_t si = source[size_t(y) * ow + size_t(x)];
        if (blend == mmio::kBlendDestKey) {
          if (si < 0) continue;
          const uint32_t k = key[size_t(si)];
          const bool match = indexKey ? (k & 0xFF) == (o.keyLow & 0xFF) : KeyMatches(k, o.keyLow, o.keyHigh);
          if (!match) continue;
        }
        const OverlaySample os = SampleOverlay(s, of, x - win.x, y - win.y);
        if (blend == mmio::kBlendSourceKey && KeyMatches(os.key, o.keyLow, o.keyHigh)) continue;
        out.at(x, y) = os.rgb;
      }
    }
  }

  // Gamma: true-colour output through the DAC ramp.
  if (f != PixelFormat::Palette8 && (s.sr1b & (vga::SR1B_RAMP | vga::SR1B_GAMMA)) ==
                                        (vga::SR1B_RAMP | vga::SR1B_GAMMA)) {
    for (uint32_t& p : out.pixels) {
      p = (uint32_t{s.dac[(p >> 16) & 0xFF].r} << 16) | (uint32_t{s.dac[(p >> 8) & 0xFF].g} << 8) |
          s.dac[p & 0xFF].b;
    }
  }

  DrawPointer(out, s.pointer, s.memory, s.memorySize);
  return out;
}

}  // namespace z9::board
