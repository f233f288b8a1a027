// Seeded random cases of text, cosmetic lines and filled paths, in depth:
// fonts of both pitches, upright and oblique, at the screen's edges and in
// batches; lines of every octant with whole and fractional end points, every
// mix, styled and alternate pens; convex, concave and self-intersecting
// polygons of several figures, under both rules, with any brush, reaching
// far outside the screen. Each draws on the screen or on a device bitmap
// that is then copied to the screen, under no, one or many clip rectangles.
#include <cmath>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <tuple>

#include "engine/frontend/icons.h"
#include "engine/frontend/random_dice.h"
#include "engine/frontend/scenes.h"

namespace z9::frontend {
namespace {

using z9::eng::Region;
using cases::Dice;
using cases::Hex;
using cases::RectText;

std::unique_ptr<Region> RandomClip(Dice& d, SIZEL s, std::string* text) {
  switch (d.Int(0, 2)) {
    case 0:
      *text = "no clip";
      return nullptr;
    case 1: {
      RECTL r = d.Rect(s, s.cx, s.cy);
      *text = "clip " + RectText(r);
      return std::make_unique<Region>(r);
    }
    default: {
      std::vector<RECTL> rects;
      LONG n = d.Int(2, 16);
      for (LONG i = 0; i < n; ++i) rects.push_back(d.Rect(s, s.cx / 2, s.cy / 3));
      *text = "clip of " + std::to_string(n) + " rectangles";
      return std::make_unique<Region>(Region::FromRects(rects));
    }
  }
}

MIX RandomMix(Dice& d) {
  ULONG m = d.Chance(40) ? ULONG(R2_COPYPEN) : ULONG(d.Int(1, 16));
  return m | m << 8;
}

// Fonts are rasterised once per run: both canvases of a case share them.
Font* CachedFont(const std::string& file, int height, Slant slant, std::string* error) {
  static std::map<std::tuple<std::string, int, Slant>, std::unique_ptr<Font>> fonts;
  auto key = std::make_tuple(file, height, slant);
  auto it = fonts.find(key);
  if (it == fonts.end()) {
    auto font = Font::Open(file, height, error, slant);
    if (!font) return nullptr;
    it = fonts.emplace(key, std::move(font)).first;
  }
  return it->second.get();
}

// Where a case draws: the screen, or a device bitmap copied to the screen
// afterwards.
struct Target {
  Canvas& c;
  Bitmap bitmap;
  SIZEL size;
  POINTL at{0, 0};

  Target(Canvas& canvas, Dice& d) : c(canvas), size(canvas.size()) {
    if (!d.Chance(25)) return;
    size = SIZEL{d.Int(8, 400), d.Int(8, 300)};
    bitmap = c.CreateDeviceBitmap(size);
    // A device bitmap's pixels are undefined until drawn.
    c.FillRects(bitmap.so, {RECTL{0, 0, size.cx, size.cy}}, Brush::Solid(d.Color()), 0xF0F0);
    c.Copy(bitmap.so, RECTL{0, 0, size.cx / 2, size.cy / 2}, nullptr, POINTL{0, 0});
    at = POINTL{d.Int(-10, canvas.size().cx - 10), d.Int(-10, canvas.size().cy - 10)};
  }
  ~Target() {
    if (!bitmap.so) return;
    c.Copy(nullptr, RECTL{at.x, at.y, at.x + size.cx, at.y + size.cy}, bitmap.so, POINTL{0, 0});
    c.DeleteBitmap(&bitmap);
  }
  SURFOBJ* so() const { return bitmap.so; }
  std::string Text() const {
    if (!bitmap.so) return "on the screen";
    return "on a device bitmap " + std::to_string(size.cx) + "x" + std::to_string(size.cy);
  }
};

std::string TextCase(Canvas& c, Dice& d) {
  Target t(c, d);
  std::string clipText, error;
  std::unique_ptr<Region> clip = RandomClip(d, t.size, &clipText);
  bool fixed = d.Chance(40);
  Slant slant = d.Chance(30) ? Slant::kOblique : Slant::kUpright;
  const int sizes[] = {8, 9, 11, 13, 16, 20, 24, 33};
  int height = d.Chance(4) ? int(d.Int(250, 300)) : d.Pick(sizes);
  Font* font = CachedFont(fixed ? "DejaVuSansMono.ttf" : "DejaVuSans.ttf", height, slant, &error);
  if (!font) return "no font: " + error;
  const char* texts[] = {"Hello, world",
                         "glyphs with descenders: gjpqy",
                         "MiXeD 123 !?",
                         "W",
                         " ",
                         "iiiiiii llll",
                         "The quick brown fox jumps over the lazy dog, 0123456789 times.",
                         "jjj fff ///"};
  const char* text = d.Pick(texts);
  // Positions reach left of and above the target, so that glyphs cross its
  // left edge and baselines lie above its top.
  POINTL at{d.Int(-60, t.size.cx - 1), d.Int(-12, t.size.cy + 12)};
  bool opaque = d.Chance(40);
  ULONG batch = d.Chance(40) ? ULONG(d.Int(1, 40)) : 0;
  c.Text(t.so(), *font, text, at, d.Color(), opaque ? std::optional<ULONG>(d.Color()) : std::nullopt,
         clip.get(), batch);
  std::ostringstream what;
  what << "text '" << text << "' " << (fixed ? "fixed" : "proportional")
       << (slant == Slant::kOblique ? " oblique " : " ") << height << " px at (" << at.x << ","
       << at.y << ")" << (opaque ? " opaque" : "") << " batch " << batch << " " << t.Text()
       << ", " << clipText;
  return what.str();
}

// An end point for a line: whole pixels or 28.4, near the target or far
// outside it.
POINTFIX LinePoint(Dice& d, SIZEL s, bool whole, bool far) {
  LONG reach = far ? 700 : 24;
  LONG x = d.Int(-reach * 16, (s.cx + reach) * 16), y = d.Int(-reach * 16, (s.cy + reach) * 16);
  if (whole) return POINTFIX{x & ~15, y & ~15};
  return POINTFIX{x, y};
}

std::string LineCase(Canvas& c, Dice& d) {
  Target t(c, d);
  std::string clipText;
  std::unique_ptr<Region> clip = RandomClip(d, t.size, &clipText);
  MIX mix = RandomMix(d);
  ULONG rgb = d.Color();
  std::ostringstream what;
  if (d.Chance(25)) {
    // A single segment in whole pixels: horizontal, vertical or slanted,
    // possibly from far outside.
    LONG reach = d.Chance(30) ? 600 : 10;
    POINTL a{d.Int(-reach, t.size.cx + reach), d.Int(-reach, t.size.cy + reach)};
    POINTL b{d.Int(-reach, t.size.cx + reach), d.Int(-reach, t.size.cy + reach)};
    switch (d.Int(0, 2)) {
      case 0: b.y = a.y; break;
      case 1: b.x = a.x; break;
      default: break;
    }
    c.LineTo(t.so(), a, b, rgb, mix, clip.get());
    what << "line (" << a.x << "," << a.y << ")-(" << b.x << "," << b.y << ") mix " << Hex(mix);
  } else {
    bool whole = d.Chance(40);
    bool far = d.Chance(20);
    LONG n = d.Int(2, 8);
    std::vector<POINTFIX> pts;
    for (LONG i = 0; i < n; ++i) {
      POINTFIX p = LinePoint(d, t.size, whole, far);
      if (i > 0) {
        POINTFIX q = pts.back();
        switch (d.Int(0, 6)) {
          case 0: p.y = q.y; break;                    // horizontal
          case 1: p.x = q.x; break;                    // vertical
          case 2: p.y = q.y + (p.x - q.x); break;      // slope one
          case 3: p.y = q.y - (p.x - q.x); break;      // slope minus one
          case 4: p.y = q.y + (p.x - q.x) / 7; break;  // shallow and long
          default: break;
        }
      }
      pts.push_back(p);
    }
    Pen pen = Pen::Solid(rgb);
    int kind = d.Chance(80) ? 0 : int(d.Int(1, 2));
    if (kind == 1) pen.style = {d.Int(1, 8), d.Int(1, 8), d.Int(1, 8), d.Int(1, 8)};
    if (kind == 2) pen.alternate = true;
    bool closed = d.Chance(30);
    c.Polyline(t.so(), pts, pen, mix, clip.get(),
               closed ? z9::eng::FigureEnd::Closed : z9::eng::FigureEnd::Open);
    what << (closed ? "closed " : "") << "polyline of " << n << (whole ? " whole" : " 28.4")
         << (far ? " far" : "") << " points, pen kind " << kind << " mix " << Hex(mix);
  }
  what << " " << t.Text() << ", " << clipText;
  return what.str();
}

Brush PathBrush(Dice& d, Canvas& c, Bitmap* pattern, std::string* text) {
  switch (d.Int(0, 5)) {
    case 0: {
      ULONG style = ULONG(d.Int(HS_HORIZONTAL, HS_DIAGCROSS));
      *text = "hatch " + std::to_string(style);
      return Brush::Hatched(style, d.Color(), d.Color());
    }
    case 1: {
      const ULONG formats[] = {BMF_1BPP, BMF_8BPP, BMF_16BPP, BMF_32BPP};
      *pattern = c.CreateHostBitmap(SIZEL{8, 8}, d.Pick(formats));
      const PatternKind kinds[] = {PatternKind::kTitleShades, PatternKind::kChecks,
                                   PatternKind::kBricks};
      FillPattern(c, *pattern, d.Pick(kinds));
      *text = "pattern brush";
      return Brush::Patterned(pattern->so, pattern->palette);
    }
    case 2:
      *text = "dithered brush";
      return Brush::Dithered(d.Color());
    default:
      *text = "solid brush";
      return Brush::Solid(d.Color());
  }
}

std::vector<POINTFIX> Figure(Dice& d, SIZEL s, LONG scale, std::string* kind) {
  std::vector<POINTFIX> pts;
  LONG cx = d.Int(-40, s.cx + 40) * 16, cy = d.Int(-40, s.cy + 40) * 16;
  LONG radius = d.Int(2, scale) * 16;
  switch (d.Int(0, 4)) {
    case 0: {  // convex: points on an ellipse in order
      LONG n = d.Chance(10) ? d.Int(90, 200) : d.Int(3, 12);
      double start = d.Int(0, 359) * M_PI / 180, ry = radius * d.Int(30, 100) / 100.0;
      bool clockwise = d.Chance(50);
      for (LONG i = 0; i < n; ++i) {
        double a = start + (clockwise ? 1 : -1) * 2 * M_PI * double(i) / double(n);
        pts.push_back(POINTFIX{cx + LONG(std::lround(radius * std::cos(a))),
                               cy + LONG(std::lround(ry * std::sin(a)))});
      }
      *kind = "convex " + std::to_string(n);
      break;
    }
    case 1: {  // star: concave, self-intersecting when drawn with step 2
      const LONG points[] = {5, 7, 9};
      LONG n = d.Pick(points);
      LONG step = d.Chance(50) ? 2 : 1;
      for (LONG i = 0; i < n; ++i) {
        LONG k = (i * step) % n;
        double a = 2 * M_PI * double(k) / double(n);
        double r = step == 1 && (i & 1) ? radius / 2.5 : radius;
        pts.push_back(POINTFIX{cx + LONG(std::lround(r * std::cos(a))),
                               cy + LONG(std::lround(r * std::sin(a)))});
      }
      *kind = step == 2 ? "self-intersecting star" : "concave star";
      break;
    }
    case 2: {  // rectangle, axis-aligned, maybe at fractions
      bool whole = d.Chance(50);
      LONG l = cx - radius, tp = cy - radius / 2, r = cx + radius, b = cy + radius / 2;
      if (!whole) {
        l += d.Int(0, 15);
        tp += d.Int(0, 15);
        r += d.Int(0, 15);
        b += d.Int(0, 15);
      }
      if (d.Chance(50))
        pts = {{l, tp}, {r, tp}, {r, b}, {l, b}};
      else
        pts = {{l, tp}, {l, b}, {r, b}, {r, tp}};
      if (d.Chance(30)) pts.push_back(pts[0]);
      *kind = whole ? "rectangle" : "fractional rectangle";
      break;
    }
    default: {  // random points
      LONG n = d.Chance(10) ? d.Int(100, 260) : d.Int(3, 10);
      for (LONG i = 0; i < n; ++i)
        pts.push_back(POINTFIX{cx + d.Int(-radius, radius), cy + d.Int(-radius, radius)});
      *kind = "random " + std::to_string(n);
      break;
    }
  }
  return pts;
}

std::string PathCase(Canvas& c, Dice& d) {
  Target t(c, d);
  std::string clipText, brushText;
  std::unique_ptr<Region> clip = RandomClip(d, t.size, &clipText);
  Bitmap pattern;
  Brush brush = PathBrush(d, c, &pattern, &brushText);
  // Now and then figures far larger than the target, past -512 and 1535.
  LONG scale = d.Chance(15) ? d.Int(600, 3000) : d.Int(4, 200);
  std::vector<std::vector<POINTFIX>> figures(size_t(d.Chance(30) ? d.Int(2, 4) : 1));
  std::ostringstream what;
  what << "polygon of";
  for (auto& f : figures) {
    std::string kind;
    f = Figure(d, t.size, scale, &kind);
    what << " [" << kind << "]";
  }
  FillRule rule = d.Chance(50) ? FillRule::kWinding : FillRule::kAlternate;
  MIX mix = RandomMix(d);
  c.Polygon(t.so(), figures, brush, mix, rule, clip.get());
  if (pattern.so) c.DeleteBitmap(&pattern);
  what << (rule == FillRule::kWinding ? " winding " : " alternate ") << brushText << " mix "
       << Hex(mix) << " scale " << scale << " " << t.Text() << ", " << clipText;
  return what.str();
}

}  // namespace

std::string DrawTextLinePathCase(Canvas& canvas, uint32_t seed) {
  Dice d(seed);
  switch (d.Int(0, 2)) {
    case 0: return TextCase(canvas, d);
    case 1: return LineCase(canvas, d);
    default: return PathCase(canvas, d);
  }
}

}  // namespace z9::frontend
