// The DirectDraw scene of z9sim run and z9sim verify: a flipped animation
// through the engine's DirectDraw runtime and the driver, one picture per
// frame, checked against the software model of the same calls.
#pragma once

#include <string>

#include "options.h"

namespace z9sim {

constexpr const char* kDirectDrawScene = "ddraw";
constexpr const char* kDirectDrawSummary =
    "a double-buffered DirectDraw animation, flipped every frame; one picture per frame";

// The video scenes: "video" (YUY2), "video-uyvy", "video-rgb16", and
// "video-panel" (YUY2 on a 640 x 480 desktop, at the mode's depth and
// rate, on a 1280 x 1024 flat panel that doubles it).
constexpr const char* kVideoSummary =
    "a YUY2, UYVY or 5:6:5 test pattern on the overlay, keyed onto a magenta rectangle, "
    "stretched, moved, resized and source-keyed (video, video-uyvy, video-rgb16, video-panel)";
bool IsVideoScene(const std::string& name);
inline bool IsDirectDrawScene(const std::string& name) {
  return name == kDirectDrawScene || IsVideoScene(name);
}

// z9sim run SCENE for these scenes: writes FILE-1.png... (out is FILE.png)
// and prints the results of every frame; with reference the software
// model draws the frames.
int RunDirectDrawScene(const char* command, const std::string& scene, z9::miniport::Chip chip,
                       const ModeChoice& mode, bool reference, const std::string& out);
// z9sim verify SCENE: every frame's picture against the model's.
int VerifyDirectDrawScene(const char* command, const std::string& scene, z9::miniport::Chip chip,
                          const ModeChoice& mode, const std::string& outDir);

}  // namespace z9sim
