/*
 * Works backwards from the panel, asking for each panel pixel which single desktop pixel it shows,
 * without blending. Pixels that show none keep the 0 the picture starts with.
 */
#include "panel_picture.h"

namespace z9sim {
namespace {

// The desktop coordinate a panel coordinate shows, or -1 outside it.
int DesktopAt(int panel, int offset, uint32_t num, uint32_t den, int desktopSize) {
  const int64_t p = int64_t(panel) - offset;
  // This must precede the division, which truncates toward zero: p = -1 would give -1 / 2 = 0, a
  // valid pixel.
  if (p < 0) return -1;
  // With num 2 and den 1, p = 0 and 1 give 0, and p = 2 and 3 give 1.
  const int64_t d = ((p + 1) * den - 1) / num;
  return d < desktopSize ? int(d) : -1;
}

}  // namespace

z9::Image ExpandForPanel(const z9::Image& desktop, const z9::board::PanelScale& s, int panelWidth,
                         int panelHeight) {
  z9::Image out(panelWidth, panelHeight, 0);
  for (int py = 0; py < panelHeight; ++py) {
    const int dy = DesktopAt(py, s.yOffset, s.vNum, s.vDen, desktop.height);
    if (dy < 0) continue;
    for (int px = 0; px < panelWidth; ++px) {
      const int dx = DesktopAt(px, s.xOffset, s.hNum, s.hDen, desktop.width);
      if (dx >= 0) out.at(px, py) = desktop.at(dx, dy);
    }
  }
  return out;
}

}  // namespace z9sim
