// Seeded random cases: a background of solid rectangles, then one drawing
// operation of any kind, with any ROP, brush, source format, row order and
// clip kind. A case draws from (seed, index) alone.
#include <algorithm>
#include <memory>
#include <random>
#include <sstream>

#include "engine/frontend/icons.h"
#include "engine/frontend/random_dice.h"
#include "engine/frontend/scenes.h"
#include "engine/render/rop.h"

namespace z9::frontend {
namespace {

using z9::eng::Region;

// The dice of a case: seeded from (seed, index), and with far rectangles in
// every sixteenth case.
class Random : public cases::Dice {
 public:
  // Seeds below 2^32 keep the sequence they always had, so a case reported
  // earlier replays the same; the high half of a larger seed joins at the end.
  Random(uint64_t seed, uint32_t index) : Dice(0) {
    const uint32_t low = uint32_t(seed), high = uint32_t(seed >> 32);
    if (high) {
      std::seed_seq seq{low, index, 0x5A39u, high};
      Reseed(seq);
    } else {
      std::seed_seq seq{low, index, 0x5A39u};
      Reseed(seq);
    }
  }
  RECTL Rect(SIZEL s, LONG maxW, LONG maxH) {
    if (extreme_ && Chance(30)) return FarRect();
    return Dice::Rect(s, maxW, maxH);
  }
  // Every sixteenth case may also use rectangles far outside the screen or
  // huge ones, anywhere in the 28-bit device space the engine accepts; the
  // other cases draw exactly what they always drew.
  void AllowFarRects(bool allow) { extreme_ = allow; }
  RECTL FarRect() {
    constexpr LONG kReach = 1 << 27;
    LONG x = Int(-kReach, kReach - 1), y = Int(-kReach, kReach - 1);
    if (Chance(50)) x = Int(-kReach, 0), y = Int(-kReach, 0);  // reaching over the screen
    LONG w = Int(1, kReach - 1 - std::max<LONG>(x, 0)), h = Int(1, kReach - 1 - std::max<LONG>(y, 0));
    return RECTL{x, y, x + w, y + h};
  }

 private:
  bool extreme_ = false;
};

using cases::Hex;
using cases::RectText;

// A clip of no, one or many rectangles.
std::unique_ptr<Region> RandomClip(Random& rnd, SIZEL s, std::string* text) {
  switch (rnd.Int(0, 2)) {
    case 0:
      *text = "no clip";
      return nullptr;
    case 1: {
      RECTL r = rnd.Rect(s, s.cx, s.cy);
      *text = "clip " + RectText(r);
      return std::make_unique<Region>(r);
    }
    default: {
      // These may overlap or lie partly off the screen. The text gives the number of rectangles
      // drawn, not the number of parts in the resulting region.
      std::vector<RECTL> rects;
      LONG n = rnd.Int(2, 12);
      for (LONG i = 0; i < n; ++i) rects.push_back(rnd.Rect(s, s.cx / 3, s.cy / 3));
      *text = "clip of " + std::to_string(n) + " rectangles";
      return std::make_unique<Region>(Region::FromRects(rects));
    }
  }
}

// Only the pattern case fills *pattern. The bitmap is handed to the caller rather than deleted
// here because the returned brush was made from its surface; DrawRandomCase deletes it once the
// drawing is done.
Brush RandomBrush(Random& rnd, Canvas& c, Bitmap* pattern, std::string* text) {
  switch (rnd.Int(0, 3)) {
    case 0:
      *text = "solid brush";
      return Brush::Solid(rnd.Color());
    case 1: {
      // The hatch styles are consecutive numbers, so a range covers them all.
      ULONG style = ULONG(rnd.Int(HS_HORIZONTAL, HS_DIAGCROSS));
      *text = "hatch " + std::to_string(style);
      return Brush::Hatched(style, rnd.Color(), rnd.Color());
    }
    case 2: {
      const ULONG formats[] = {BMF_1BPP, BMF_4BPP, BMF_8BPP, BMF_16BPP, BMF_24BPP, BMF_32BPP};
      ULONG format = rnd.Pick(formats);
      *pattern = c.CreateHostBitmap(SIZEL{8, 8}, format);
      const PatternKind kinds[] = {PatternKind::kTitleShades, PatternKind::kChecks,
                                   PatternKind::kBricks};
      FillPattern(c, *pattern, rnd.Pick(kinds));
      *text = "pattern brush of format " + std::to_string(format);
      return Brush::Patterned(pattern->so, pattern->palette);
    }
    default:
      *text = "dithered brush";
      return Brush::Dithered(rnd.Color());
  }
}

// A ROP3 that does not read a source.
ULONG RandomPatternRop(Random& rnd) {
  // Draws again until the ROP ignores the source, since the fill that uses it has no source
  // surface. 16 of the 256 codes qualify, so this takes about 16 draws on average, and a varying
  // number of them.
  for (;;) {
    ULONG rop3 = ULONG(rnd.Int(0, 255));
    if (!z9::render::Rop3UsesSource(rop3)) return rop3;
  }
}

enum class Grid { kWholePixels, kFixed };

// Picks a point in 28.4 fixed point, 16 units to the pixel, up to 20 pixels outside the canvas on
// each side. Both grids use up two draws.
POINTFIX RandomPoint(Random& rnd, SIZEL s, Grid grid) {
  LONG x = rnd.Int(-20 * 16, (s.cx + 20) * 16), y = rnd.Int(-20 * 16, (s.cy + 20) * 16);
  // Clearing the four fraction bits rounds down, for negative values too: 37 becomes 32 and -5
  // becomes -16.
  if (grid == Grid::kWholePixels) return POINTFIX{x & ~15, y & ~15};
  return POINTFIX{x, y};
}

// A mix holds the foreground ROP2 in its low byte and the background ROP2 in the next. Here both
// are the same, so R2_COPYPEN, 13, gives 0x0D0D. The codes run from 1 to 16; 0 is not one of them.
MIX RandomMix(Random& rnd) {
  ULONG m = rnd.Chance(50) ? ULONG(R2_COPYPEN) : ULONG(rnd.Int(1, 16));
  return m | m << 8;
}

// Only the format and row order are random. The contents follow from the position, with colours
// that change along x and y, so a shifted or flipped copy looks different: (1, 0) is white and (3,
// 0) is 0x150F09. The caller deletes the bitmap.
Bitmap RandomHostBitmap(Random& rnd, Canvas& c, SIZEL size, std::string* text) {
  const ULONG formats[] = {BMF_1BPP, BMF_4BPP, BMF_8BPP, BMF_16BPP, BMF_24BPP, BMF_32BPP};
  ULONG format = rnd.Pick(formats);
  RowOrder order = rnd.Chance(50) ? RowOrder::kTopDown : RowOrder::kBottomUp;
  Bitmap b = c.CreateHostBitmap(size, format, nullptr, order);
  for (LONG y = 0; y < size.cy; ++y)
    for (LONG x = 0; x < size.cx; ++x)
      PutPixel(b, x, y, ((x / 3 + y / 2) % 3) ? ULONG(x * 0x070503 + y * 0x0B0100) : 0xFFFFFF);
  *text = std::string("host bitmap of format ") + std::to_string(format) +
          (order == RowOrder::kTopDown ? " top-down" : " bottom-up");
  return b;
}

}  // namespace

std::string DrawRandomCase(Canvas& c, uint64_t seed, uint32_t index) {
  Random rnd(seed, index);
  rnd.AllowFarRects(index % 16 == 15);
  SIZEL s = c.size();
  // Background.
  c.FillRects(nullptr, {RECTL{0, 0, s.cx, s.cy}}, Brush::Solid(0x204060), 0xF0F0);
  for (int i = 0; i < 8; ++i)
    c.FillRects(nullptr, {rnd.Rect(s, s.cx / 2, s.cy / 2)}, Brush::Solid(rnd.Color()), 0xF0F0);

  // A third of the cases: text, lines and paths in depth.
  if (rnd.Chance(33)) return DrawTextLinePathCase(c, uint32_t(rnd.Int(0, 0x7FFFFFFF)));
  // A third of the others: block transfers in depth.
  if (rnd.Chance(33)) return DrawBltCase(c, uint32_t(rnd.Int(0, 0x7FFFFFFF)));

  std::string clipText, brushText, srcText;
  std::unique_ptr<Region> clip = RandomClip(rnd, s, &clipText);
  Bitmap pattern;
  std::ostringstream what;
  switch (rnd.Int(0, 12)) {
    case 0: {  // fill with a brush under a ROP
      RECTL r = rnd.Rect(s, s.cx, s.cy);
      Brush b = RandomBrush(rnd, c, &pattern, &brushText);
      ULONG rop3 = RandomPatternRop(rnd);
      POINTL org{rnd.Int(-7, 7), rnd.Int(-7, 7)};
      c.FillRects(nullptr, {r}, b, rop3 | rop3 << 8, clip.get(), org);
      what << "fill " << RectText(r) << " " << brushText << " rop " << Hex(rop3);
      break;
    }
    case 1: {  // a region under a mix
      std::vector<RECTL> rects;
      for (int i = 0; i < 4; ++i) rects.push_back(rnd.Rect(s, s.cx / 3, s.cy / 3));
      Brush b = RandomBrush(rnd, c, &pattern, &brushText);
      MIX mix = RandomMix(rnd);
      // A transparent background: the hatch's background pixels stay.
      if (rnd.Chance(30)) mix = (mix & 0xFF) | ULONG(R2_NOP) << 8;
      c.PaintRegion(nullptr, Region::FromRects(rects), b, mix);
      what << "paint a region of 4 rectangles " << brushText << " mix " << Hex(mix);
      break;
    }
    case 2: {  // screen to screen, overlapping
      RECTL r = rnd.Rect(s, s.cx / 2, s.cy / 2);
      POINTL from{r.left + rnd.Int(-20, 20), r.top + rnd.Int(-20, 20)};
      ULONG rop3 = rnd.Chance(60) ? 0xCC : ULONG(rnd.Int(0, 255));
      Brush b = Brush::Solid(rnd.Color());
      c.Copy(nullptr, r, nullptr, from, rop3 | rop3 << 8, clip.get(), nullptr,
             z9::render::Rop3UsesPattern(rop3) ? &b : nullptr);
      what << "screen copy to " << RectText(r) << " from (" << from.x << "," << from.y << ") rop "
           << Hex(rop3);
      break;
    }
    case 3: {  // host bitmap to screen
      SIZEL size{rnd.Int(1, 90), rnd.Int(1, 60)};
      Bitmap src = RandomHostBitmap(rnd, c, size, &srcText);
      LONG x = rnd.Int(-10, s.cx - 1), y = rnd.Int(-10, s.cy - 1);
      POINTL from{rnd.Int(0, size.cx - 1), rnd.Int(0, size.cy - 1)};
      RECTL r{x, y, x + size.cx - from.x, y + size.cy - from.y};
      ULONG rop3 = rnd.Chance(60) ? 0xCC : ULONG(rnd.Int(0, 255));
      Brush b = Brush::Solid(rnd.Color());
      c.Copy(nullptr, r, src.so, from, rop3 | rop3 << 8, clip.get(), src.palette,
             z9::render::Rop3UsesPattern(rop3) ? &b : nullptr);
      what << srcText << " to " << RectText(r) << " rop " << Hex(rop3);
      c.DeleteBitmap(&src);
      break;
    }
    case 4: {  // through a device bitmap and back
      SIZEL size{rnd.Int(1, 120), rnd.Int(1, 80)};
      Bitmap dev = c.CreateDeviceBitmap(size);
      // A device bitmap's pixels are undefined until drawn.
      c.FillRects(dev.so, {RECTL{0, 0, size.cx, size.cy}}, Brush::Solid(rnd.Color()), 0xF0F0);
      POINTL from{rnd.Int(0, s.cx - 1), rnd.Int(0, s.cy - 1)};
      c.Copy(dev.so, RECTL{0, 0, size.cx, size.cy}, nullptr, from);
      c.FillRects(dev.so, {RECTL{2, 2, size.cx - 2, size.cy - 2}}, Brush::Solid(rnd.Color()),
                  0x5A5A);
      RECTL r{rnd.Int(-5, s.cx - 1), rnd.Int(-5, s.cy - 1), 0, 0};
      r.right = r.left + size.cx;
      r.bottom = r.top + size.cy;
      c.Copy(nullptr, r, dev.so, POINTL{0, 0}, 0xCCCC, clip.get());
      what << "device bitmap " << size.cx << "x" << size.cy << " from (" << from.x << ","
           << from.y << ") to " << RectText(r);
      c.DeleteBitmap(&dev);
      break;
    }
    case 5: {  // text
      std::string error;
      bool mono = rnd.Chance(50);
      // Now and then glyphs larger than 255 pixels, which some drivers
      // cannot send to the hardware.
      LONG height = rnd.Chance(8) ? rnd.Int(250, 300) : rnd.Int(8, 24);
      auto font = Font::Open(mono ? "DejaVuSansMono.ttf" : "DejaVuSans.ttf", int(height), &error);
      if (!font) return "no font: " + error;
      const char* texts[] = {"Hello, world", "glyphs with descenders: gjpqy", "MiXeD 123 !?",
                             "W", "iiiiiii llll"};
      const char* t = rnd.Pick(texts);
      POINTL at{rnd.Int(-30, s.cx - 1), rnd.Int(-10, s.cy + 10)};
      bool opaque = rnd.Chance(50);
      c.Text(nullptr, *font, t, at, rnd.Color(),
             opaque ? std::optional<ULONG>(rnd.Color()) : std::nullopt, clip.get());
      what << "text '" << t << "' " << (mono ? "fixed" : "proportional") << " " << height
           << " px at (" << at.x
           << "," << at.y << ")" << (opaque ? " opaque" : "");
      break;
    }
    case 6: {  // polyline
      std::vector<POINTFIX> pts;
      bool whole = rnd.Chance(50);
      LONG n = rnd.Int(2, 6);
      for (LONG i = 0; i < n; ++i)
        pts.push_back(RandomPoint(rnd, s, whole ? Grid::kWholePixels : Grid::kFixed));
      Pen pen = Pen::Solid(rnd.Color());
      int kind = int(rnd.Int(0, 2));
      if (kind == 1) pen.style = {rnd.Int(1, 8), rnd.Int(1, 8), rnd.Int(1, 8), rnd.Int(1, 8)};
      if (kind == 2) pen.alternate = true;
      if (kind && rnd.Chance(50)) {
        pen.background = PenBackground::kOpaque;
        pen.backRgb = rnd.Color();
      }
      MIX mix = RandomMix(rnd);
      bool closed = rnd.Chance(30);
      c.Polyline(nullptr, pts, pen, mix, clip.get(),
                 closed ? z9::eng::FigureEnd::Closed : z9::eng::FigureEnd::Open);
      what << (closed ? "closed " : "") << "polyline of " << n << (whole ? " whole" : " 28.4")
           << " points, pen kind " << kind << " mix " << Hex(mix);
      break;
    }
    case 7: {  // polygon
      std::vector<std::vector<POINTFIX>> figures(size_t(rnd.Int(1, 2)));
      for (auto& f : figures) {
        LONG n = rnd.Int(3, 8);
        for (LONG i = 0; i < n; ++i) f.push_back(RandomPoint(rnd, s, Grid::kFixed));
      }
      Brush b = RandomBrush(rnd, c, &pattern, &brushText);
      FillRule rule = rnd.Chance(50) ? FillRule::kWinding : FillRule::kAlternate;
      MIX mix = RandomMix(rnd);
      c.Polygon(nullptr, figures, b, mix, rule, clip.get());
      what << "polygon of " << figures.size() << " figures "
           << (rule == FillRule::kWinding ? "winding " : "alternate ") << brushText << " mix "
           << Hex(mix);
      break;
    }
    case 8: {  // rectangle
      RECTL r = rnd.Rect(s, s.cx / 2, s.cy / 2);
      Pen pen = Pen::Solid(rnd.Color());
      if (rnd.Chance(50)) pen.style = {6, 2};
      Brush b = RandomBrush(rnd, c, &pattern, &brushText);
      MIX mix = RandomMix(rnd);
      c.Rectangle(nullptr, r, pen, &b, mix, clip.get());
      what << "rectangle " << RectText(r) << " " << brushText << " mix " << Hex(mix);
      break;
    }
    case 9: {  // single line
      POINTL a{rnd.Int(-10, s.cx + 10), rnd.Int(-10, s.cy + 10)};
      POINTL b = rnd.Chance(50) ? POINTL{rnd.Int(-10, s.cx + 10), a.y}
                                : POINTL{rnd.Int(-10, s.cx + 10), rnd.Int(-10, s.cy + 10)};
      MIX mix = RandomMix(rnd);
      c.LineTo(nullptr, a, b, rnd.Color(), mix, clip.get());
      what << "line (" << a.x << "," << a.y << ")-(" << b.x << "," << b.y << ") mix " << Hex(mix);
      break;
    }
    case 10: {  // stretch
      SIZEL size{rnd.Int(1, 40), rnd.Int(1, 40)};
      Bitmap src = RandomHostBitmap(rnd, c, size, &srcText);
      RECTL d = rnd.Rect(s, s.cx / 2, s.cy / 2);
      if (rnd.Chance(20)) std::swap(d.left, d.right);
      const ULONG modes[] = {COLORONCOLOR, BLACKONWHITE, WHITEONBLACK};
      ULONG mode = rnd.Pick(modes);
      c.Stretch(nullptr, d, src.so, RECTL{0, 0, size.cx, size.cy}, mode, clip.get(), src.palette);
      what << "stretch " << srcText << " to " << RectText(d) << " mode " << mode;
      c.DeleteBitmap(&src);
      break;
    }
    case 11: {  // screen to a host bitmap of any format and back
      SIZEL size{rnd.Int(1, 100), rnd.Int(1, 70)};
      Bitmap host = RandomHostBitmap(rnd, c, size, &srcText);
      POINTL from{rnd.Int(-10, s.cx - 1), rnd.Int(-10, s.cy - 1)};
      c.Copy(host.so, RECTL{0, 0, size.cx, size.cy}, nullptr, from);
      RECTL r{rnd.Int(-5, s.cx - 1), rnd.Int(-5, s.cy - 1), 0, 0};
      r.right = r.left + size.cx;
      r.bottom = r.top + size.cy;
      c.Copy(nullptr, r, host.so, POINTL{0, 0}, 0xCCCC, clip.get(), host.palette);
      what << "screen from (" << from.x << "," << from.y << ") to " << srcText << " and back to "
           << RectText(r);
      c.DeleteBitmap(&host);
      break;
    }
    default: {  // masked copy of an icon
      const IconKind kinds[] = {IconKind::kComputer, IconKind::kFolder, IconKind::kGlobe};
      const ULONG formats[] = {BMF_1BPP, BMF_4BPP, BMF_8BPP, BMF_16BPP, BMF_24BPP, BMF_32BPP};
      ULONG format = rnd.Pick(formats);
      Icon icon = MakeIcon(c, rnd.Pick(kinds), format, RowOrder::kTopDown);
      LONG x = rnd.Int(-16, s.cx - 1), y = rnd.Int(-16, s.cy - 1);
      ULONG fore = rnd.Chance(50) ? 0xCC : ULONG(rnd.Int(0, 255));
      ULONG back = rnd.Chance(50) ? 0xAA : ULONG(rnd.Int(0, 255));
      Brush b = Brush::Solid(rnd.Color());
      (void)b;
      c.MaskedCopy(nullptr, RECTL{x, y, x + 32, y + 32}, icon.image.so, POINTL{0, 0},
                   icon.mask.so, POINTL{0, 0}, fore | back << 8, icon.image.palette, clip.get());
      what << "masked icon of format " << format << " at (" << x << "," << y << ") rop4 "
           << Hex(fore | back << 8);
      c.DeleteBitmap(&icon.image);
      c.DeleteBitmap(&icon.mask);
      break;
    }
  }
  if (pattern.so) c.DeleteBitmap(&pattern);
  return what.str() + ", " + clipText;
}

}  // namespace z9::frontend
