// The style of a cosmetic line: which pixels of a figure are dashes.
#pragma once

#include <vector>

#include "ddi/winddi.h"
#include "engine/render/plot.h"

namespace z9::render {

class LineStyle {
 public:
  // pla may be null (solid). The position starts at elStyleState: its high
  // word counts whole style units, its low word the fraction in steps.
  LineStyle(const LINEATTRS* pla, const StyleSteps& steps);
  bool solid() const { return kind_ == Kind::kSolid; }
  // Back to the state at the start of a figure.
  void Restart();
  // Whether the next pixel is drawn; then advances by one pixel of a line
  // whose major axis is y or x.
  bool Next(bool yMajor);
  // The position in the packed form of elStyleState / lStyleState.
  LONG Packed() const;

 private:
  enum class Kind { kSolid, kAlternate, kStyled };
  Kind kind_ = Kind::kSolid;
  StyleSteps steps_;
  std::vector<LONG> bounds_;  // cumulative ends of the entries, in steps
  LONG period_ = 0;
  bool startGap_ = false;
  LONG start_ = 0;
  LONG pos_ = 0;  // in 1/den style units
};

}  // namespace z9::render
