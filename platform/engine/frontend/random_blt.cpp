// Seeded random cases of block transfers, in depth: fills with every ROP3
// class and random ROP4s, solid, hatched, patterned (8 x 8 of every format,
// 24 x 24 at 32 bpp) and dithered brushes with random origins; copies
// within the screen in all eight overlap directions, between the screen and
// device bitmaps and between device bitmaps; uploads from host bitmaps of
// every format with and without translation; downloads into host bitmaps;
// paints with every mix pair; stretches. Clips: none, one rectangle, or
// many (more than one enumeration batch of 50 now and then).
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
using cases::Dice;
using cases::Hex;
using cases::RectText;

const ULONG kFormats[] = {BMF_1BPP, BMF_4BPP, BMF_8BPP, BMF_16BPP, BMF_24BPP, BMF_32BPP};

std::unique_ptr<Region> BltClip(Dice& d, SIZEL s, std::string* text) {
  switch (d.Int(0, 3)) {
    case 0:
      *text = "no clip";
      return nullptr;
    case 1: {
      RECTL r = d.Rect(s, s.cx, s.cy);
      *text = "clip " + RectText(r);
      return std::make_unique<Region>(r);
    }
    default: {
      // Small rectangles in numbers, so that a region of more than 50
      // rectangles comes up: the clip is enumerated in batches.
      std::vector<RECTL> rects;
      const LONG n = d.Chance(30) ? d.Int(40, 90) : d.Int(2, 14);
      const LONG size = n > 20 ? 40 : s.cx / 3;
      for (LONG i = 0; i < n; ++i) rects.push_back(d.Rect(s, size, size));
      Region region = Region::FromRects(rects);
      *text = "clip of " + std::to_string(n) + " rectangles";
      return std::make_unique<Region>(region);
    }
  }
}

// Any ROP3 of the fill classes, or any byte at all now and then.
ULONG FillRop(Dice& d) {
  const ULONG rops[] = {0x00, 0x55, 0xFF, 0x05, 0x0A, 0x0F, 0x50, 0x5A, 0x5F,
                        0xA0, 0xA5, 0xAF, 0xF0, 0xF5, 0xFA};
  if (d.Chance(15)) return ULONG(d.Int(0, 255));
  return d.Pick(rops);
}

ULONG SourceRop(Dice& d) {
  const ULONG rops[] = {0x11, 0x22, 0x33, 0x44, 0x66, 0x77, 0x88, 0x99, 0xBB, 0xCC, 0xDD, 0xEE};
  if (d.Chance(40)) return 0xCC;
  if (d.Chance(15)) return ULONG(d.Int(0, 255));
  return d.Pick(rops);
}

// A ROP4 with both halves the same, or now and then two different halves.
ROP4 Rop4Of(Dice& d, ULONG rop3) {
  if (d.Chance(10)) return rop3 | ULONG(d.Int(0, 255)) << 8;
  return rop3 | rop3 << 8;
}

Brush AnyBrush(Dice& d, Canvas& c, Bitmap* pattern, std::string* text) {
  switch (d.Int(0, 4)) {
    case 0:
      *text = "solid brush";
      return Brush::Solid(d.Color());
    case 1: {
      ULONG style = ULONG(d.Int(HS_HORIZONTAL, HS_DIAGCROSS));
      *text = "hatch " + std::to_string(style);
      return Brush::Hatched(style, d.Color(), d.Color());
    }
    case 2: {
      ULONG format = d.Pick(kFormats);
      *pattern = c.CreateHostBitmap(SIZEL{8, 8}, format);
      const PatternKind kinds[] = {PatternKind::kTitleShades, PatternKind::kChecks,
                                   PatternKind::kBricks};
      FillPattern(c, *pattern, d.Pick(kinds));
      *text = "8x8 pattern brush of format " + std::to_string(format);
      return Brush::Patterned(pattern->so, pattern->palette);
    }
    case 3: {
      // 24 x 24 at 32 bpp, repeating every 8 pixels or not.
      const bool repeats = d.Chance(60);
      *pattern = c.CreateHostBitmap(SIZEL{24, 24}, BMF_32BPP);
      const ULONG a = d.Color(), b = d.Color();
      for (LONG y = 0; y < 24; ++y)
        for (LONG x = 0; x < 24; ++x) {
          const bool on = ((x % 8) + (y % 8)) % 5 < 2 || (!repeats && x > 16 && y > 16);
          PutPixel(*pattern, x, y, on ? a : b);
        }
      *text = std::string("24x24 pattern brush") + (repeats ? " repeating" : "");
      return Brush::Patterned(pattern->so, pattern->palette);
    }
    default:
      *text = "dithered brush";
      return Brush::Dithered(d.Color());
  }
}

// A host bitmap of any format; with translation unless it has the screen's
// format and palette.
Bitmap AnyHost(Dice& d, Canvas& c, SIZEL size, std::string* text) {
  const bool screenFormat = d.Chance(30);
  const ULONG format = screenFormat ? c.format() : d.Pick(kFormats);
  const RowOrder order = d.Chance(50) ? RowOrder::kTopDown : RowOrder::kBottomUp;
  Bitmap b = c.CreateHostBitmap(size, format, nullptr, order);
  const ULONG seed = d.Color();
  for (LONG y = 0; y < size.cy; ++y)
    for (LONG x = 0; x < size.cx; ++x)
      PutPixel(b, x, y, ((x / 3 + y / 2) % 3) ? ULONG(x * 0x070503 + y * 0x0B0100) ^ seed : 0xFFFFFF);
  *text = "host bitmap " + std::to_string(size.cx) + "x" + std::to_string(size.cy) +
          " of format " + std::to_string(format) +
          (order == RowOrder::kTopDown ? " top-down" : " bottom-up");
  return b;
}

// A device bitmap (a host bitmap when the driver declines) with a fill.
Bitmap FilledDeviceBitmap(Dice& d, Canvas& c, SIZEL size) {
  Bitmap b = c.CreateDeviceBitmap(size);
  c.FillRects(b.so, {RECTL{0, 0, size.cx, size.cy}}, Brush::Solid(d.Color()), 0xF0F0);
  c.FillRects(b.so, {RECTL{size.cx / 4, size.cy / 4, size.cx / 2 + 1, size.cy}},
              Brush::Hatched(HS_DIAGCROSS, d.Color(), d.Color()), 0xF0F0);
  return b;
}

}  // namespace

std::string DrawBltCase(Canvas& c, uint32_t seed) {
  Dice d(seed);
  const SIZEL s = c.size();
  std::string clipText, brushText, srcText;
  std::unique_ptr<Region> clip = BltClip(d, s, &clipText);
  Bitmap pattern;
  std::ostringstream what;
  switch (d.Int(0, 7)) {
    case 0: {  // fill of the screen or of a device bitmap
      const bool onBitmap = d.Chance(25);
      Bitmap target;
      if (onBitmap) target = FilledDeviceBitmap(d, c, SIZEL{d.Int(1, 200), d.Int(1, 150)});
      SIZEL ts = onBitmap ? target.so->sizlBitmap : s;
      std::vector<RECTL> rects;
      for (LONG i = d.Int(1, 3); i > 0; --i) rects.push_back(d.Rect(ts, ts.cx, ts.cy));
      Brush b = AnyBrush(d, c, &pattern, &brushText);
      const ROP4 rop4 = Rop4Of(d, FillRop(d));
      const POINTL org{d.Int(-20, 20), d.Int(-20, 20)};
      c.FillRects(onBitmap ? target.so : nullptr, rects, b, rop4, onBitmap ? nullptr : clip.get(),
                  org);
      what << "fill of " << rects.size() << " rectangles from " << RectText(rects[0])
           << (onBitmap ? " on a device bitmap" : "") << " " << brushText << " rop4 " << Hex(rop4)
           << " origin (" << org.x << "," << org.y << ")";
      if (onBitmap) {
        const LONG x = d.Int(-10, s.cx - 1), y = d.Int(-10, s.cy - 1);
        c.Copy(nullptr, RECTL{x, y, x + ts.cx, y + ts.cy}, target.so, POINTL{0, 0}, 0xCCCC,
               clip.get());
        c.DeleteBitmap(&target);
      }
      break;
    }
    case 1: {  // within the screen, every overlap direction
      RECTL r = d.Rect(s, s.cx / 2, s.cy / 2);
      const LONG reach = d.Chance(70) ? 12 : s.cx / 3;
      POINTL from{r.left + d.Int(-reach, reach), r.top + d.Int(-reach, reach)};
      const ROP4 rop4 = Rop4Of(d, SourceRop(d));
      Brush b = Brush::Solid(d.Color());
      const bool pattern3 = z9::render::Rop3UsesPattern(rop4 & 0xFF) ||
                            z9::render::Rop3UsesPattern(rop4 >> 8);
      c.Copy(nullptr, r, nullptr, from, rop4, clip.get(), nullptr, pattern3 ? &b : nullptr);
      what << "screen copy to " << RectText(r) << " from (" << from.x << "," << from.y
           << ") rop4 " << Hex(rop4);
      break;
    }
    case 2: {  // screen and device bitmaps, and between device bitmaps
      const SIZEL sa{d.Int(1, 160), d.Int(1, 120)}, sb{d.Int(1, 160), d.Int(1, 120)};
      Bitmap a = FilledDeviceBitmap(d, c, sa), b = FilledDeviceBitmap(d, c, sb);
      c.Copy(a.so, RECTL{d.Int(-5, 10), d.Int(-5, 10), sa.cx, sa.cy}, nullptr,
             POINTL{d.Int(0, s.cx - 1), d.Int(0, s.cy - 1)}, Rop4Of(d, SourceRop(d)));
      c.Copy(b.so, RECTL{d.Int(-5, 20), d.Int(-5, 20), sb.cx, sb.cy}, a.so,
             POINTL{d.Int(0, sa.cx - 1), d.Int(0, sa.cy - 1)}, Rop4Of(d, SourceRop(d)));
      // Within one device bitmap, overlapping.
      c.Copy(a.so, RECTL{2, 3, sa.cx, sa.cy}, a.so, POINTL{d.Int(0, 4), d.Int(0, 4)},
             Rop4Of(d, SourceRop(d)));
      const ROP4 rop4 = Rop4Of(d, SourceRop(d));
      const LONG x = d.Int(-10, s.cx - 1), y = d.Int(-10, s.cy - 1);
      const RECTL r{x, y, x + sb.cx, y + sb.cy};
      c.Copy(nullptr, r, b.so, POINTL{0, 0}, rop4, clip.get());
      c.Copy(nullptr, RECTL{r.left + 30, r.top + 20, r.left + 30 + sa.cx, r.top + 20 + sa.cy},
             a.so, POINTL{0, 0}, 0xCCCC, clip.get());
      what << "device bitmaps " << sa.cx << "x" << sa.cy << " and " << sb.cx << "x" << sb.cy
           << " to " << RectText(r) << " rop4 " << Hex(rop4);
      c.DeleteBitmap(&a);
      c.DeleteBitmap(&b);
      break;
    }
    case 3: {  // uploads from host bitmaps, to the screen or a device bitmap
      const bool wide = d.Chance(5);
      SIZEL size{wide ? d.Int(2000, 2100) : d.Int(1, 120), d.Int(1, wide ? 4 : 70)};
      Bitmap src = AnyHost(d, c, size, &srcText);
      const bool onBitmap = d.Chance(25);
      Bitmap target;
      if (onBitmap) target = FilledDeviceBitmap(d, c, SIZEL{wide ? 2100 : 150, 90});
      const POINTL from{d.Int(-3, size.cx - 1), d.Int(-3, size.cy - 1)};
      const LONG x = d.Int(-12, s.cx - 1), y = d.Int(-12, s.cy - 1);
      const RECTL r{x, y, x + size.cx - from.x + d.Int(-2, 2), y + size.cy - from.y};
      ULONG rop3 = SourceRop(d);
      if (d.Chance(10)) rop3 = d.Chance(50) ? 0xB8 : 0xE2;
      const ROP4 rop4 = Rop4Of(d, rop3);
      Brush b = Brush::Solid(d.Color());
      const bool withBrush = z9::render::Rop3UsesPattern(rop4 & 0xFF) ||
                             z9::render::Rop3UsesPattern(rop4 >> 8);
      c.Copy(onBitmap ? target.so : nullptr, r, src.so, from, rop4, onBitmap ? nullptr : clip.get(),
             src.palette, withBrush ? &b : nullptr);
      what << srcText << " from (" << from.x << "," << from.y << ") to " << RectText(r)
           << (onBitmap ? " of a device bitmap" : "") << " rop4 " << Hex(rop4);
      if (onBitmap) {
        c.Copy(nullptr, RECTL{0, 0, 150, 90}, target.so, POINTL{0, 0}, 0xCCCC, clip.get());
        c.DeleteBitmap(&target);
      }
      c.DeleteBitmap(&src);
      break;
    }
    case 4: {  // downloads into host bitmaps, shown again
      SIZEL size{d.Int(1, 110), d.Int(1, 80)};
      Bitmap host = AnyHost(d, c, size, &srcText);
      const bool fromBitmap = d.Chance(30);
      Bitmap source;
      if (fromBitmap) source = FilledDeviceBitmap(d, c, SIZEL{120, 90});
      const POINTL from{d.Int(-10, s.cx - 1), d.Int(-10, s.cy - 1)};
      c.Copy(host.so, RECTL{d.Int(-4, 4), d.Int(-4, 4), size.cx, size.cy},
             fromBitmap ? source.so : nullptr, from, Rop4Of(d, d.Chance(70) ? 0xCC : SourceRop(d)));
      const LONG x = d.Int(-5, s.cx - 1), y = d.Int(-5, s.cy - 1);
      const RECTL r{x, y, x + size.cx, y + size.cy};
      c.Copy(nullptr, r, host.so, POINTL{0, 0}, 0xCCCC, clip.get(), host.palette);
      what << "download from " << (fromBitmap ? "a device bitmap" : "the screen") << " at ("
           << from.x << "," << from.y << ") into " << srcText << ", shown at " << RectText(r);
      if (fromBitmap) c.DeleteBitmap(&source);
      c.DeleteBitmap(&host);
      break;
    }
    case 5: {  // paints with any mix pair
      std::vector<RECTL> rects;
      for (LONG i = d.Int(1, 6); i > 0; --i) rects.push_back(d.Rect(s, s.cx / 2, s.cy / 2));
      Brush b = AnyBrush(d, c, &pattern, &brushText);
      const ULONG fore = ULONG(d.Int(1, 16));
      ULONG back = d.Chance(50) ? fore : ULONG(d.Int(1, 16));
      if (d.Chance(5)) back = ULONG(d.Int(17, 255));
      const MIX mix = fore | back << 8;
      c.PaintRegion(nullptr, Region::FromRects(rects), b, mix, POINTL{d.Int(-9, 9), d.Int(-9, 9)});
      what << "paint a region of " << rects.size() << " rectangles " << brushText << " mix "
           << Hex(mix);
      break;
    }
    case 6: {  // stretches from a host bitmap or a device bitmap
      const bool fromBitmap = d.Chance(40);
      SIZEL size{d.Int(1, 60), d.Int(1, 60)};
      Bitmap src = fromBitmap ? FilledDeviceBitmap(d, c, size) : AnyHost(d, c, size, &srcText);
      RECTL dst = d.Rect(s, s.cx / 2, s.cy / 2);
      if (d.Chance(20)) std::swap(dst.left, dst.right);
      const ULONG modes[] = {COLORONCOLOR, BLACKONWHITE, WHITEONBLACK};
      const ULONG mode = d.Pick(modes);
      c.Stretch(nullptr, dst, src.so, RECTL{0, 0, size.cx, size.cy}, mode, clip.get(),
                fromBitmap ? nullptr : src.palette);
      what << "stretch " << (fromBitmap ? "a device bitmap" : srcText) << " to " << RectText(dst)
           << " mode " << mode;
      c.DeleteBitmap(&src);
      break;
    }
    default: {  // a fill then a copy of what it drew, under one clip
      RECTL r = d.Rect(s, s.cx / 3, s.cy / 3);
      Brush b = AnyBrush(d, c, &pattern, &brushText);
      c.FillRects(nullptr, {r}, b, 0xF0F0, clip.get(), POINTL{d.Int(-7, 7), d.Int(-7, 7)});
      const POINTL from{r.left, r.top};
      const RECTL to{r.left + d.Int(-30, 30), r.top + d.Int(-30, 30), 0, 0};
      c.Copy(nullptr, RECTL{to.left, to.top, to.left + r.right - r.left, to.top + r.bottom - r.top},
             nullptr, from, 0xCCCC, clip.get());
      what << "fill " << RectText(r) << " " << brushText << " and copy to (" << to.left << ","
           << to.top << ")";
      break;
    }
  }
  if (pattern.so) c.DeleteBitmap(&pattern);
  return what.str() + ", " + clipText;
}

}  // namespace z9::frontend
