// The picture check: two pictures compared pixel by pixel, and PNGs of the
// expected and actual pictures and of their difference.
#pragma once

#include <cstdint>
#include <string>

#include "image/image.h"

namespace z9::frontend {

struct Comparison {
  uint64_t mismatched = 0;  // pixels that differ (all of them when the sizes differ)
  bool sizesDiffer = false;
  // The first differing pixel in row order.
  int x = -1, y = -1;
  uint32_t expected = 0, actual = 0;
};

// What a monitor fed through a palette DAC of dacBits per gun (6 or 8)
// shows for the picture: each channel keeps its top dacBits bits, shown
// as value << (8 - dacBits).
void CutToDacWidth(z9::Image* picture, int dacBits);

Comparison ComparePictures(const z9::Image& expected, const z9::Image& actual);

// Equal pixels as a dim copy of the expected picture, differing ones in
// magenta.
z9::Image DifferencePicture(const z9::Image& expected, const z9::Image& actual);

// Writes PREFIX-expected.png, PREFIX-actual.png and PREFIX-diff.png.
bool WriteComparisonPngs(const std::string& prefix, const z9::Image& expected,
                         const z9::Image& actual, std::string* error);

}  // namespace z9::frontend
