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

// z9sim run ddraw: writes FILE-1.png... (out is FILE.png) and prints the
// results of every frame; with reference the model draws the frames.
int RunDirectDraw(const char* command, z9::miniport::Chip chip, const ModeChoice& mode,
                  bool reference, const std::string& out);
// z9sim verify ddraw: every frame's picture against the model's.
int VerifyDirectDraw(const char* command, z9::miniport::Chip chip, const ModeChoice& mode,
                     const std::string& outDir);

}  // namespace z9sim
