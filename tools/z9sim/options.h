// Shared option parsing for z9sim commands: --chip A|B|C and
// --mode WxHxBPP@HZ.
#pragma once

#include <string>
#include <vector>

#include "miniport/config.h"

namespace z9sim {

struct ModeChoice {
  bool given = false;
  unsigned long width = 0, height = 0, bpp = 0, hz = 0;
};

// Parses a chip name; false when it is not A, B or C.
bool ParseChip(const std::string& text, z9::miniport::Chip* chip);
// Parses WxHxBPP@HZ; false when malformed.
bool ParseMode(const std::string& text, ModeChoice* mode);

}  // namespace z9sim
