#include "miniport/host/test_picture.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine2d/commands.h"

namespace z9::miniport {
namespace {

using namespace z9::board;

constexpr uint32_t kRect = GE_OP_RECT | GE_XINC | GE_YINC;

uint32_t Rop(uint32_t rop) { return rop << GE_ROP_SHIFT; }
uint32_t Point(uint32_t x, uint32_t y) { return x | y << 16; }
uint32_t Size(uint32_t w, uint32_t h) { return w | h << 16; }

class Painter {
 public:
  explicit Painter(BoardSession& s) : s_(s), screen_(s.Screen()) {}
  bool ok = true;

  uint32_t C(uint32_t rgb) const { return DeviceColour(screen_, rgb); }

  void Send(std::vector<uint32_t> words) { ok = s_.Emit(words) && ok; }

  void Fill(uint32_t rop, uint32_t rgb, uint32_t x, uint32_t y, uint32_t w, uint32_t h) {
    Send({kRect | Rop(rop) | GE_COLOR_WORDS, C(rgb), Point(x, y), Size(w, h)});
  }
  // A fill whose ROP reads only the destination: no colour word.
  void DestinationOnly(uint32_t rop, uint32_t x, uint32_t y, uint32_t w, uint32_t h) {
    Send({kRect | Rop(rop), Point(x, y), Size(w, h)});
  }
  void Copy(uint32_t sx, uint32_t sy, uint32_t dx, uint32_t dy, uint32_t w, uint32_t h) {
    // Walk away from the overlap: x decreasing when moving right, y
    // decreasing when moving down; the points then name the far edges.
    bool xInc = dx <= sx, yInc = dy <= sy;
    uint32_t op = GE_OP_RECT | (xInc ? GE_XINC : 0) | (yInc ? GE_YINC : 0);
    uint32_t px = xInc ? 0 : w - 1, py = yInc ? 0 : h - 1;
    Send({op | Rop(0xCC) | GE_SRC_GLOBAL, Point(sx + px, sy + py), Point(dx + px, dy + py),
          Size(w, h)});
  }

  uint32_t ScratchDescriptor(uint32_t pitchPixels) const {
    return pitchPixels | (screen_.bytesPerPixel * 8) << GE_DESC_BPP_SHIFT |
           GE_TILING_FLAG << GE_DESC_TILING_SHIFT;
  }
  // Host colour pixels of a w x h image, packed in the mode's format.
  std::vector<uint32_t> HostPixels(uint32_t w, uint32_t h,
                                   uint32_t (*rgb)(uint32_t, uint32_t)) const {
    uint32_t bpp = screen_.bytesPerPixel;
    uint32_t rowWords = (w * bpp + 3) / 4;
    std::vector<uint32_t> out(rowWords * h, 0);
    for (uint32_t y = 0; y < h; ++y) {
      auto* row = reinterpret_cast<uint8_t*>(out.data() + rowWords * y);
      for (uint32_t x = 0; x < w; ++x) {
        uint32_t c = C(rgb(x, y));
        for (uint32_t b = 0; b < bpp; ++b) row[x * bpp + b] = static_cast<uint8_t>(c >> (8 * b));
      }
    }
    return out;
  }

  BoardSession& s_;
  const ScreenSetup& screen_;
};

// 3-3-2 palette: index bits 7-5 red, 4-2 green, 1-0 blue.
uint32_t PaletteEntry(uint32_t i) {
  uint32_t r = (i >> 5) & 7, g = (i >> 2) & 7, b = i & 3;
  return (r * 255 / 7) << 16 | (g * 255 / 7) << 8 | (b * 255 / 3);
}

// Line words of the step-and-error form from (x0, y0) to (x1, y1), the end
// point excluded.
std::vector<uint32_t> LineWords(uint32_t colour, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  int32_t dx = x1 - x0, dy = y1 - y0;
  int32_t adx = dx < 0 ? -dx : dx, ady = dy < 0 ? -dy : dy;
  bool yMajor = ady > adx;
  int32_t major = yMajor ? ady : adx, minor = yMajor ? adx : ady;
  uint32_t step = static_cast<uint16_t>(minor - major) | static_cast<uint32_t>(minor) << 16;
  int32_t error = (2 * minor - major) >> 1;
  uint32_t word = static_cast<uint32_t>(major) | (yMajor ? GE_LINE_Y_MAJOR : 0) |
                  (dx >= 0 ? GE_LINE_X_INC : 0) | (dy >= 0 ? GE_LINE_Y_INC : 0) |
                  static_cast<uint32_t>(static_cast<uint16_t>(error)) << 16;
  return {GE_OP_LINE | Rop(0xCC) | GE_COLOR_WORDS, colour, Point(x0, y0), step, word};
}

// Glyph bits (rows of (w + 7) / 8 bytes, most significant bit leftmost,
// rounded up to whole words) of a ring of radius r.
std::vector<uint32_t> RingGlyph(uint32_t size) {
  uint32_t rowBytes = (size + 7) / 8;
  std::vector<uint8_t> bytes(rowBytes * size, 0);
  int32_t c2 = static_cast<int32_t>(size) - 1;  // twice the centre
  int32_t outer = c2 * c2, inner = (c2 - 6) * (c2 - 6);
  for (uint32_t y = 0; y < size; ++y) {
    for (uint32_t x = 0; x < size; ++x) {
      int32_t ddx = 2 * static_cast<int32_t>(x) - c2, ddy = 2 * static_cast<int32_t>(y) - c2;
      int32_t d = ddx * ddx + ddy * ddy;
      if (d <= outer && d >= inner) bytes[y * rowBytes + x / 8] |= 0x80 >> (x % 8);
    }
  }
  std::vector<uint32_t> words((bytes.size() + 3) / 4, 0);
  std::memcpy(words.data(), bytes.data(), bytes.size());
  return words;
}

// A "Z" 10 pixels wide and 14 high.
std::vector<uint32_t> ZedGlyph() {
  const uint16_t rows[14] = {0xFFC0, 0xFFC0, 0x00C0, 0x0180, 0x0300, 0x0600, 0x0C00,
                             0x0C00, 0x1800, 0x3000, 0x6000, 0xC000, 0xFFC0, 0xFFC0};
  std::vector<uint8_t> bytes;
  for (uint16_t r : rows) {
    bytes.push_back(static_cast<uint8_t>(r >> 8));
    bytes.push_back(static_cast<uint8_t>(r));
  }
  std::vector<uint32_t> words((bytes.size() + 3) / 4, 0);
  std::memcpy(words.data(), bytes.data(), bytes.size());
  return words;
}

void Append(std::vector<uint32_t>& to, const std::vector<uint32_t>& more) {
  to.insert(to.end(), more.begin(), more.end());
}

}  // namespace

uint32_t DeviceColour(const ScreenSetup& screen, uint32_t rgb) {
  uint32_t r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
  switch (screen.bytesPerPixel) {
    case 1: return (r >> 5) << 5 | (g >> 5) << 2 | (b >> 6);
    case 2: return (r >> 3) << 11 | (g >> 2) << 5 | (b >> 3);
    default: return rgb & 0xFFFFFF;
  }
}

bool DrawTestPicture(BoardSession& session) {
  const ScreenSetup& screen = session.Screen();
  Painter p(session);
  if (screen.bytesPerPixel == 1) {
    std::vector<uint32_t> palette(256);
    for (uint32_t i = 0; i < 256; ++i) palette[i] = PaletteEntry(i);
    if (!session.LoadPalette(palette)) return false;
  }
  const uint32_t W = screen.mode.VisScreenWidth, H = screen.mode.VisScreenHeight;

  // Background, then row 1: solid fills and ROPs over a grey band.
  p.Fill(0xCC, 0x204080, 0, 0, W, H);
  const uint32_t solid[] = {0xFF0000, 0x00FF00, 0xFFFF00, 0xFFFFFF};
  for (uint32_t i = 0; i < 4; ++i) p.Fill(0xCC, solid[i], 16 + 40 * i, 16, 32, 48);
  p.Fill(0xCC, 0x808080, 180, 16, 440, 48);
  const uint32_t rops[] = {0x66, 0x88, 0xEE};
  for (uint32_t i = 0; i < 3; ++i) p.Fill(rops[i], 0xE0E000, 190 + 70 * i, 24, 56, 32);
  p.DestinationOnly(0x55, 400, 24, 56, 32);
  p.DestinationOnly(0x00, 470, 24, 56, 32);
  p.DestinationOnly(0xFF, 540, 24, 56, 32);

  // Row 2: patterns and descriptors.
  const uint32_t hatch[2] = {0x11224488, 0x11224488};    // a diagonal hatch
  const uint32_t checker[2] = {0x0F0F0F0F, 0xF0F0F0F0};  // 4 x 4 checks
  p.Send({kRect | Rop(0xF0) | GE_COLOR_WORDS | GE_PAT_MONO8X8, p.C(0xFF8000), p.C(0x000040),
          Point(16, 80), Size(96, 64), hatch[0], hatch[1]});
  p.Send({kRect | Rop(0xF0) | GE_COLOR_WORDS | GE_PAT_TRANSPARENCY | GE_PAT_MONO8X8, p.C(0x00FFFF),
          Point(128, 80), Size(96, 64), checker[0], checker[1]});
  // An 8 x 8 colour pattern uploaded into the scratch area, then used.
  std::vector<uint32_t> upload = {kRect | Rop(0xCC) | GE_DST_SECONDARY_NEW | GE_SRC_HOST_COLOR,
                                  screen.scratchOffset, p.ScratchDescriptor(8), Point(0, 0),
                                  Size(8, 8)};
  Append(upload, p.HostPixels(8, 8, [](uint32_t x, uint32_t y) {
    return ((x + y) % 8 < 4) ? 0xFF00FFu : (x * 32) << 8 | (y * 32);
  }));
  p.Send(upload);
  p.Send({kRect | Rop(0xF0) | GE_PAT_SECONDARY, Point(240, 80), Size(96, 64)});
  // An offscreen bitmap filled through a loaded primary descriptor and
  // copied back from it.
  uint32_t offscreen = screen.scratchOffset + 4096;
  uint32_t offDescriptor = p.ScratchDescriptor(64);
  p.Send({kRect | Rop(0xCC) | GE_COLOR_WORDS | GE_DST_PRIMARY_NEW, offscreen, offDescriptor,
          p.C(0x40C040), Point(0, 0), Size(64, 64)});
  p.Send({kRect | Rop(0xCC) | GE_COLOR_WORDS | GE_DST_PRIMARY_NEW, offscreen, offDescriptor,
          p.C(0xC04040), Point(16, 16), Size(32, 32)});
  p.Send({kRect | Rop(0xCC) | GE_SRC_PRIMARY, Point(0, 0), Point(352, 80), Size(64, 64)});
  // The pattern area as a loaded secondary source, stretched by repetition.
  for (uint32_t i = 0; i < 4; ++i) {
    p.Send({kRect | Rop(0xCC) | GE_SRC_SECONDARY_NEW, screen.scratchOffset, p.ScratchDescriptor(8),
            Point(0, 0), Point(432 + 8 * i, 80 + 8 * i), Size(8, 8)});
  }

  // Row 3: a block with some structure, copied over itself four ways.
  for (uint32_t i = 0; i < 4; ++i) {
    uint32_t x = 16 + 150 * i, y = 160;
    p.Fill(0xCC, 0xFFFFFF, x, y, 64, 48);
    p.Fill(0xCC, 0xFF0000, x, y, 32, 24);
    p.Fill(0xCC, 0x0000FF, x + 32, y + 24, 32, 24);
    p.Fill(0xCC, 0x000000, x + 8, y + 30, 48, 4);
  }
  p.Copy(16, 160, 16 + 12, 160 + 9, 64, 48);    // right and down
  p.Copy(166 + 12, 160 + 9, 166, 160, 64, 48);  // left and up
  p.Copy(316, 160 + 9, 316 + 12, 160, 64, 48);  // right and up
  p.Copy(466 + 12, 160, 466, 160 + 9, 64, 48);  // left and down

  // Row 4: host colour image and monochrome bitmaps.
  std::vector<uint32_t> image = {kRect | Rop(0xCC) | GE_SRC_HOST_COLOR, Point(16, 240),
                                 Size(40, 40)};
  Append(image, p.HostPixels(40, 40, [](uint32_t x, uint32_t y) {
    return (x * 6) << 16 | (y * 6) << 8 | ((x + y) * 3);
  }));
  p.Send(image);
  std::vector<uint32_t> mono(2 * 24);
  for (uint32_t y = 0; y < 24; ++y) {
    uint64_t row = 0;
    for (uint32_t x = 0; x < 64; ++x) {
      if (((x / 8) + (y / 6)) % 2 == 0 || x == y) row |= uint64_t{1} << (63 - x);
    }
    // Bytes in memory order, most significant bit leftmost.
    uint8_t bytes[8];
    for (int b = 0; b < 8; ++b) bytes[b] = static_cast<uint8_t>(row >> (56 - 8 * b));
    std::memcpy(&mono[2 * y], bytes, 8);
  }
  std::vector<uint32_t> opaque = {kRect | Rop(0xCC) | GE_COLOR_WORDS | GE_SRC_HOST_MONO,
                                  p.C(0xFFFFFF), p.C(0x800000), Point(80, 240), Size(64, 24)};
  Append(opaque, mono);
  p.Send(opaque);
  // Transparent, with the clip word cutting 8 pixels off each side.
  std::vector<uint32_t> clipped = {kRect | Rop(0xCC) | GE_CLIP_LEFT_RIGHT | GE_COLOR_WORDS |
                                       GE_SRC_TRANSPARENCY | GE_SRC_HOST_MONO,
                                   (160 + 8) | (160 + 64 - 8 - 1) << 16, p.C(0x00FF00),
                                   Point(160, 240), Size(64, 24)};
  Append(clipped, mono);
  p.Send(clipped);

  // Row 5: lines, strips and glyphs.
  const int32_t cx = 100, cy = 380;
  const int32_t ends[][2] = {{60, 20},   {20, 60},   {-20, 60}, {-60, 20},
                             {-60, -20}, {-20, -60}, {20, -60}, {60, -20}};
  for (uint32_t i = 0; i < 8; ++i) {
    p.Send(LineWords(p.C(i % 2 ? 0xFFFF00 : 0x00FFFF), cx, cy, cx + ends[i][0], cy + ends[i][1]));
  }
  for (uint32_t i = 0; i < 4; ++i) {
    const uint32_t len = 40;
    uint32_t flags = (i & 1 ? GE_LINE_X_INC : 0) | (i & 2 ? GE_LINE_Y_INC : 0);
    p.Send({GE_OP_LINE | Rop(0xCC) | GE_COLOR_WORDS, p.C(0xFF40FF), Point(260, 380),
            (2 * len) << 16, len | flags | (len - 1) << 16});
  }
  std::vector<uint32_t> clippedLine = {GE_OP_LINE | Rop(0xCC) | GE_CLIP_RECTANGLE | GE_COLOR_WORDS,
                                       Point(330, 340), Point(390 - 1, 420 - 1), p.C(0xFFFFFF)};
  std::vector<uint32_t> longLine = LineWords(0, 310, 330, 420, 430);
  clippedLine.insert(clippedLine.end(), longLine.begin() + 2, longLine.end());
  p.Send(clippedLine);
  std::vector<uint32_t> ring = RingGlyph(20);
  std::vector<uint32_t> zed = ZedGlyph();
  for (uint32_t i = 0; i < 4; ++i) {
    std::vector<uint32_t> glyph = {
        GE_OP_GLYPH | Rop(0xCC) | GE_COLOR_WORDS | GE_SRC_TRANSPARENCY | GE_SRC_HOST_MONO,
        p.C(0xFFFFFF), Point(440 + 24 * i, 350),
        static_cast<uint32_t>(static_cast<uint8_t>(-2)) | 10u << 16 | 14u << 24};
    Append(glyph, zed);
    p.Send(glyph);
  }
  std::vector<uint32_t> opaqueGlyph = {GE_OP_GLYPH | Rop(0xCC) | GE_COLOR_WORDS | GE_SRC_HOST_MONO,
                                       p.C(0x000000), p.C(0xFFC000), Point(440, 380),
                                       0u | 20u << 16 | 20u << 24};
  Append(opaqueGlyph, ring);
  p.Send(opaqueGlyph);
  // A clipped glyph straddling its clip rectangle.
  std::vector<uint32_t> clippedGlyph = {GE_OP_GLYPH_CLIPPED | Rop(0xCC) | GE_CLIP_RECTANGLE |
                                            GE_COLOR_WORDS | GE_SRC_TRANSPARENCY | GE_SRC_HOST_MONO,
                                        Point(480, 380),
                                        Point(480 + 12 - 1, 380 + 30 - 1),
                                        p.C(0x40FF40),
                                        Point(470, 390),
                                        4,
                                        0,
                                        20,
                                        20};
  Append(clippedGlyph, ring);
  p.Send(clippedGlyph);
  // The screen's edges and far corner: a frame one pixel wide and a copy
  // of the solid fills into the bottom-right corner.
  p.Fill(0xCC, 0xFFFFFF, 0, 0, W, 1);
  p.Fill(0xCC, 0xFFFFFF, 0, H - 1, W, 1);
  p.Fill(0xCC, 0xFFFFFF, 0, 0, 1, H);
  p.Fill(0xCC, 0xFFFFFF, W - 1, 0, 1, H);
  p.Copy(16, 16, W - 16 - 160, H - 16 - 48, 160, 48);
  session.WaitIdle();
  return p.ok;
}

uint64_t PictureChecksum(const z9::Image& image) {
  uint64_t h = 1469598103934665603ull;
  auto mix = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) {
      h ^= (v >> (8 * i)) & 0xFF;
      h *= 1099511628211ull;
    }
  };
  mix(static_cast<uint32_t>(image.width));
  mix(static_cast<uint32_t>(image.height));
  for (uint32_t p : image.pixels) mix(p);
  return h;
}

}  // namespace z9::miniport
