// Scenes drawn through the front end, and seeded random operations. Every
// scene and case draws only from its inputs, so the same calls reach a
// driver canvas and a reference canvas.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/frontend/canvas.h"

namespace z9::frontend {

struct Scene {
  const char* name;
  const char* summary;
  // False with a reason when the scene cannot be drawn (a font missing).
  bool (*draw)(Canvas& canvas, std::string* error);
};

const std::vector<Scene>& Scenes();
const Scene* FindScene(const std::string& name);

// Random case number index of the run with seed: a fresh background and one
// drawing operation of any kind, clip and brush; returns what it drew. The
// same seed and index always give the same calls.
std::string DrawRandomCase(Canvas& canvas, uint32_t seed, uint32_t index);

}  // namespace z9::frontend
