/*
 * Draws small pictures by arithmetic instead of from stored images: for each icon, one function
 * maps a position in a 32 x 32 square to a 0xRRGGBB colour or to kNone. MakeIcon asks that
 * function, through IconPixel, about each pixel and writes the answer twice, as a colour into the
 * image and as inside or outside into the mask. Icons and brush patterns both reach memory through
 * PutPixel, which turns the colour into a pixel value for the bitmap.
 */
#include "engine/frontend/icons.h"

#include <cmath>
#include <cstdlib>

#include "engine/frontend/colors.h"
#include "engine/palette.h"
#include "engine/render/pixels.h"

namespace z9::frontend {
namespace {

// The set top byte keeps this apart from white, 0xFFFFFF, and every other 24-bit colour.
constexpr ULONG kNone = 0xFFFFFFFF;  // outside the icon's shape

ULONG Computer(int x, int y) {
  if (x >= 3 && x < 29 && y >= 2 && y < 22) {
    if (x >= 6 && x < 26 && y >= 5 && y < 19) return (y < 9 && x < 14) ? 0x80C0FF : 0x0040A0;
    return 0xC0C0C0;
  }
  if (x >= 13 && x < 19 && y >= 22 && y < 26) return 0x808080;
  if (x >= 7 && x < 25 && y >= 26 && y < 30) return 0xA0A0A0;
  return kNone;
}

ULONG Folder(int x, int y) {
  // Tested first, so the tab wins in row 9, which both parts cover: (5, 9) is 0xC09000, not the
  // highlight.
  if (x >= 2 && x < 13 && y >= 6 && y < 10) return 0xC09000;
  if (x >= 2 && x < 30 && y >= 9 && y < 27) return (y == 9 || x == 2) ? 0xFFF080 : 0xF0C020;
  return kNone;
}

ULONG Document(int x, int y) {
  if (x < 6 || x >= 26 || y < 2 || y >= 30) return kNone;
  // Has to precede the outline test, which would otherwise draw a border round the cut corner.
  // Only pixels with x + y == 28 stay black there, such as (25, 3) and (21, 7).
  if (x + (29 - y) > 44 - 8 && x >= 20 && y < 8) return (x - 20 == 8 - (y - 2) - 2) ? 0x000000 : kNone;
  if (x == 6 || x == 25 || y == 2 || y == 29) return 0x000000;
  if (y % 4 == 0 && y > 8 && x > 8 && x < 23) return 0x808080;
  return 0xFFFFFF;
}

ULONG Globe(int x, int y) {
  int dx = x - 16, dy = y - 16;
  int d2 = dx * dx + dy * dy;
  if (d2 > 14 * 14) return kNone;
  if (d2 > 13 * 13) return 0x003060;
  bool land = ((x * 7 + y * 3) % 17 < 6 && (x + y) % 11 < 7) || (dx > 2 && dy < -3 && dx < 9);
  return land ? 0x30A030 : 0x2060E0;
}

ULONG Trash(int x, int y) {
  if (x >= 8 && x < 24 && y >= 4 && y < 7) return 0x606060;
  if (x >= 14 && x < 18 && y >= 2 && y < 4) return 0x606060;
  if (x >= 9 && x < 23 && y >= 7 && y < 29) return (x % 4 == 1) ? 0x505050 : 0x909090;
  return kNone;
}

ULONG Gear(int x, int y) {
  double dx = x - 15.5, dy = y - 15.5;
  double r = std::sqrt(dx * dx + dy * dy);
  double a = std::atan2(dy, dx);
  // Eight teeth: at angle 0 the cosine is 1 and the rim lies at 15, at 22.5 degrees it is -1 and
  // the rim lies at 12.
  double outer = 12 + 3 * (std::cos(8 * a) > 0 ? 1 : 0);
  if (r > outer) return kNone;
  if (r < 4) return kNone;
  return r < 7 ? 0x404040 : 0x8080A0;
}

ULONG IconPixel(IconKind kind, int x, int y) {
  switch (kind) {
    case IconKind::kComputer: return Computer(x, y);
    case IconKind::kFolder: return Folder(x, y);
    case IconKind::kDocument: return Document(x, y);
    case IconKind::kGlobe: return Globe(x, y);
    case IconKind::kTrash: return Trash(x, y);
    case IconKind::kGear: return Gear(x, y);
  }
  return kNone;
}

}  // namespace

void PutPixel(Bitmap& bitmap, LONG x, LONG y, ULONG rgb) {
  z9::eng::Palette* p = z9::eng::PaletteFromHandle(bitmap.palette);
  ULONG v = p ? p->FromRgb(SwapRedBlue(rgb)) : rgb;
  // lDelta is negative for bottom-up bitmaps, so the product must stay signed. Neither so nor the
  // position is checked here; callers pass a valid surface and coordinates inside it.
  BYTE* row = static_cast<BYTE*>(bitmap.so->pvScan0) + LONG_PTR(y) * bitmap.so->lDelta;
  z9::render::WritePixels(row, bitmap.so->iBitmapFormat, x, 1, &v);
}

Icon MakeIcon(Canvas& canvas, IconKind kind, ULONG iFormat, RowOrder order) {
  Icon icon;
  icon.image = canvas.CreateHostBitmap(SIZEL{32, 32}, iFormat, nullptr, order);
  icon.mask = canvas.CreateHostBitmap(SIZEL{32, 32}, BMF_1BPP, nullptr, RowOrder::kTopDown);
  if (!icon.image.so || !icon.mask.so) return icon;
  for (LONG y = 0; y < 32; ++y) {
    for (LONG x = 0; x < 32; ++x) {
      ULONG rgb = IconPixel(kind, int(x), int(y));
      // At 1 bpp the icon is drawn black on white.
      if (iFormat == BMF_1BPP && rgb != kNone) {
        // Weights 3:6:1 give at most 2550. 0xC0C0C0 scores 1920 and turns white, 0x0040A0 scores
        // 544 and turns black.
        ULONG luma = ((rgb >> 16) & 0xFF) * 3 + ((rgb >> 8) & 0xFF) * 6 + (rgb & 0xFF);
        rgb = luma > 1100 ? 0xFFFFFF : 0x000000;
      }
      PutPixel(icon.image, x, y, rgb == kNone ? 0 : rgb);
      PutPixel(icon.mask, x, y, rgb == kNone ? 0x000000 : 0xFFFFFF);
    }
  }
  return icon;
}

void FillPattern(Canvas&, Bitmap& bitmap, PatternKind kind) {
  if (!bitmap.so) return;
  for (LONG y = 0; y < 8; ++y) {
    for (LONG x = 0; x < 8; ++x) {
      ULONG rgb = 0;
      switch (kind) {
        case PatternKind::kTitleShades:
          // Odd rows are plain; in even rows the light pixel moves left by one each time, x = 0
          // and 4 in row 0, 3 and 7 in row 2.
          rgb = (y % 2) ? 0x000080 : ((x + y / 2) % 4 == 0 ? 0x3060C0 : 0x102090);
          break;
        case PatternKind::kChecks:
          rgb = ((x / 2 + y / 2) % 2) ? 0xFF8000 : 0x004000;
          break;
        case PatternKind::kBricks:
          rgb = (y % 4 == 3 || (x % 8 == (y < 4 ? 0 : 4))) ? 0xD0D0D0 : 0xA03020;
          break;
      }
      PutPixel(bitmap, x, y, rgb);
    }
  }
}

}  // namespace z9::frontend
