/*
 * Chooses an expansion ratio and a centring offset for each axis, the horizontal one first, from
 * the panel's codes and the chip variant. The result starts as 1:1 with zero offsets, and each
 * branch overwrites only what it decides.
 */
#include "board/panel.h"

namespace z9::board {
namespace {

struct Ratio {
  uint32_t code;
  uint32_t num, den;
};
constexpr Ratio kHorizontal[] = {{3, 9, 8}, {4, 5, 4}, {6, 3, 2}, {7, 2, 1}};
constexpr Ratio kVertical[] = {{2, 4, 3},  {5, 4, 3},  {4, 5, 4},  {6, 5, 4},  {7, 3, 2},
                               {8, 2, 1},  {9, 9, 4},  {11, 11, 5}, {12, 7, 3}, {14, 5, 2},
                               {15, 4, 1}};

int32_t HalfToward0(int32_t v) { return v / 2; }

}  // namespace

PanelScale ComputePanelScale(ChipVariant variant, const PanelConfig& panel, uint32_t dw,
                             uint32_t dh) {
  PanelScale s;
  const int32_t pw = panel.width, ph = panel.height;
  const int32_t DW = static_cast<int32_t>(dw), DH = static_cast<int32_t>(dh);
  const bool c = variant == ChipVariant::C;
  if (c && panel.mode == 3) return s;

  if (c && (panel.mode != 2 || dw == 1152)) {
    s.xOffset = HalfToward0(pw - DW) & 0xFFF8;
  } else {
    bool found = false;
    for (const Ratio& r : kHorizontal) {
      if (r.code == panel.hExpansion) {
        s.hNum = r.num;
        s.hDen = r.den;
        // With code 4, an 800-wide desktop on a 1280-wide panel expands to 1000; half the
        // remaining 280 is 140, and the mask lowers it to 136.
        s.xOffset = HalfToward0(pw - static_cast<int32_t>(r.num * dw / r.den)) & 0xFFF8;
        found = true;
      }
    }
    // Doubling 640 fills 1280 exactly, so the offset stays 0.
    if (!found && pw == 1280 && dw == 640) {
      s.hNum = 2;
      s.hDen = 1;
    }
  }

  if (c && (panel.mode != 2 || dh == 864)) {
    s.yOffset = HalfToward0(ph - DH);
    return s;
  }
  // Unlike the horizontal offset, this one is not rounded to 8. A code not in the table keeps 1:1
  // at offset 0.
  for (const Ratio& r : kVertical) {
    if (r.code == panel.vExpansion) {
      s.vNum = r.num;
      s.vDen = r.den;
      s.yOffset = HalfToward0(ph - static_cast<int32_t>(r.num * dh / r.den));
    }
  }
  return s;
}

}  // namespace z9::board
