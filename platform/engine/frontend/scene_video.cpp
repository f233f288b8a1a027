/*
 * Plays a video-overlay scene: it paints a colour-keyed desktop, then feeds a moving test pattern
 * to an overlay while that overlay is shown, moved, resized and finally source-keyed. Setup has to
 * succeed before Frame runs, because Frame writes to, flips and places the overlay_ that Setup
 * creates. format_ decides both how Pattern packs its pixels and how SourceKey encodes the key, so
 * the two must stay in step. Frame carries on after a failed call and reports the three results in
 * its text.
 */
#include <string>
#include <vector>

#include "engine/frontend/ddraw_scene.h"

namespace z9::frontend {
namespace {

constexpr LONG kSourceWidth = 160, kSourceHeight = 120;
constexpr LONG kBar = 20;  // eight bars of 20 pixels: every YUV pair lies in one bar
constexpr LONG kMarker = 16;
constexpr ULONG kBars[8] = {0xFFFFFF, 0xFFFF00, 0x00FFFF, 0x00FF00,
                            0xFF00FF, 0xFF0000, 0x0000FF, 0x101010};

// BT.601 studio-range components of an RGB colour.
void ToYuv(ULONG rgb, uint8_t* y, uint8_t* u, uint8_t* v) {
  // The 128 inside each sum is half of the divisor 256 and rounds the result. White gives (220 *
  // 255 + 128) >> 8 = 219, hence Y = 235. For greys the U and V weights cancel, which leaves both
  // at 128.
  const int r = int(rgb >> 16 & 0xFF), g = int(rgb >> 8 & 0xFF), b = int(rgb & 0xFF);
  *y = uint8_t(16 + ((66 * r + 129 * g + 25 * b + 128) >> 8));
  *u = uint8_t(128 + ((-38 * r - 74 * g + 112 * b + 128) >> 8));
  *v = uint8_t(128 + ((112 * r - 94 * g - 18 * b + 128) >> 8));
}

const char* FormatName(OverlayFormat f) {
  switch (f) {
    case OverlayFormat::Yuy2: return "YUY2";
    case OverlayFormat::Uyvy: return "UYVY";
    case OverlayFormat::Rgb565: return "RGB 5:6:5";
  }
  return "?";
}

}  // namespace

// The key must equal what Pattern stores for the last bar, so it uses the same conversions. For
// 0x101010 that is 2 << 11 | 4 << 5 | 2 = 0x1082 in RGB 5:6:5, and Y = 30, U = V = 128, packed as
// 0x1E8080, in the YUV formats.
ULONG VideoScene::SourceKey() const {
  const ULONG rgb = kBars[7];
  if (format_ == OverlayFormat::Rgb565)
    return (rgb >> 19 & 0x1F) << 11 | (rgb >> 10 & 0x3F) << 5 | (rgb >> 3 & 0x1F);
  uint8_t y, u, v;
  ToYuv(rgb, &y, &u, &v);
  return ULONG(y) << 16 | ULONG(u) << 8 | v;
}

std::vector<uint8_t> VideoScene::Pattern(int k) const {
  std::vector<uint8_t> rows(size_t(kSourceWidth) * kSourceHeight * 2);
  // The remainders keep the marker inside the picture: mx stays below 144 and my between 20 and
  // 103. Frame k = 11 gives mx = 154 % 144 = 10 and my = 20 + 99 % 84 = 35. mx is even for every
  // k, so the marker never splits a pixel pair.
  const LONG mx = (k * 14) % (kSourceWidth - kMarker), my = 20 + (k * 9) % (kSourceHeight - kMarker - 20);
  for (LONG y = 0; y < kSourceHeight; ++y) {
    // Steps by two pixels because a YUV pair shares one U and one V; in all three formats the pair
    // fills four bytes.
    for (LONG x = 0; x < kSourceWidth; x += 2) {
      ULONG rgb = kBars[x / kBar];
      if (y >= 100) rgb = (x / 4 % 2) ? 0xC0C0C0 : 0x202020;  // a stripe of fine columns
      // Tested last, so the marker also covers the bars and the stripe.
      if (x >= mx && x < mx + kMarker && y >= my && y < my + kMarker) rgb = 0x000000;
      uint8_t* p = &rows[(size_t(y) * kSourceWidth + size_t(x)) * 2];
      if (format_ == OverlayFormat::Rgb565) {
        const uint16_t c = uint16_t((rgb >> 19 & 0x1F) << 11 | (rgb >> 10 & 0x3F) << 5 | (rgb >> 3 & 0x1F));
        // Both pixels of the pair get the same colour, low byte first.
        p[0] = p[2] = uint8_t(c);
        p[1] = p[3] = uint8_t(c >> 8);
        continue;
      }
      uint8_t Y, U, V;
      ToYuv(rgb, &Y, &U, &V);
      if (format_ == OverlayFormat::Yuy2) {
        p[0] = Y, p[1] = U, p[2] = Y, p[3] = V;
      } else {
        p[0] = U, p[1] = Y, p[2] = V, p[3] = Y;
      }
    }
  }
  return rows;
}

bool VideoScene::Setup(DirectDrawCanvas& dd, std::string* error) {
  Canvas& gdi = dd.gdi();
  const LONG w = dd.size().cx, h = dd.size().cy;
  // The desktop: a background, a frame, the magenta key rectangle and a bar
  // across it that the video must not cover.
  gdi.FillRects(nullptr, {RECTL{0, 0, w, h}}, Brush::Solid(0x305070), 0xF0F0);
  gdi.FillRects(nullptr, {RECTL{w / 16, h / 10, w - w / 16, h - h / 10}}, Brush::Solid(0x80A040), 0xF0F0);
  gdi.FillRects(nullptr, {RECTL{w * 3 / 16, h / 4, w * 13 / 16, h * 3 / 4}}, Brush::Solid(0xFF00FF),
                0xF0F0);
  // The bar reaches past the key rectangle on both sides: at a width of 640 it spans 80 to 560,
  // the rectangle 120 to 520.
  gdi.FillRects(nullptr, {RECTL{w / 8, h / 2 - 8, w * 7 / 8, h / 2 + 8}}, Brush::Solid(0xFFFF00), 0xF0F0);
  gdi.Synchronize();
  HRESULT r = dd.SetDestinationKey(dd.Colour(0xFF00FF));
  // Runs only when the key was accepted, so r holds the code of the first step that failed.
  if (r == DD_OK) r = dd.CreateOverlay(format_, kSourceWidth, kSourceHeight, 1, &overlay_);
  if (r != DD_OK) {
    *error = std::string("a ") + FormatName(format_) + " overlay with a back buffer: " + ResultName(r);
    return false;
  }
  return true;
}

std::string VideoScene::Frame(DirectDrawCanvas& dd, int k) {
  const LONG w = dd.size().cx, h = dd.size().cy;
  const RECTL source = {0, 0, kSourceWidth, kSourceHeight};
  // The new picture goes into the back buffer before the flip, so the buffer on show is not the
  // one being written.
  HRESULT written = dd.WriteRaw(dd.BackBuffer(overlay_), source, Pattern(k));
  HRESULT flipped = dd.Flip(overlay_);
  // Stretched by 1.55; moved from frame 5 on; resized from frame 8 on.
  const LONG x0 = w / 8, y0 = h / 5, sw = kSourceWidth * 155 / 100, sh = kSourceHeight * 155 / 100;
  std::string what;
  HRESULT placed;
  if (k < 4) {
    placed = dd.ShowOverlay(overlay_, source, RECTL{x0, y0, x0 + sw, y0 + sh},
                            DirectDrawCanvas::OverlayKey::Destination);
    what = "shown at " + std::to_string(sw) + "x" + std::to_string(sh);
  } else if (k < 7) {
    // Steps are counted from the shown position: k = 4 moves by (40, 16) and k = 6 by (120, 48).
    const LONG x = x0 + 40 * (k - 3), y = y0 + 16 * (k - 3);
    placed = dd.MoveOverlay(overlay_, x, y);
    what = "moved to (" + std::to_string(x) + ", " + std::to_string(y) + ")";
  } else if (k < 10) {
    // The corner stays where the last move left it, at (120, 48) from the start, while the size
    // grows from 248x186 to 284x206 at k = 7 and 356x246 at k = 9.
    const LONG x = x0 + 120, y = y0 + 48, rw = sw + 36 * (k - 6), rh = sh + 20 * (k - 6);
    placed = dd.ShowOverlay(overlay_, source, RECTL{x, y, x + rw, y + rh},
                            DirectDrawCanvas::OverlayKey::Destination);
    what = "resized to " + std::to_string(rw) + "x" + std::to_string(rh);
  } else {
    // Unkeyed over the desktop, but the dark bar of the pattern is its
    // source key: the desktop shows through it.
    placed = dd.ShowOverlay(overlay_, source, RECTL{x0, y0, x0 + sw, y0 + sh},
                            DirectDrawCanvas::OverlayKey::Source, SourceKey());
    what = "source-keyed on its dark bar";
  }
  return "frame " + std::to_string(k + 1) + ": " + FormatName(format_) + " " + what + ", write " +
         ResultName(written) + ", flip " + ResultName(flipped) + ", overlay " + ResultName(placed);
}

}  // namespace z9::frontend
