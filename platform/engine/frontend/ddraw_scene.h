// The DirectDraw scene: a double-buffered animation of moving filled
// rectangles, a textured panel, a scrolling band and a keyed sprite over a
// striped background, drawn into the back buffer and flipped every frame.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/frontend/ddraw_canvas.h"

namespace z9::frontend {

class DirectDrawScene {
 public:
  static constexpr int kFrames = 12;
  // Creates the surfaces; false with a reason.
  bool Setup(DirectDrawCanvas& dd, std::string* error);
  // Draws frame k into the back buffer, flips it to the front and locks the
  // old front buffer; returns what was done and the results.
  std::string Frame(DirectDrawCanvas& dd, int k);

 private:
  DirectDrawCanvas::SurfaceId front_ = -1, texture_ = -1, sprite_ = -1;
};

}  // namespace z9::frontend

namespace z9::frontend {

// The video scene: a desktop drawn with GDI with a magenta rectangle, and a
// moving test pattern (colour bars with a marker) on the overlay, keyed onto
// the magenta, stretched up by 1.55, then moved and resized, at last
// unkeyed with its dark bar as source key; the pattern is drawn into the
// overlay's back buffer and flipped every frame.
class VideoScene {
 public:
  static constexpr int kFrames = 12;
  explicit VideoScene(OverlayFormat format) : format_(format) {}
  bool Setup(DirectDrawCanvas& dd, std::string* error);
  std::string Frame(DirectDrawCanvas& dd, int k);

 private:
  std::vector<uint8_t> Pattern(int k) const;
  ULONG SourceKey() const;
  OverlayFormat format_;
  DirectDrawCanvas::SurfaceId overlay_ = -1;
};

}  // namespace z9::frontend
