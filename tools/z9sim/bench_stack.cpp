// z9sim bench stack: the drawing operations through the whole stack. Each
// case runs on four sides at the same random places over a 1024 x 768
// screen:
// - driver: the front end (canvas) over the driver on an emulated board,
// - direct: the driver's entry points with DDI objects prepared beforehand
//   (clip, brush, translation, path), the engine's software routine where
//   the driver declines, as the engine would,
// - reference: the front end over a plain bitmap, drawn by the engine's
//   software routines,
// - pixman: where it has the operation exactly (fills, pattern fills,
//   non-overlapping copies, same-format uploads and readback, horizontal
//   and vertical lines as one-pixel fills).
// Before anything is timed, the driver's and the direct side's pictures are
// compared with the reference and pixman's bytes with the reference's bits.
#include <pixman.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "bench_common.h"
#include "command.h"
#include "driver_world.h"
#include "engine/brush.h"
#include "engine/clip.h"
#include "engine/frontend/canvas.h"
#include "engine/frontend/picture.h"
#include "engine/path.h"
#include "engine/software_calls.h"
#include "engine/surface.h"
#include "engine/xlate.h"

namespace z9sim::bench {

namespace {

using z9::eng::BrushObject;
using z9::eng::ClipObject;
using z9::eng::PathObject;
using z9::eng::Region;
using z9::eng::XlateObject;
using z9::frontend::Bitmap;
using z9::frontend::Brush;
using z9::frontend::Canvas;
using z9::frontend::FillRule;
using z9::frontend::Font;

constexpr LONG kScreenW = 1024, kScreenH = 768;
constexpr MIX kCopyPen = R2_COPYPEN | R2_COPYPEN << 8;
constexpr ROP4 kPatCopy = 0xF0F0;
// Places cycled through by every side of a case.
constexpr size_t kPlaces = 16;
constexpr ULONG kFillRgb = 0x3080C0, kForeRgb = 0xF0C030, kBackRgb = 0x203040;

enum class Op {
  Fill, FillMono, FillColor, FillHatch, Copy, Scroll, Upload1, Upload8, Upload32, Readback,
  Text, LineDiag, LineHoriz, LineVert, Polygon
};

const char* OpName(Op op) {
  switch (op) {
    case Op::Fill: return "fill";
    case Op::FillMono: return "fill-mono";
    case Op::FillColor: return "fill-color";
    case Op::FillHatch: return "fill-hatch";
    case Op::Copy: return "copy";
    case Op::Scroll: return "scroll";
    case Op::Upload1: return "upload1";
    case Op::Upload8: return "upload8";
    case Op::Upload32: return "upload32";
    case Op::Readback: return "readback";
    case Op::Text: return "text";
    case Op::LineDiag: return "line-diag";
    case Op::LineHoriz: return "line-horiz";
    case Op::LineVert: return "line-vert";
    case Op::Polygon: return "polygon";
  }
  return "?";
}

// Figures of the polygon cases: a star (alternate rule, a hole in the
// middle), a triangle, and a rectangle given as a path.
enum class Shape { Star, Triangle, Rectangle };

struct Case {
  Op op;
  LONG w, h;  // text: characters by one line
  uint32_t bpp;
  LONG fontPixels = 13;  // text
  bool opaque = false;   // text: with an opaque background rectangle
  Shape shape = Shape::Star;
  std::string OpText() const {
    if (op == Op::Polygon && shape == Shape::Triangle) return "triangle";
    if (op == Op::Polygon && shape == Shape::Rectangle) return "rect-path";
    if (op == Op::Text)
      return std::string(opaque ? "text-opaque-" : "text-") + std::to_string(fontPixels) + "px";
    return OpName(op);
  }
  std::string Name() const {
    return OpText() + " " + std::to_string(w) + "x" + std::to_string(h) + " " +
           std::to_string(bpp) + "bpp";
  }
};

std::vector<Case> Cases(uint32_t bpp) {
  std::vector<Case> cases;
  const Op rectOps[] = {Op::Fill,   Op::FillMono, Op::FillColor, Op::FillHatch, Op::Copy,
                        Op::Scroll, Op::Upload1,  Op::Upload8,   Op::Upload32,  Op::Readback};
  for (Op op : rectOps)
    for (LONG s : {1, 10, 100, 500}) cases.push_back({op, s, s, bpp});
  for (LONG n : {1, 10, 100}) cases.push_back({Op::Text, n, 1, bpp});
  // Characters per second with small and common fonts, opaque and not.
  for (LONG pixels : {8, 13})
    for (bool opaque : {false, true})
      if (pixels != 13 || opaque) cases.push_back({Op::Text, 100, 1, bpp, pixels, opaque});
  for (LONG n : {10, 100, 500}) {
    cases.push_back({Op::LineDiag, n, n, bpp});
    cases.push_back({Op::LineHoriz, n, 1, bpp});
    cases.push_back({Op::LineVert, 1, n, bpp});
  }
  for (LONG n : {10, 100, 500}) cases.push_back({Op::Polygon, n, n, bpp});
  for (Shape shape : {Shape::Triangle, Shape::Rectangle})
    for (LONG n : {10, 100}) cases.push_back({Op::Polygon, n, n, bpp, 13, false, shape});
  return cases;
}

pixman_format_code_t PixmanFormatOf(uint32_t bpp) {
  switch (bpp) {
    case 8: return PIXMAN_a8;
    case 16: return PIXMAN_r5g6b5;
    default: return PIXMAN_x8r8g8b8;
  }
}

// Where one call draws: the destination's top-left (text: the origin) and,
// for copies, the source's top-left.
struct Place {
  LONG x = 0, y = 0, sx = 0, sy = 0;
};

RECTL Box(const Place& p, LONG w, LONG h) { return RECTL{p.x, p.y, p.x + w, p.y + h}; }

bool Overlap(const RECTL& a, const RECTL& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

std::string TextOf(LONG n) {
  static const std::string kLine = "The quick brown fox jumps over the lazy dog. 0123456789 ";
  std::string s;
  while (static_cast<LONG>(s.size()) < n) s += kLine;
  return s.substr(0, static_cast<size_t>(n));
}

// Random places for a box of w x h (text: its layout box) on the screen.
std::vector<Place> Places(const Case& c, LONG boxW, LONG boxH, std::mt19937& rng) {
  std::uniform_int_distribution<LONG> x(0, kScreenW - boxW), y(0, kScreenH - boxH);
  std::uniform_int_distribution<LONG> shift(-8, 8);
  std::vector<Place> places;
  while (places.size() < kPlaces) {
    Place p{x(rng), y(rng), 0, 0};
    if (c.op == Op::Copy) {
      p.sx = x(rng);
      p.sy = y(rng);
      // A plain copy never overlaps its source (that is the scroll case).
      if (Overlap(Box(p, boxW, boxH), RECTL{p.sx, p.sy, p.sx + boxW, p.sy + boxH})) continue;
    } else if (c.op == Op::Scroll) {
      p.sx = p.x + shift(rng);
      p.sy = p.y + shift(rng);
      if ((p.sx == p.x && p.sy == p.y) || p.sx < 0 || p.sy < 0 || p.sx + boxW > kScreenW ||
          p.sy + boxH > kScreenH)
        continue;
    }
    places.push_back(p);
  }
  return places;
}

// Deterministic content for bitmaps: every byte differs from its neighbours.
void FillBits(SURFOBJ* so, uint32_t seed) {
  std::mt19937 rng(seed);
  for (LONG y = 0; y < so->sizlBitmap.cy; ++y) {
    BYTE* row = static_cast<BYTE*>(so->pvScan0) + y * so->lDelta;
    const LONG bytes = so->lDelta < 0 ? -so->lDelta : so->lDelta;
    for (LONG i = 0; i < bytes; ++i) row[i] = static_cast<BYTE>(rng());
  }
}

// The bits of a surface, row by row without padding.
std::vector<BYTE> BitsOf(SURFOBJ* so, uint32_t bpp) {
  const LONG rowBytes = so->sizlBitmap.cx * static_cast<LONG>(bpp / 8);
  std::vector<BYTE> out;
  for (LONG y = 0; y < so->sizlBitmap.cy; ++y) {
    const BYTE* row = static_cast<const BYTE*>(so->pvScan0) + y * so->lDelta;
    out.insert(out.end(), row, row + rowBytes);
  }
  return out;
}

size_t DifferentPixels(const z9::Image& expected, const z9::Image& actual) {
  return static_cast<size_t>(z9::frontend::ComparePictures(expected, actual).mismatched);
}

// A pixman image over plain memory (a copy of the reference screen, or a
// host bitmap's bits).
struct PixmanBuffer {
  std::vector<uint32_t> words;
  int stride = 0;  // bytes
  pixman_image_t* image = nullptr;
  uint32_t bpp = 0;

  PixmanBuffer(LONG w, LONG h, uint32_t bitsPerPixel) : bpp(bitsPerPixel) {
    stride = static_cast<int>((w * static_cast<LONG>(bpp) / 8 + 3) / 4 * 4);
    words.assign(static_cast<size_t>(stride / 4) * h, 0);
    image = pixman_image_create_bits(PixmanFormatOf(bpp), w, h, words.data(), stride);
  }
  ~PixmanBuffer() { pixman_image_unref(image); }
  PixmanBuffer(const PixmanBuffer&) = delete;
  PixmanBuffer& operator=(const PixmanBuffer&) = delete;

  BYTE* Row(LONG y) { return reinterpret_cast<BYTE*>(words.data()) + y * stride; }
  void Load(SURFOBJ* so) {
    const LONG rowBytes = so->sizlBitmap.cx * static_cast<LONG>(bpp / 8);
    for (LONG y = 0; y < so->sizlBitmap.cy; ++y)
      std::memcpy(Row(y), static_cast<const BYTE*>(so->pvScan0) + y * so->lDelta, rowBytes);
  }
  std::vector<BYTE> Bits(LONG w, LONG h) {
    std::vector<BYTE> out;
    for (LONG y = 0; y < h; ++y) out.insert(out.end(), Row(y), Row(y) + w * bpp / 8);
    return out;
  }
};

// One depth: the driver on a board and the reference beside it.
struct Stage {
  uint32_t bpp = 0;
  DriverWorld dw;
  std::unique_ptr<Canvas> drv, ref;
  std::unique_ptr<Font> drvFont, refFont;      // 13 pixels
  std::unique_ptr<Font> drvSmall, refSmall;    // 8 pixels
  Font& DriverFont(const Case& c) { return c.fontPixels == 8 ? *drvSmall : *drvFont; }
  Font& ReferenceFont(const Case& c) { return c.fontPixels == 8 ? *refSmall : *refFont; }

  // The screens compared as verify does: at 8 bpp the palette reaches the
  // monitor through the DAC at its width.
  size_t ScreenDifference() {
    z9::Image expected = ref->Picture();
    if (ref->format() == BMF_8BPP)
      z9::frontend::CutToDacWidth(&expected, int(dw.world->Board().Mode().dacBits));
    return DifferentPixels(expected, drv->Picture());
  }
};

// What the front end draws with, made for one canvas.
struct FrontResources {
  Canvas* canvas = nullptr;
  Font* font = nullptr;
  Brush brush;
  Bitmap pattern;  // 8 x 8 (mono and colour pattern brushes)
  Bitmap host;     // upload source or readback target
  std::vector<std::vector<POINTFIX>> polygons;  // one per place
  std::string text;

  ~FrontResources() {
    if (pattern.hsurf) canvas->DeleteBitmap(&pattern);
    if (host.hsurf) canvas->DeleteBitmap(&host);
  }
};

POINTFIX Fx(LONG x, LONG y) { return POINTFIX{x * 16, y * 16}; }

// A five-pointed star inside the box, drawn with the alternate rule (its
// centre is a hole).
std::vector<POINTFIX> Star(const RECTL& b) {
  const LONG w = b.right - b.left - 1, h = b.bottom - b.top - 1;
  const LONG px[] = {w / 2, w * 4 / 5, 0, w, w / 5};
  const LONG py[] = {0, h, h * 2 / 5, h * 2 / 5, h};
  std::vector<POINTFIX> pts;
  for (int i = 0; i < 5; ++i) pts.push_back(Fx(b.left + px[i], b.top + py[i]));
  return pts;
}

// The figure of a polygon case inside the box.
std::vector<POINTFIX> Figure(const Case& c, const RECTL& b) {
  switch (c.shape) {
    case Shape::Star: return Star(b);
    case Shape::Triangle:
      return {Fx(b.left, b.top), Fx(b.right, b.top + (b.bottom - b.top) / 3), Fx(b.left + 2, b.bottom)};
    case Shape::Rectangle:
      return {Fx(b.left, b.top), Fx(b.right, b.top), Fx(b.right, b.bottom), Fx(b.left, b.bottom)};
  }
  return {};
}

void PrepareFront(const Case& c, Canvas& canvas, Font& font, const std::vector<Place>& places,
                  FrontResources* r) {
  r->canvas = &canvas;
  r->font = &font;
  switch (c.op) {
    case Op::Fill: r->brush = Brush::Solid(kFillRgb); break;
    case Op::FillMono:
    case Op::FillColor: {
      r->pattern = canvas.CreateHostBitmap(SIZEL{8, 8}, c.op == Op::FillMono ? BMF_1BPP : BMF_32BPP);
      FillBits(r->pattern.so, 7);
      r->brush = Brush::Patterned(r->pattern.so, r->pattern.palette);
      break;
    }
    case Op::FillHatch: r->brush = Brush::Hatched(HS_DIAGCROSS, kForeRgb, kBackRgb); break;
    case Op::Upload1:
    case Op::Upload8:
    case Op::Upload32: {
      const ULONG f = c.op == Op::Upload1 ? BMF_1BPP : c.op == Op::Upload8 ? BMF_8BPP : BMF_32BPP;
      r->host = canvas.CreateHostBitmap(SIZEL{c.w, c.h}, f);
      FillBits(r->host.so, 11);
      break;
    }
    case Op::Readback:
      r->host = canvas.CreateHostBitmap(SIZEL{c.w, c.h}, canvas.format());
      break;
    case Op::Polygon:
      for (const Place& p : places) r->polygons.push_back(Figure(c, Box(p, c.w, c.h)));
      break;
    case Op::Text: r->text = TextOf(c.w); break;
    case Op::Copy:
    case Op::Scroll:
    case Op::LineDiag:
    case Op::LineHoriz:
    case Op::LineVert: break;
  }
}

// One call through the front end at place i.
void DrawFront(const Case& c, FrontResources& r, const std::vector<Place>& places, size_t i) {
  Canvas& canvas = *r.canvas;
  const Place& p = places[i];
  const RECTL box = Box(p, c.w, c.h);
  switch (c.op) {
    case Op::Fill:
    case Op::FillMono:
    case Op::FillColor:
    case Op::FillHatch: canvas.FillRects(nullptr, {box}, r.brush, kPatCopy); return;
    case Op::Copy:
    case Op::Scroll: canvas.Copy(nullptr, box, nullptr, POINTL{p.sx, p.sy}); return;
    case Op::Upload1:
    case Op::Upload8:
    case Op::Upload32:
      canvas.Copy(nullptr, box, r.host.so, POINTL{0, 0}, 0xCCCC, nullptr, r.host.palette);
      return;
    case Op::Readback:
      canvas.Copy(r.host.so, RECTL{0, 0, c.w, c.h}, nullptr, POINTL{p.x, p.y}, 0xCCCC, nullptr,
                  nullptr);
      return;
    case Op::Text:
      canvas.Text(nullptr, *r.font, r.text, POINTL{p.x, p.y}, kForeRgb,
                  c.opaque ? std::optional<ULONG>(kBackRgb) : std::nullopt);
      return;
    // Cosmetic lines leave out their last pixel: these draw c.w x c.h pixels.
    case Op::LineDiag:
      canvas.LineTo(nullptr, {p.x, p.y}, {p.x + c.w, p.y + c.h}, kForeRgb, kCopyPen);
      return;
    case Op::LineHoriz:
      canvas.LineTo(nullptr, {p.x, p.y}, {p.x + c.w, p.y}, kForeRgb, kCopyPen);
      return;
    case Op::LineVert:
      canvas.LineTo(nullptr, {p.x, p.y}, {p.x, p.y + c.h}, kForeRgb, kCopyPen);
      return;
    case Op::Polygon:
      canvas.Polygon(nullptr, {r.polygons[i]}, Brush::Solid(kFillRgb), kCopyPen,
                     FillRule::kAlternate);
      return;
  }
}

// The driver's entry points, called with objects prepared before timing.
struct DirectSide {
  bool available = false;
  SURFOBJ* screen = nullptr;
  const z9::eng::DriverTable* table = nullptr;
  FrontResources* res = nullptr;  // the driver canvas's pattern and host bitmaps
  std::vector<RECTL> bounds;      // operation bounds per place
  std::vector<std::unique_ptr<ClipObject>> clips;
  std::unique_ptr<XlateObject> xlate;
  std::unique_ptr<BrushObject> brush;
  std::vector<std::unique_ptr<PathObject>> paths;
  bool alternateFill = false;  // the device fills paths by the alternate rule
};

bool Hooks(SURFOBJ* so, FLONG hook) {
  const z9::eng::Surface* s = z9::eng::SurfaceFromObject(so);
  return s && s->Hooked(hook);
}

void PrepareDirect(const Case& c, Stage& st, FrontResources& res, const std::vector<Place>& places,
                   DirectSide* d) {
  Canvas& canvas = *st.drv;
  d->screen = canvas.screen();
  d->table = &st.dw.session->Device().table();
  d->res = &res;
  d->available = c.op != Op::Text;
  d->alternateFill = st.dw.session->Device().HasCaps(GCAPS_ALTERNATEFILL);
  const Region screenRegion(RECTL{0, 0, kScreenW, kScreenH});
  for (size_t i = 0; i < places.size(); ++i) {
    const Place& p = places[i];
    RECTL b = Box(p, c.w, c.h);
    Region region = screenRegion;
    switch (c.op) {
      case Op::Readback:
        b = RECTL{0, 0, c.w, c.h};
        region = Region(b);
        break;
      case Op::LineDiag:
      case Op::LineHoriz:
      case Op::LineVert: {
        b = RECTL{p.x, p.y, p.x + c.w + 1, p.y + c.h + 1};
        const LONG x2 = c.op == Op::LineVert ? p.x : p.x + c.w;
        const LONG y2 = c.op == Op::LineHoriz ? p.y : p.y + c.h;
        d->paths.push_back(std::make_unique<PathObject>(std::vector<z9::eng::PathFigure>{
            z9::eng::PathFigure{{Fx(p.x, p.y), Fx(x2, y2)}, z9::eng::FigureEnd::Open}}));
        break;
      }
      case Op::Polygon: {
        d->paths.push_back(std::make_unique<PathObject>(std::vector<z9::eng::PathFigure>{
            z9::eng::PathFigure{res.polygons[i], z9::eng::FigureEnd::Closed}}));
        const RECTFX fx = d->paths.back()->Bounds();
        b = RECTL{(fx.xLeft >> 4) - 1, (fx.yTop >> 4) - 1, (fx.xRight >> 4) + 2,
                  (fx.yBottom >> 4) + 2};
        break;
      }
      default: break;
    }
    d->bounds.push_back(b);
    d->clips.push_back(std::make_unique<ClipObject>(region, b));
  }
  switch (c.op) {
    case Op::Fill:
    case Op::Polygon:
      d->brush = std::make_unique<BrushObject>(canvas.DeviceColor(kFillRgb), d->screen);
      break;
    case Op::LineDiag:
    case Op::LineHoriz:
    case Op::LineVert:
      d->brush = std::make_unique<BrushObject>(canvas.DeviceColor(kForeRgb), d->screen);
      break;
    case Op::FillMono:
    case Op::FillColor:
      d->xlate = std::make_unique<XlateObject>(res.pattern.palette, canvas.palette());
      d->brush = std::make_unique<BrushObject>(res.pattern.so, nullptr, d->xlate->get(),
                                               z9::eng::HS_DDI_MAX, d->screen);
      break;
    case Op::FillHatch:
      d->brush = std::make_unique<BrushObject>(
          BrushObject::Hatch{HS_DIAGCROSS, canvas.DeviceColor(kForeRgb), canvas.DeviceColor(kBackRgb)},
          d->screen);
      break;
    case Op::Copy:
    case Op::Scroll:
      d->xlate = std::make_unique<XlateObject>(canvas.palette(), canvas.palette());
      break;
    case Op::Upload1:
    case Op::Upload8:
    case Op::Upload32:
      d->xlate = std::make_unique<XlateObject>(res.host.palette, canvas.palette());
      break;
    case Op::Readback:
      d->xlate = std::make_unique<XlateObject>(canvas.palette(), res.host.palette);
      break;
    case Op::Text: break;
  }
}

// A block transfer as the engine hands it out: DrvCopyBits for plain
// copies where a surface hooks it, else DrvBitBlt, else the software.
void DirectCopy(const DirectSide& d, SURFOBJ* dst, SURFOBJ* src, CLIPOBJ* co, RECTL* r,
                POINTL* pt) {
  XLATEOBJ* xo = d.xlate->get();
  if (Hooks(dst, HOOK_COPYBITS) || Hooks(src, HOOK_COPYBITS)) {
    if (auto f = d.table->Get<INDEX_DrvCopyBits>()) {
      f(dst, src, co, xo, r, pt);
      return;
    }
  }
  if (Hooks(dst, HOOK_BITBLT) || Hooks(src, HOOK_BITBLT)) {
    if (auto f = d.table->Get<INDEX_DrvBitBlt>()) {
      POINTL org{0, 0};
      f(dst, src, nullptr, co, xo, r, pt, nullptr, nullptr, &org, 0xCCCC);
      return;
    }
  }
  EngCopyBits(dst, src, co, xo, r, pt);
}

void DrawDirect(const Case& c, DirectSide& d, const std::vector<Place>& places, size_t i) {
  const Place& p = places[i];
  CLIPOBJ* co = d.clips[i]->get();
  RECTL box = Box(p, c.w, c.h);
  POINTL org{0, 0};
  switch (c.op) {
    case Op::Fill:
    case Op::FillMono:
    case Op::FillColor:
    case Op::FillHatch: {
      auto f = Hooks(d.screen, HOOK_BITBLT) ? d.table->Get<INDEX_DrvBitBlt>() : nullptr;
      if (f)
        f(d.screen, nullptr, nullptr, co, nullptr, &box, nullptr, nullptr, d.brush->get(), &org,
          kPatCopy);
      else
        EngBitBlt(d.screen, nullptr, nullptr, co, nullptr, &box, nullptr, nullptr, d.brush->get(),
                  &org, kPatCopy);
      return;
    }
    case Op::Copy:
    case Op::Scroll: {
      POINTL src{p.sx, p.sy};
      DirectCopy(d, d.screen, d.screen, co, &box, &src);
      return;
    }
    case Op::Upload1:
    case Op::Upload8:
    case Op::Upload32: {
      POINTL src{0, 0};
      DirectCopy(d, d.screen, d.res->host.so, co, &box, &src);
      return;
    }
    case Op::Readback: {
      RECTL r{0, 0, c.w, c.h};
      POINTL src{p.x, p.y};
      DirectCopy(d, d.res->host.so, d.screen, co, &r, &src);
      return;
    }
    case Op::LineDiag:
    case Op::LineHoriz:
    case Op::LineVert: {
      const LONG x2 = c.op == Op::LineVert ? p.x : p.x + c.w;
      const LONG y2 = c.op == Op::LineHoriz ? p.y : p.y + c.h;
      RECTL b = d.bounds[i];
      // As the engine: DrvLineTo where hooked, else the path stroke.
      if (Hooks(d.screen, HOOK_LINETO)) {
        auto f = d.table->Get<INDEX_DrvLineTo>();
        if (f && f(d.screen, co, d.brush->get(), p.x, p.y, x2, y2, &b, kCopyPen)) return;
      }
      LINEATTRS solid{};
      if (Hooks(d.screen, HOOK_STROKEPATH)) {
        auto f = d.table->Get<INDEX_DrvStrokePath>();
        if (f && f(d.screen, d.paths[i]->get(), co, nullptr, d.brush->get(), &org, &solid, kCopyPen))
          return;
      }
      EngStrokePath(d.screen, d.paths[i]->get(), co, nullptr, d.brush->get(), &org, &solid,
                    kCopyPen);
      return;
    }
    case Op::Polygon: {
      PATHOBJ* path = d.paths[i]->get();
      auto f = Hooks(d.screen, HOOK_FILLPATH) ? d.table->Get<INDEX_DrvFillPath>() : nullptr;
      if (f && d.alternateFill && f(d.screen, path, co, d.brush->get(), &org, kCopyPen, FP_ALTERNATEMODE))
        return;
      EngFillPath(d.screen, path, co, d.brush->get(), &org, kCopyPen, FP_ALTERNATEMODE);
      return;
    }
    case Op::Text: return;
  }
}

// pixman beside the reference: the same calls on a copy of its screen.
struct PixmanSide {
  bool available = false;
  std::unique_ptr<PixmanBuffer> screen, host, tile;
  uint32_t colour = 0;
};

bool PixmanHas(const Case& c) {
  switch (c.op) {
    case Op::Fill:
    case Op::FillMono:
    case Op::FillColor:
    case Op::FillHatch:
    case Op::Copy:
    case Op::Readback:
    case Op::LineHoriz:
    case Op::LineVert: return true;
    // pixman_blt walks top-down and left to right only: wrong, without an
    // error, for a destination below or right of an overlapping source.
    case Op::Scroll: return false;
    // Only a same-format upload is a plain copy of the bits.
    case Op::Upload32: return c.bpp == 32;
    case Op::Upload1:
    case Op::Upload8:
    case Op::Text:
    case Op::LineDiag:
    case Op::Polygon: return false;
  }
  return false;
}

void PreparePixman(const Case& c, Stage& st, FrontResources& refRes, PixmanSide* px) {
  px->available = PixmanHas(c);
  if (!px->available) return;
  px->screen = std::make_unique<PixmanBuffer>(kScreenW, kScreenH, c.bpp);
  switch (c.op) {
    case Op::Fill: px->colour = st.ref->DeviceColor(kFillRgb); break;
    case Op::LineHoriz:
    case Op::LineVert: px->colour = st.ref->DeviceColor(kForeRgb); break;
    case Op::FillMono:
    case Op::FillColor:
    case Op::FillHatch: {
      // The brush's 8 x 8 cell in the screen's format, as the reference
      // draws it on a bitmap anchored like the screen.
      Bitmap cell = st.ref->CreateHostBitmap(SIZEL{8, 8}, st.ref->format());
      st.ref->FillRects(cell.so, {RECTL{0, 0, 8, 8}}, refRes.brush, kPatCopy);
      px->tile = std::make_unique<PixmanBuffer>(8, 8, c.bpp);
      px->tile->Load(cell.so);
      pixman_image_set_repeat(px->tile->image, PIXMAN_REPEAT_NORMAL);
      st.ref->DeleteBitmap(&cell);
      break;
    }
    case Op::Upload32:
      px->host = std::make_unique<PixmanBuffer>(c.w, c.h, 32);
      px->host->Load(refRes.host.so);
      break;
    case Op::Readback: px->host = std::make_unique<PixmanBuffer>(c.w, c.h, c.bpp); break;
    default: break;
  }
}

// A copy of the bits between pixman images: pixman_blt, which has no 8-bit
// path; there the SRC composite of a8 onto a8, an exact copy too.
bool PixmanCopy(PixmanBuffer& from, PixmanBuffer& to, int sx, int sy, int dx, int dy, int w, int h) {
  if (from.bpp == 8) {
    pixman_image_composite32(PIXMAN_OP_SRC, from.image, nullptr, to.image, sx, sy, 0, 0, dx, dy, w,
                             h);
    return true;
  }
  return pixman_blt(from.words.data(), to.words.data(), from.stride / 4, to.stride / 4,
                    static_cast<int>(from.bpp), static_cast<int>(to.bpp), sx, sy, dx, dy, w, h);
}

bool DrawPixman(const Case& c, PixmanSide& px, const Place& p) {
  PixmanBuffer& s = *px.screen;
  const int bpp = static_cast<int>(c.bpp), stride = s.stride / 4;
  switch (c.op) {
    case Op::Fill:
    case Op::LineHoriz:
    case Op::LineVert:
      return pixman_fill(s.words.data(), stride, bpp, p.x, p.y, c.w, c.h, px.colour);
    case Op::FillMono:
    case Op::FillColor:
    case Op::FillHatch:
      pixman_image_composite32(PIXMAN_OP_SRC, px.tile->image, nullptr, s.image, p.x, p.y, 0, 0,
                               p.x, p.y, c.w, c.h);
      return true;
    case Op::Copy: return PixmanCopy(s, s, p.sx, p.sy, p.x, p.y, c.w, c.h);
    case Op::Upload32: return PixmanCopy(*px.host, s, 0, 0, p.x, p.y, c.w, c.h);
    case Op::Readback: return PixmanCopy(s, *px.host, p.x, p.y, 0, 0, c.w, c.h);
    default: return false;
  }
}

// What the driver did per call, from the front end's pass.
struct CallCounts {
  double commands = 0, kicks = 0, fallbacks = 0;
};

std::string Cell(const std::optional<Spread>& t) { return t ? FormatTime(t->median) : "-"; }

std::string Ratio(const std::optional<Spread>& a, const std::optional<Spread>& b) {
  if (!a || !b || b->median <= 0) return "-";
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.2f", a->median / b->median);
  return buf;
}

std::string CsvCells(const std::optional<Spread>& t) {
  if (!t) return ",,";
  char buf[96];
  std::snprintf(buf, sizeof buf, "%.6g,%.6g,%.6g", t->min, t->median, t->max);
  return buf;
}

struct Runner {
  const Options& options;
  int failures = 0;

  void Fail(const std::string& name, const std::string& what) {
    BeforeOutput(options);
    std::fprintf(stderr, "z9sim bench: %s: %s\n", name.c_str(), what.c_str());
    ++failures;
  }

  // Both screens the same picture before a case: a full-screen upload of
  // the same bits in the screen's format (no colour search at 8 bpp).
  bool Prime(Stage& st, const std::string& name) {
    for (Canvas* canvas : {st.drv.get(), st.ref.get()}) {
      Bitmap b = canvas->CreateHostBitmap(SIZEL{kScreenW, kScreenH}, canvas->format());
      FillBits(b.so, 3);
      canvas->Copy(nullptr, RECTL{0, 0, kScreenW, kScreenH}, b.so, POINTL{0, 0}, 0xCCCC, nullptr,
                   b.palette);
      canvas->DeleteBitmap(&b);
    }
    st.drv->Synchronize();
    const size_t diff = st.ScreenDifference();
    if (diff) Fail(name, "the screens differ before the case in " + std::to_string(diff) + " pixels");
    return diff == 0;
  }

  // The picture a case leaves: the screen, and for readback the bitmap read.
  size_t Compare(Stage& st, const Case& c, FrontResources& drv, FrontResources& ref) {
    st.drv->Synchronize();
    size_t diff = st.ScreenDifference();
    if (c.op == Op::Readback)
      diff += DifferentPixels(st.ref->SurfacePicture(ref.host.so, ref.host.palette),
                              st.drv->SurfacePicture(drv.host.so, drv.host.palette));
    return diff;
  }

  void RunCase(Stage& st, const Case& c) {
    const std::string name = c.Name();
    std::mt19937 rng(options.seed * 1000003u + static_cast<uint32_t>(c.op) * 7919u +
                     static_cast<uint32_t>(c.w) * 31u + static_cast<uint32_t>(c.h) + c.bpp);
    LONG boxW = c.w, boxH = c.h;
    RECTL textBox{};
    if (c.op == Op::Text) {
      textBox = st.DriverFont(c).Layout(TextOf(c.w), POINTL{0, 0}).box;
      boxW = textBox.right - textBox.left;
      boxH = textBox.bottom - textBox.top;
    }
    if (c.op == Op::LineDiag || c.op == Op::LineHoriz || c.op == Op::LineVert) ++boxW, ++boxH;
    std::vector<Place> places = Places(c, boxW, boxH, rng);
    // Text places are origins: the box's top-left moved to the origin.
    if (c.op == Op::Text)
      for (Place& p : places) p.x -= textBox.left, p.y -= textBox.top;

    FrontResources drvRes, refRes;
    PrepareFront(c, *st.drv, st.DriverFont(c), places, &drvRes);
    PrepareFront(c, *st.ref, st.ReferenceFont(c), places, &refRes);
    DirectSide direct;
    PrepareDirect(c, st, drvRes, places, &direct);
    PixmanSide px;
    PreparePixman(c, st, refRes, &px);

    // The front end's pass, with the driver's counts, then the same calls
    // on the reference and pixman.
    if (!Prime(st, name)) return;
    px.available = px.available && px.screen->image;
    if (px.available) px.screen->Load(st.ref->screen());
    z9::board::Board& board = st.dw.world->Board();
    const uint64_t commands = board.CommandsExecuted(), kicks = board.BatchesExecuted();
    const ULONG software = z9::eng::SoftwareCalls().Total(), own = st.drv->counts().software;
    for (size_t i = 0; i < places.size(); ++i) DrawFront(c, drvRes, places, i);
    st.drv->Synchronize();
    CallCounts counts;
    const double n = static_cast<double>(places.size());
    counts.commands = static_cast<double>(board.CommandsExecuted() - commands) / n;
    counts.kicks = static_cast<double>(board.BatchesExecuted() - kicks) / n;
    counts.fallbacks =
        (static_cast<double>(z9::eng::SoftwareCalls().Total() - software) -
         static_cast<double>(st.drv->counts().software - own)) / n;
    for (size_t i = 0; i < places.size(); ++i) DrawFront(c, refRes, places, i);
    if (size_t diff = Compare(st, c, drvRes, refRes)) {
      Fail(name, "the driver's picture differs from the reference in " + std::to_string(diff) +
                     " pixels");
      return;
    }
    if (px.available) {
      bool ok = true;
      for (const Place& p : places) ok = ok && DrawPixman(c, px, p);
      const bool same =
          c.op == Op::Readback
              ? px.host->Bits(c.w, c.h) == BitsOf(refRes.host.so, c.bpp)
              : px.screen->Bits(kScreenW, kScreenH) == BitsOf(st.ref->screen(), c.bpp);
      if (!ok || !same) {
        Fail(name, ok ? "pixman's bytes differ from the reference" : "pixman refused the call");
        px.available = false;
      }
    }
    // The direct side's pass, from the equal pictures the first pass left.
    if (direct.available) {
      for (size_t i = 0; i < places.size(); ++i) DrawDirect(c, direct, places, i);
      for (size_t i = 0; i < places.size(); ++i) DrawFront(c, refRes, places, i);
      if (size_t diff = Compare(st, c, drvRes, refRes)) {
        Fail(name, "the direct calls' picture differs from the reference in " +
                       std::to_string(diff) + " pixels");
        return;
      }
    }

    // The sides, each cycling through the places. The driver's sides wait
    // for the engine once per cycle, as a stream of calls would.
    size_t iDrv = 0, iDirect = 0, iRef = 0, iPx = 0;
    std::function<void()> driverSide = [&] {
      DrawFront(c, drvRes, places, iDrv);
      if (++iDrv == places.size()) iDrv = 0, st.drv->Synchronize();
    };
    std::function<void()> directSide = [&] {
      DrawDirect(c, direct, places, iDirect);
      if (++iDirect == places.size()) iDirect = 0, st.drv->Synchronize();
    };
    std::function<void()> referenceSide = [&] {
      DrawFront(c, refRes, places, iRef);
      iRef = (iRef + 1) % places.size();
    };
    std::function<void()> pixmanSide = [&] {
      DrawPixman(c, px, places[iPx]);
      iPx = (iPx + 1) % places.size();
    };
    std::vector<std::function<void()>> sides{driverSide, referenceSide};
    if (direct.available) sides.push_back(directSide);
    if (px.available) sides.push_back(pixmanSide);

    char countText[96];
    std::snprintf(countText, sizeof countText, "commands %.1f kicks %.1f fallbacks %.1f",
                  counts.commands, counts.kicks, counts.fallbacks);
    if (options.calls) {
      CountedCalls(name + " driver", options.calls, driverSide);
      CountedCalls(name + " reference", options.calls, referenceSide);
      if (direct.available) CountedCalls(name + " direct", options.calls, directSide);
      if (px.available) CountedCalls(name + " pixman", options.calls, pixmanSide);
      BeforeOutput(options);
      std::printf("%s counted %u calls per side, %s\n", name.c_str(), options.calls, countText);
      std::fflush(stdout);
      return;
    }
    const int rounds = options.quick ? 3 : 5;
    const double seconds = options.quick ? 0.006 : 0.1;
    const std::vector<Spread> t = Interleaved(sides, rounds, seconds);
    const std::optional<Spread> tDrv = t[0], tRef = t[1];
    std::optional<Spread> tDirect, tPx;
    size_t k = 2;
    if (direct.available) tDirect = t[k++];
    if (px.available) tPx = t[k++];
    BeforeOutput(options);
    if (options.csv) {
      std::printf("%s,%ld,%ld,%u,%s,%s,%s,%s,%s,%s,%s,%.2f,%.2f,%.2f\n", c.OpText().c_str(),
                  static_cast<long>(c.w), static_cast<long>(c.h), c.bpp, CsvCells(tDrv).c_str(),
                  CsvCells(tRef).c_str(), CsvCells(tPx).c_str(), CsvCells(tDirect).c_str(),
                  Ratio(tDrv, tRef).c_str(), Ratio(tDrv, tPx).c_str(),
                  Ratio(tDirect, tPx).c_str(), counts.commands, counts.kicks, counts.fallbacks);
    } else {
      std::printf("%s driver %s reference %s pixman %s direct %s driver/reference %s "
                  "driver/pixman %s direct/pixman %s %s\n",
                  name.c_str(), Cell(tDrv).c_str(), Cell(tRef).c_str(), Cell(tPx).c_str(),
                  Cell(tDirect).c_str(), Ratio(tDrv, tRef).c_str(), Ratio(tDrv, tPx).c_str(),
                  Ratio(tDirect, tPx).c_str(), countText);
    }
    std::fflush(stdout);
  }
};

}  // namespace

int BenchStack(const Options& options) {
  if (options.calls && !UnderValgrind())
    std::fprintf(stderr, "z9sim bench: --calls counts only under valgrind --tool=callgrind\n");
  if (options.csv && !options.calls)
    std::printf("op,width,height,bpp,driver_min_s,driver_median_s,driver_max_s,"
                "reference_min_s,reference_median_s,reference_max_s,pixman_min_s,"
                "pixman_median_s,pixman_max_s,direct_min_s,direct_median_s,direct_max_s,"
                "driver_per_reference,driver_per_pixman,direct_per_pixman,commands,kicks,"
                "fallbacks\n");
  std::vector<std::vector<Case>> selected;
  size_t total = 0;
  for (uint32_t bpp : {8u, 16u, 32u}) {
    std::vector<Case>& cases = selected.emplace_back();
    for (const Case& c : Cases(bpp))
      if (options.filter.empty() || c.Name().find(options.filter) != std::string::npos)
        cases.push_back(c);
    total += cases.size();
  }
  Progress progress("bench", total, "cases");
  Options shown = options;
  shown.progress = &progress;
  Runner runner{shown};
  size_t done = 0;
  for (const std::vector<Case>& cases : selected) {
    if (cases.empty()) continue;
    const uint32_t bpp = cases.front().bpp;
    Stage st;
    st.bpp = bpp;
    const ModeChoice mode{static_cast<uint32_t>(kScreenW), static_cast<uint32_t>(kScreenH), bpp, 60};
    if (int rc = OpenDriverWorld("bench", options.chip, mode, &st.dw)) return rc;
    z9::board::Board& board = st.dw.world->Board();
    st.drv = Canvas::OnDevice(st.dw.session->Device(), [&board] { return board.ScanOut(); });
    if (!st.drv) return Fail("bench", kExitFailure, "the driver's device has no screen surface");
    st.ref = Canvas::ReferenceLike(*st.drv);
    std::string error;
    st.drvFont = Font::Open("DejaVuSans.ttf", 13, &error);
    st.refFont = Font::Open("DejaVuSans.ttf", 13, &error);
    st.drvSmall = Font::Open("DejaVuSans.ttf", 8, &error);
    st.refSmall = Font::Open("DejaVuSans.ttf", 8, &error);
    if (!st.drvFont || !st.refFont || !st.drvSmall || !st.refSmall)
      return Fail("bench", kExitFailure, "no font: " + error);
    for (const Case& c : cases) {
      runner.RunCase(st, c);
      progress.Update(++done);
    }
    if (board.Faults().Total())
      runner.Fail(std::to_string(bpp) + " bpp", "the board counted " +
                                                    std::to_string(board.Faults().Total()) +
                                                    " faults");
  }
  progress.Clear();
  if (runner.failures)
    std::fprintf(stderr, "z9sim bench: %d cases failed their checks\n", runner.failures);
  return runner.failures ? kExitFailure : kExitOk;
}

}  // namespace z9sim::bench
