// What a flat panel shows of a desktop picture: the panel controller's
// expansion by fixed ratios and centring, as a software model for checks.
#pragma once

#include "board/panel.h"
#include "image/image.h"

namespace z9sim {

// Panel pixel (px, py) shows desktop pixel ((px - xoff + 1) * d - 1) / n in
// each direction; pixels outside the expanded desktop are black.
z9::Image ExpandForPanel(const z9::Image& desktop, const z9::board::PanelScale& scale, int panelWidth,
                         int panelHeight);

}  // namespace z9sim
