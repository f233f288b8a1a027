/*
 * Turns option text into typed values, leaving the caller's target unchanged when the text is
 * refused.
 */
#include "options.h"

#include <cstdio>

namespace z9sim {

bool ParseChip(const std::string& text, z9::miniport::Chip* chip) {
  if (text == "A" || text == "a") *chip = z9::miniport::Chip::A;
  else if (text == "B" || text == "b") *chip = z9::miniport::Chip::B;
  else if (text == "C" || text == "c") *chip = z9::miniport::Chip::C;
  else return false;
  return true;
}

bool ParseMode(const std::string& text, ModeChoice* mode) {
  unsigned w, h, b, f;
  char tail;
  // The fifth conversion catches trailing text: "800x600x32@60Hz" converts 5 items, not 4, and is
  // refused.
  if (std::sscanf(text.c_str(), "%ux%ux%u@%u%c", &w, &h, &b, &f, &tail) != 4) return false;
  mode->given = true;
  mode->width = w, mode->height = h, mode->bpp = b, mode->hz = f;
  return true;
}

}  // namespace z9sim
