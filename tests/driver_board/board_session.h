// The driver loaded into the engine over an emulated board, for tests that
// check what the monitor shows.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>

#include "engine/brush.h"
#include "engine/ledger.h"
#include "engine/surface.h"
#include "world.h"

namespace z9test {

inline z9::miniport::MiniportConfig ConfigFor(z9::miniport::Chip chip) {
  z9::miniport::MiniportConfig config;
  config.chip = chip;
  return config;
}

// A device colour of a mode: index, 5:6:5 or 8:8:8 from an RGB triple.
inline ULONG DeviceColour(ULONG bpp, ULONG index8, ULONG rgb) {
  ULONG r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
  switch (bpp) {
    case 8: return index8;
    case 16: return (r >> 3) << 11 | (g >> 2) << 5 | (b >> 3);
    default: return rgb;
  }
}

// Fills a rectangle of a surface through the driver's DrvBitBlt with a
// solid PATCOPY brush.
inline BOOL FillSolid(z9::eng::Device& device, SURFOBJ* target, RECTL rect, ULONG colour) {
  z9::eng::BrushObject brush(colour, target);
  auto bitBlt = device.table().Get<INDEX_DrvBitBlt>();
  return bitBlt(target, nullptr, nullptr, nullptr, nullptr, &rect, nullptr, nullptr, brush.get(),
                nullptr, 0xF0F0);
}

// The pixels of an image split by colour: colour -> count.
inline std::map<uint32_t, size_t> Histogram(const z9::Image& image) {
  std::map<uint32_t, size_t> counts;
  for (uint32_t p : image.pixels) ++counts[p];
  return counts;
}

}  // namespace z9test
