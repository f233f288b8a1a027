// The desktop scene: wallpaper, icons from host bitmaps of every format,
// three overlapping windows (title bars in patterns, text in two fonts and
// sizes, lines, polygons, a device bitmap as an off-screen buffer) and a
// taskbar with a stretched icon.
#include <cmath>
#include <memory>

#include "engine/frontend/icons.h"
#include "engine/frontend/scene_list.h"

namespace z9::frontend {
namespace {

using z9::eng::Region;

constexpr MIX kCopy = R2_COPYPEN | R2_COPYPEN << 8;
POINTFIX Fx(LONG x, LONG y) { return POINTFIX{x * 16, y * 16}; }

struct Fonts {
  std::unique_ptr<Font> ui, bold, mono, serif;
  bool Open(std::string* error) {
    ui = Font::Open("DejaVuSans.ttf", 12, error);
    bold = ui ? Font::Open("DejaVuSans-Bold.ttf", 13, error) : nullptr;
    mono = bold ? Font::Open("DejaVuSansMono.ttf", 12, error) : nullptr;
    serif = mono ? Font::Open("DejaVuSerif.ttf", 17, error) : nullptr;
    return serif != nullptr;
  }
};

// A raised 3-D edge: light on the top and left, dark on the bottom and right.
void Edge(Canvas& c, SURFOBJ* t, const RECTL& r, ULONG light, ULONG dark, const Region* clip) {
  c.LineTo(t, {r.left, r.top}, {r.right - 1, r.top}, light, kCopy, clip);
  c.LineTo(t, {r.left, r.top}, {r.left, r.bottom - 1}, light, kCopy, clip);
  c.LineTo(t, {r.left, r.bottom - 1}, {r.right, r.bottom - 1}, dark, kCopy, clip);
  c.LineTo(t, {r.right - 1, r.top}, {r.right - 1, r.bottom - 1}, dark, kCopy, clip);
}

struct Window {
  RECTL frame;
  const char* title;
  bool active;
};

// Frame, title bar and close box; returns the client rectangle.
RECTL DrawWindow(Canvas& c, Fonts& f, const Window& w, Bitmap& titlePattern,
                 const Region* clip) {
  const RECTL& r = w.frame;
  Pen black = Pen::Solid(0x000000);
  Brush face = Brush::Solid(0xC0C0C0);
  c.Rectangle(nullptr, r, black, &face, kCopy, clip);
  Edge(c, nullptr, RECTL{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1}, 0xFFFFFF, 0x808080,
       clip);
  RECTL bar{r.left + 3, r.top + 3, r.right - 3, r.top + 22};
  Brush barBrush = w.active ? Brush::Patterned(titlePattern.so, titlePattern.palette)
                            : Brush::Hatched(HS_DIAGCROSS, 0x9090A0, 0x707080);
  c.FillRects(nullptr, {bar}, barBrush, 0xF0F0, clip, POINTL{bar.left, bar.top});
  c.Text(nullptr, *f.bold, w.title, POINTL{bar.left + 6, bar.top + 14}, 0xFFFFFF, std::nullopt,
         clip);
  RECTL box{bar.right - 17, bar.top + 2, bar.right - 2, bar.bottom - 2};
  c.FillRects(nullptr, {box}, Brush::Solid(0xC0C0C0), 0xF0F0, clip);
  Edge(c, nullptr, box, 0xFFFFFF, 0x404040, clip);
  c.LineTo(nullptr, {box.left + 4, box.top + 4}, {box.right - 4, box.bottom - 4}, 0x000000, kCopy,
           clip);
  c.LineTo(nullptr, {box.right - 5, box.top + 4}, {box.left + 3, box.bottom - 4}, 0x000000, kCopy,
           clip);
  return RECTL{r.left + 4, bar.bottom + 2, r.right - 4, r.bottom - 4};
}

bool DrawDesktop(Canvas& c, std::string* error) {
  Fonts f;
  if (!f.Open(error)) return false;
  const LONG W = c.size().cx, H = c.size().cy;
  const LONG taskbarTop = H - 30;

  // Wallpaper and a logo: a star (winding: the centre is filled) inside a
  // ring of dithered colour.
  c.FillRects(nullptr, {RECTL{0, 0, W, taskbarTop}}, Brush::Solid(0x2F6F8F), 0xF0F0);
  std::vector<POINTFIX> star;
  const double cx = W * 0.80, cy = H * 0.19, radius = std::min(W, H) * 0.12;
  for (int k = 0; k < 5; ++k) {
    double a = -M_PI / 2 + k * 4 * M_PI / 5;
    star.push_back(POINTFIX{LONG(std::lround((cx + radius * std::cos(a)) * 16)),
                            LONG(std::lround((cy + radius * std::sin(a)) * 16))});
  }
  std::vector<POINTFIX> ring;
  for (int k = 0; k < 48; ++k) {
    double a = k * 2 * M_PI / 48;
    ring.push_back(POINTFIX{LONG(std::lround((cx + radius * 1.25 * std::cos(a)) * 16)),
                            LONG(std::lround((cy + radius * 1.25 * std::sin(a)) * 16))});
  }
  c.Polygon(nullptr, {ring}, Brush::Dithered(0x3F8FAF), kCopy, FillRule::kAlternate);
  c.Polygon(nullptr, {star}, Brush::Solid(0xF0C030), kCopy, FillRule::kWinding);

  // Icons down the left, one host bitmap format each, drawn through their
  // masks, with labels.
  const IconKind kinds[] = {IconKind::kComputer, IconKind::kFolder, IconKind::kDocument,
                            IconKind::kGlobe, IconKind::kTrash, IconKind::kGear};
  const ULONG formats[] = {BMF_1BPP, BMF_4BPP, BMF_8BPP, BMF_16BPP, BMF_24BPP, BMF_32BPP};
  const char* labels[] = {"Computer", "Documents", "Readme.txt", "Network", "Recycle", "Settings"};
  std::vector<Icon> icons;
  for (int i = 0; i < 6; ++i) {
    icons.push_back(MakeIcon(c, kinds[i], formats[i],
                             i % 2 ? RowOrder::kBottomUp : RowOrder::kTopDown));
    LONG x = 22, y = 12 + i * 62;
    if (y + 60 > taskbarTop) break;
    Icon& icon = icons.back();
    c.MaskedCopy(nullptr, RECTL{x, y, x + 32, y + 32}, icon.image.so, POINTL{0, 0}, icon.mask.so,
                 POINTL{0, 0}, 0xAACC, icon.image.palette);
    Font::Placement p = f.ui->Layout(labels[i], POINTL{0, 0});
    LONG tw = p.box.right - p.box.left;
    c.Text(nullptr, *f.ui, labels[i], POINTL{x + 16 - tw / 2, y + 46}, 0xFFFFFF);
  }

  // The active title bar's pattern: an 8 x 8 host bitmap of blue shades.
  Bitmap titlePattern = c.CreateHostBitmap(SIZEL{8, 8}, BMF_8BPP);
  FillPattern(c, titlePattern, PatternKind::kTitleShades);

  // Window 1 (back): a text editor, fixed-pitch text clipped to its client.
  Window editor{RECTL{W / 8, H / 12, W / 8 + W * 45 / 100, H / 12 + H * 55 / 100}, "Readme.txt",
                false};
  // Window 2 (middle): shapes, partly hidden by window 3 (complex clip).
  Window paint{RECTL{W * 40 / 100, H * 30 / 100, W * 40 / 100 + W * 50 / 100,
                     H * 30 / 100 + H * 52 / 100},
               "Shapes", true};
  // Window 3 (front): a dialog built in a device bitmap.
  RECTL dialog{W * 22 / 100, H * 55 / 100, W * 22 / 100 + 260, H * 55 / 100 + 110};

  Region screen(RECTL{0, 0, W, H});
  Region editorClip =
      screen.Subtract(Region(paint.frame)).Subtract(Region(dialog));
  RECTL client = DrawWindow(c, f, editor, titlePattern, &editorClip);
  Region editorClient = editorClip.Intersect(client);
  c.FillRects(nullptr, {client}, Brush::Solid(0xFFFFFF), 0xF0F0, &editorClip);
  const char* lines[] = {"z9tarvex display driver", "========================", "",
                         "Modes: 8, 16 and 32 bpp", "Chips: A, B and C", "",
                         "This text is clipped to", "the window's client area",
                         "and to the windows above."};
  for (int i = 0; i < 9; ++i)
    c.Text(nullptr, *f.mono, lines[i], POINTL{client.left + 6, client.top + 16 + 15 * i},
           0x000000, std::nullopt, &editorClient);

  Region paintClip = screen.Subtract(Region(dialog));
  RECTL pc = DrawWindow(c, f, paint, titlePattern, &paintClip);
  Region paintClient = paintClip.Intersect(pc);
  c.FillRects(nullptr, {pc}, Brush::Solid(0xFFFFF0), 0xF0F0, &paintClip);
  // A fan of lines in every octant.
  POINTL centre{pc.left + 70, pc.top + 70};
  for (int k = 0; k < 24; ++k) {
    double a = k * 2 * M_PI / 24;
    POINTL end{centre.x + LONG(std::lround(60 * std::cos(a))),
               centre.y + LONG(std::lround(60 * std::sin(a)))};
    ULONG colors[] = {0xC00000, 0x008000, 0x0000C0, 0x808000};
    c.LineTo(nullptr, centre, end, colors[k % 4], kCopy, &paintClient);
  }
  // Polygons: a triangle under XOR, a self-crossing star under the
  // alternate rule, a hatched pentagon; a dashed rectangle round them.
  LONG px = pc.left + 150, py = pc.top + 12;
  c.Polygon(nullptr, {{Fx(px, py + 90), Fx(px + 50, py), Fx(px + 100, py + 90)}},
            Brush::Solid(0x40A040), kCopy, FillRule::kAlternate, &paintClient);
  std::vector<POINTFIX> star2;
  for (int k = 0; k < 5; ++k) {
    double a = -M_PI / 2 + k * 4 * M_PI / 5;
    star2.push_back(POINTFIX{LONG(std::lround((px + 100 + 45 * std::cos(a)) * 16)),
                             LONG(std::lround((py + 55 + 45 * std::sin(a)) * 16))});
  }
  c.Polygon(nullptr, {star2}, Brush::Solid(0xD04040), R2_XORPEN | R2_XORPEN << 8,
            FillRule::kAlternate, &paintClient);
  std::vector<POINTFIX> penta;
  for (int k = 0; k < 5; ++k) {
    double a = -M_PI / 2 + k * 2 * M_PI / 5;
    penta.push_back(POINTFIX{LONG(std::lround((px + 40 + 35 * std::cos(a)) * 16 + 3)),
                             LONG(std::lround((py + 150 + 35 * std::sin(a)) * 16 + 5))});
  }
  c.Polygon(nullptr, {penta}, Brush::Hatched(HS_CROSS, 0x0000A0, 0xE0E0FF), kCopy,
            FillRule::kWinding, &paintClient);
  Pen dashed = Pen::Styled(0x800080, {6, 2});
  c.Rectangle(nullptr, RECTL{px - 8, py - 6, px + 160, py + 196}, dashed, nullptr, kCopy,
              &paintClient);
  Pen dotted = Pen::Alternate(0x004080);
  dotted.background = PenBackground::kOpaque;
  dotted.backRgb = 0xFFD0A0;
  // A zigzag through a point between pixel centres.
  POINTFIX between{(pc.left + 80) * 16 + 5, (pc.bottom - 40) * 16 + 9};
  c.Polyline(nullptr, {Fx(pc.left + 10, pc.bottom - 12), between, Fx(pc.left + 140, pc.bottom - 14)},
             dotted, kCopy, &paintClient);

  // The dialog: drawn into a device bitmap, then copied to the screen.
  LONG dw = dialog.right - dialog.left, dh = dialog.bottom - dialog.top;
  Bitmap buffer = c.CreateDeviceBitmap(SIZEL{dw, dh});
  if (buffer.so) {
    c.FillRects(buffer.so, {RECTL{0, 0, dw, dh}}, Brush::Solid(0xC0C0C0), 0xF0F0);
    Edge(c, buffer.so, RECTL{0, 0, dw, dh}, 0xFFFFFF, 0x404040, nullptr);
    c.FillRects(buffer.so, {RECTL{3, 3, dw - 3, 23}}, Brush::Solid(0x000080), 0xF0F0);
    c.Text(buffer.so, *f.bold, "Display", POINTL{9, 17}, 0xFFFFFF);
    c.Text(buffer.so, *f.serif, "Vazidu3Z display.", POINTL{60, 54}, 0x000000, 0xFFFFC0);
    Icon& info = icons[3];
    c.MaskedCopy(buffer.so, RECTL{14, 32, 46, 64}, info.image.so, POINTL{0, 0}, info.mask.so,
                 POINTL{0, 0}, 0xAACC, info.image.palette);
    RECTL ok{dw / 2 - 36, dh - 32, dw / 2 + 36, dh - 10};
    c.FillRects(buffer.so, {ok}, Brush::Solid(0xC0C0C0), 0xF0F0);
    Edge(c, buffer.so, ok, 0xFFFFFF, 0x404040, nullptr);
    c.Text(buffer.so, *f.ui, "OK", POINTL{ok.left + 28, ok.top + 15}, 0x000000);
    c.Copy(nullptr, dialog, buffer.so, POINTL{0, 0});
    c.DeleteBitmap(&buffer);
  }

  // Taskbar: start button, a stretched icon, clock in fixed pitch.
  c.FillRects(nullptr, {RECTL{0, taskbarTop, W, H}}, Brush::Solid(0xC0C0C0), 0xF0F0);
  c.LineTo(nullptr, {0, taskbarTop}, {W, taskbarTop}, 0xFFFFFF, kCopy);
  RECTL start{3, taskbarTop + 4, 78, H - 4};
  Edge(c, nullptr, start, 0xFFFFFF, 0x404040, nullptr);
  c.Stretch(nullptr, RECTL{7, taskbarTop + 7, 23, taskbarTop + 23}, icons[0].image.so,
            RECTL{0, 0, 32, 32}, COLORONCOLOR, nullptr, icons[0].image.palette);
  c.Text(nullptr, *f.bold, "Start", POINTL{28, taskbarTop + 20}, 0x000000);
  RECTL tray{W - 80, taskbarTop + 4, W - 4, H - 4};
  Edge(c, nullptr, tray, 0x808080, 0xFFFFFF, nullptr);
  c.Text(nullptr, *f.mono, "13:20", POINTL{tray.left + 20, tray.top + 15}, 0x000000);
  // A screen-to-screen copy: the first icon again beside the start button.
  c.Copy(nullptr, RECTL{90, taskbarTop + 3, 90 + 24, taskbarTop + 27}, nullptr,
         POINTL{26, 16});
  // The mouse pointer, an arrow: AND mask above, XOR mask below (nothing
  // on the reference, which has no pointer).
  Bitmap arrow = c.CreateHostBitmap(SIZEL{32, 64}, BMF_1BPP);
  for (LONG y = 0; y < 32; ++y) {
    for (LONG x = 0; x < 32; ++x) {
      bool body = y < 19 && x <= y && x < 12 - (y > 16 ? (y - 16) * 4 : 0);
      bool tail = y >= 12 && y < 24 && x >= 5 + (y - 12) / 3 && x < 8 + (y - 12) / 3;
      bool in = body || tail;
      bool edge = in && (x == 0 || x == y || y == 18 || (tail && (x == 5 + (y - 12) / 3 ||
                                                                 x == 7 + (y - 12) / 3 || y == 23)));
      PutPixel(arrow, x, y, in ? 0x000000 : 0xFFFFFF);            // AND: keep the screen outside
      PutPixel(arrow, x, y + 32, in && !edge ? 0xFFFFFF : 0x000000);  // XOR: white inside
    }
  }
  c.SetPointerShape(arrow.so, 0, 0, W * 3 / 4, H * 3 / 4);
  c.MovePointer(W * 3 / 4 - 40, H * 3 / 4 - 30);
  c.DeleteBitmap(&arrow);
  for (Icon& i : icons) {
    c.DeleteBitmap(&i.image);
    c.DeleteBitmap(&i.mask);
  }
  c.DeleteBitmap(&titlePattern);
  return true;
}

}  // namespace

bool DrawDesktopScene(Canvas& c, std::string* error) { return DrawDesktop(c, error); }

}  // namespace z9::frontend
