// PanelScale: the ratios and offsets by which the chip expands a desktop
// smaller than the flat panel, from the miniport's expansion codes.
#include <iterator>

#include "core/display_state.h"
#include "core/registers.h"
#include "ddraw/overlay_registers.h"
#include "ddraw/overlay_shadow.h"
#include "ddraw/panel.h"

namespace {

// Ratio words hold the numerator in the high half and the denominator in the low half, so this is
// 1/1.
constexpr ULONG kOneToOne = 0x10001;

struct Ratio {
  ULONG code;
  LONG num;
  LONG den;
};

constexpr Ratio kHorizontal[] = {{3, 9, 8}, {4, 5, 4}, {6, 3, 2}, {7, 2, 1}};
constexpr Ratio kVertical[] = {{2, 4, 3},  {5, 4, 3},  {4, 5, 4},  {6, 5, 4},  {7, 3, 2},
                               {8, 2, 1},  {9, 9, 4},  {11, 11, 5}, {12, 7, 3}, {14, 5, 2},
                               {15, 4, 1}};

// The codes have gaps, so the table is searched rather than indexed. A code that isn't listed
// gives nullptr, and the caller then leaves that axis at 1:1.
const Ratio* Find(const Ratio* table, size_t count, ULONG code) {
  for (size_t i = 0; i < count; ++i)
    if (table[i].code == code) return &table[i];
  return nullptr;
}

ULONG RatioWord(const Ratio& r) { return ULONG(r.num) << 16 | ULONG(r.den); }

// Reads a 16-bit size, low byte first, from the miniport's answer. InitDirectDrawHardware
// therefore runs the overlay exchange before it asks for PanelActionCompute.
LONG DisplayWindowSize(const PDEV* pdev, ULONG offset) {
  return LONG(USHORT(pdev->OverlayParameters[offset] | pdev->OverlayParameters[offset + 1] << 8));
}

// Multiplies before dividing so that only the final result is truncated: 0x50004 maps 640 to 640 *
// 5 / 4 = 800. A zero denominator returns the value unscaled.
ULONG Map(ULONG ratio, ULONG v) {
  ULONG den = ratio & 0xFFFF;
  return den ? v * (ratio >> 16) / den : v;
}

// Stores only what differs from 1:1 with no offset, so PanelScaling must reset PanelScale first.
// The two axes are decided independently.
void ComputePanelScale(PDEV* pdev) {
  PanelScaleWords& s = pdev->PanelScale;
  const LONG pw = DisplayWindowSize(pdev, 0x44), ph = DisplayWindowSize(pdev, 0x46);
  const LONG dw = DisplayWindowSize(pdev, 0x48), dh = DisplayWindowSize(pdev, 0x4A);
  const bool variantC = pdev->ChipId == ChipVariantC;
  const ULONG panelMode = pdev->HardwareInfo[HwPanelMode];
  if (variantC && panelMode == 3) return;

  if (variantC && (panelMode != 2 || dw == 1152)) {
    // Half the unused width, rounded down to a multiple of 8: a 1152 desktop on a 1400 panel gives
    // 124, stored as 120.
    s.OffsetX = LONG(ULONG((pw - dw) / 2) & 0xFFF8);
  } else if (const Ratio* r = Find(kHorizontal, std::size(kHorizontal),
                                   pdev->HardwareInfo[HwPanelHorzCode])) {
    s.Horizontal = RatioWord(*r);
    // The margin is taken from the expanded width: code 4 turns 800 into 1000, and on a 1024 panel
    // the margin of 12 becomes 8.
    s.OffsetX = LONG(ULONG((pw - r->num * dw / r->den) / 2) & 0xFFF8);
  } else if (pw == 1280 && dw == 640) {
    // Doubling 640 fills the 1280 panel exactly, so no margin is left.
    s.Horizontal = 0x20001;
    s.OffsetX = 0;
  }

  // ChipVariantC only, as the horizontal rule: its panel modes other than 2,
  // and an 864-line desktop there, are shown 1:1 and centred.
  if (variantC && (panelMode != 2 || dh == 864)) {
    s.OffsetY = (ph - dh) / 2;
    return;
  }
  if (const Ratio* r = Find(kVertical, std::size(kVertical), pdev->HardwareInfo[HwPanelVertCode])) {
    s.Vertical = RatioWord(*r);
    // Unlike OffsetX, this isn't rounded to 8: 600 lines at 5/4 become 750, and a 768-line panel
    // gives 9.
    s.OffsetY = (ph - r->num * dh / r->den) / 2;
  }
}

// Writes the overlay window from OverlayShadow's position and sizes.
void ProgramOverlayWindow(PDEV* pdev, ULONG x, ULONG y) {
  ULONG* shadow = pdev->OverlayShadow;
  shadow[ShadowPosX] = x;
  shadow[ShadowPosY] = y;
  ULONG start = WindowStartWord(LONG(x), LONG(y));
  // The size word holds width - 1 but the full height: 720 x 240 gives 0x2CF00F0.
  ULONG size = WindowSizeWord(LONG(shadow[ShadowScaledWidth]), LONG(shadow[ShadowScaledHeight]));
  ULONG h = OverlayHScaleWord(shadow[ShadowSourceWidth], shadow[ShadowScaledWidth]);
  ULONG v = OverlayVScaleWord(pdev, shadow[ShadowSourceHeight], shadow[ShadowScaledHeight]);
  shadow[ShadowWindowStart] = start;
  shadow[ShadowWindowSize] = size;
  shadow[ShadowHScale] = h;
  shadow[ShadowVScale] = v;
  WriteReg(pdev, RegOverlayAddress0, shadow[ShadowAddress]);
  WriteReg(pdev, RegOverlayWindowStart, start);
  WriteReg(pdev, RegOverlayWindowSize, size);
  WriteReg(pdev, RegOverlayHScale, h);
  WriteReg(pdev, RegOverlayVScale, v);
}

}  // namespace

// Positions get the centring offset after scaling; widths and heights are only scaled.
ULONG PanelMapX(const PDEV* pdev, ULONG x) {
  return Map(pdev->PanelScale.Horizontal, x) + ULONG(pdev->PanelScale.OffsetX);
}
ULONG PanelMapY(const PDEV* pdev, ULONG y) {
  return Map(pdev->PanelScale.Vertical, y) + ULONG(pdev->PanelScale.OffsetY);
}
ULONG PanelMapWidth(const PDEV* pdev, ULONG w) { return Map(pdev->PanelScale.Horizontal, w); }
ULONG PanelMapHeight(const PDEV* pdev, ULONG h) { return Map(pdev->PanelScale.Vertical, h); }

// The step source / shown in 1.15 fixed point, truncated, from exact
// 64-bit integer arithmetic (a floating-point quotient can land a hair
// below a whole step). A zero displayed size (no overlay placed yet) keeps
// the 1:1 step.
ULONG OverlayHScaleWord(ULONG sourceWidth, ULONG scaledWidth) {
  if (sourceWidth == scaledWidth || scaledWidth == 0) return 0x8000;
  // 720 source pixels shown over 900 give 26214 (0x6666). Sixteen bits hold steps below 2.0.
  return ULONG(ULONGLONG(sourceWidth) * 32768 / scaledWidth) & 0xFFFF;
}
ULONG OverlayVScaleWord(const PDEV* pdev, ULONG sourceHeight, ULONG scaledHeight) {
  if (sourceHeight == scaledHeight || scaledHeight == 0) return 0x8000;
  // The 20-bit mask lets the vertical step reach just under 32.0 instead of 2.0.
  ULONG mask = pdev->ChipId == ChipVariantC ? 0xFFFFF : 0xFFFF;
  return ULONG(ULONGLONG(sourceHeight) * 32768 / scaledHeight) & mask;
}

void ScalePanelPosition(PDEV* pdev, LONG x, LONG y) {
  if (!FlatPanelActive(pdev)) return;
  ULONG* shadow = pdev->OverlayShadow;
  shadow[ShadowPosX] = PanelMapX(pdev, ULONG(x));
  shadow[ShadowPosY] = PanelMapY(pdev, ULONG(y));
  // Scales the size asked for, not the previous scaled size, so repeated calls don't compound the
  // ratio.
  shadow[ShadowScaledWidth] = PanelMapWidth(pdev, shadow[ShadowDestWidth]);
  shadow[ShadowScaledHeight] = PanelMapHeight(pdev, shadow[ShadowDestHeight]);
}

void PanelScaling(PDEV* pdev, ULONG action) {
  switch (action) {
    case PanelActionCompute:
      pdev->PanelScale = {kOneToOne, kOneToOne, 0, 0};
      ComputePanelScale(pdev);
      return;
    case PanelActionProgramWindow: {
      if (!(pdev->StateFlags & StateOverlayUnitOn)) return;
      // Starts from the requested position, because ShadowPosX and ShadowPosY may already be
      // mapped. Without a flat panel it is used unchanged.
      ULONG x = pdev->OverlayShadow[ShadowRequestLeft], y = pdev->OverlayShadow[ShadowRequestTop];
      if (FlatPanelActive(pdev)) {
        ScalePanelPosition(pdev, LONG(x), LONG(y));
        x = pdev->OverlayShadow[ShadowPosX];
        y = pdev->OverlayShadow[ShadowPosY];
      }
      ProgramOverlayWindow(pdev, x, y);
      return;
    }
    default:
      return;
  }
}
