// The pointer scene: a plain background with a grid and a yellow cross at
// every position a frame puts the pointer's hot spot on. Each frame sets one
// shape at one position: a monochrome arrow (hot spot at its tip) and a
// crosshair (hot spot in its middle) in the middle, in the corners and on
// the edges, where the pointer is cut by the screen's edge; then a colour
// arrow and an arrow of 64 rows, which the hardware pointer cannot show and
// the front end draws itself.
#include <array>
#include <cstring>

#include "engine/frontend/scene_list.h"

namespace z9::frontend {
namespace {

constexpr MIX kCopy = R2_COPYPEN | R2_COPYPEN << 8;
constexpr ULONG kBackground = 0x3A6EA5;
constexpr ULONG kGrid = 0x5080B8;
constexpr ULONG kMark = 0xFFFF00;

// B black, W white, I inverts what lies below, '.' transparent.
constexpr std::array<const char*, 21> kArrow = {
    "B...........", "BB..........", "BWB.........", "BWWB........", "BWWWB.......",
    "BWWWWB......", "BWWWWWB.....", "BWWWWWWB....", "BWWWWWWWB...", "BWWWWWWWWB..",
    "BWWWWWWWWWB.", "BWWWWWWBBBBB", "BWWWBWWB....", "BWWBBWWB....", "BWB..BWWB...",
    "BB...BWWB...", "B.....BWWB..", "......BWWB..", ".......BWWB.", ".......BWWB.",
    "........BB..",
};

enum class Shape { kArrow, kCrosshair, kColourArrow, kLargeArrow };

struct ShapeInfo {
  LONG width, height, xHot, yHot;
  const char* name;
};

ShapeInfo InfoOf(Shape shape) {
  switch (shape) {
    case Shape::kArrow: return {32, 32, 0, 0, "32 x 32 arrow"};
    case Shape::kCrosshair: return {32, 32, 15, 15, "32 x 32 crosshair"};
    case Shape::kColourArrow: return {32, 32, 0, 0, "32 x 32 colour arrow"};
    case Shape::kLargeArrow: return {64, 64, 0, 0, "64 x 64 arrow"};
  }
  return {0, 0, 0, 0, "?"};
}

char PixelOf(Shape shape, LONG x, LONG y) {
  switch (shape) {
    case Shape::kArrow:
    case Shape::kColourArrow:
      if (y < LONG(kArrow.size()) && x < 12) return kArrow[size_t(y)][x];
      return '.';
    case Shape::kCrosshair:
      if ((x == 15 && y < 31) || (y == 15 && x < 31)) return 'I';
      return '.';
    case Shape::kLargeArrow:
      // The arrow three times as large: 63 rows in a 64-row shape.
      if (y / 3 < LONG(kArrow.size()) && x / 3 < 12) return kArrow[size_t(y / 3)][x / 3];
      return '.';
  }
  return '.';
}

struct Frame {
  Shape shape;
  POINTL at;
  const char* where;
};

std::vector<Frame> Frames(SIZEL size) {
  const LONG W = size.cx, H = size.cy;
  return {
      {Shape::kArrow, {W / 4, H / 4}, "inside"},
      {Shape::kArrow, {0, 0}, "top-left corner"},
      {Shape::kCrosshair, {0, 0}, "top-left corner"},
      {Shape::kCrosshair, {W - 1, H - 1}, "bottom-right corner"},
      {Shape::kArrow, {W - 1, H / 2}, "right edge"},
      {Shape::kCrosshair, {W / 2, 0}, "top edge"},
      {Shape::kCrosshair, {0, H / 2}, "left edge"},
      {Shape::kArrow, {W / 2, H - 1}, "bottom edge"},
      {Shape::kColourArrow, {W / 2, H / 2}, "inside"},
      {Shape::kColourArrow, {W - 8, H - 8}, "near the bottom-right corner"},
      {Shape::kLargeArrow, {W * 3 / 4, H / 4}, "inside"},
  };
}

// The AND and XOR planes of a shape as a 1-bpp mask of twice its height;
// a colour shape's colours come from its own bitmap, its XOR plane is 0.
Bitmap MakeMask(Canvas& c, Shape shape) {
  ShapeInfo info = InfoOf(shape);
  Bitmap mask = c.CreateHostBitmap(SIZEL{info.width, 2 * info.height}, BMF_1BPP);
  if (!mask.so) return mask;
  auto* scan0 = static_cast<BYTE*>(mask.so->pvScan0);
  for (LONG y = 0; y < 2 * info.height; ++y)
    std::memset(scan0 + y * mask.so->lDelta, 0, size_t((info.width + 7) / 8));
  const bool colour = shape == Shape::kColourArrow;
  for (LONG y = 0; y < info.height; ++y)
    for (LONG x = 0; x < info.width; ++x) {
      char p = PixelOf(shape, x, y);
      bool andBit = p == '.' || p == 'I';
      bool xorBit = !colour && (p == 'W' || p == 'I');
      BYTE bit = BYTE(0x80 >> (x & 7));
      if (andBit) scan0[y * mask.so->lDelta + x / 8] |= bit;
      if (xorBit) scan0[(info.height + y) * mask.so->lDelta + x / 8] |= bit;
    }
  return mask;
}

// The colour arrow's colours in the screen's format: black outline, a red
// to yellow interior, 0 (transparent under AND 1) around it.
Bitmap MakeColours(Canvas& c) {
  Bitmap colours = c.CreateHostBitmap(SIZEL{32, 32}, c.format());
  if (!colours.so) return colours;
  c.FillRects(colours.so, {RECTL{0, 0, 32, 32}}, Brush::Solid(0x000000), 0xF0F0);
  for (LONG y = 0; y < LONG(kArrow.size()); ++y) {
    const ULONG rgb = 0xFF0000 | ULONG(y * 12) << 8;
    std::vector<RECTL> whites;
    for (LONG x = 0; x < 12; ++x)
      if (kArrow[size_t(y)][x] == 'W') whites.push_back(RECTL{x, y, x + 1, y + 1});
    if (!whites.empty()) c.FillRects(colours.so, whites, Brush::Solid(rgb), 0xF0F0);
  }
  return colours;
}

}  // namespace

bool DrawPointerScene(Canvas& c, std::string*) {
  const LONG W = c.size().cx, H = c.size().cy;
  c.FillRects(nullptr, {RECTL{0, 0, W, H}}, Brush::Solid(kBackground), 0xF0F0);
  for (LONG x = 64; x < W; x += 64) c.LineTo(nullptr, {x, 0}, {x, H - 1}, kGrid, kCopy);
  for (LONG y = 64; y < H; y += 64) c.LineTo(nullptr, {0, y}, {W - 1, y}, kGrid, kCopy);
  for (const Frame& f : Frames(c.size())) {
    c.LineTo(nullptr, {f.at.x - 6, f.at.y}, {f.at.x + 6, f.at.y}, kMark, kCopy);
    c.LineTo(nullptr, {f.at.x, f.at.y - 6}, {f.at.x, f.at.y + 6}, kMark, kCopy);
  }
  return true;
}

int PointerFrameCount() { return int(Frames(SIZEL{640, 480}).size()); }

std::string ShowPointerFrame(Canvas& c, int k) {
  std::vector<Frame> frames = Frames(c.size());
  if (k < 0 || size_t(k) >= frames.size()) return "no such frame";
  const Frame& f = frames[size_t(k)];
  ShapeInfo info = InfoOf(f.shape);
  Bitmap mask = MakeMask(c, f.shape);
  Bitmap colours;
  if (f.shape == Shape::kColourArrow) colours = MakeColours(c);
  ULONG answer = c.SetPointerShape(mask.so, info.xHot, info.yHot, f.at.x, f.at.y, colours.so,
                                   colours.palette);
  c.DeleteBitmap(&colours);
  c.DeleteBitmap(&mask);
  std::string what = std::string(info.name) + ", hot spot (" + std::to_string(info.xHot) + ", " +
                     std::to_string(info.yHot) + "), at (" + std::to_string(f.at.x) + ", " +
                     std::to_string(f.at.y) + "), " + f.where + ": ";
  if (!c.onDevice()) return what + "the reference shows no pointer";
  if (answer == SPS_ACCEPT_NOEXCLUDE || answer == SPS_ACCEPT_EXCLUDE)
    return what + "hardware pointer";
  return what + "declined, drawn by the front end";
}

}  // namespace z9::frontend
