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
  // A scene of several pictures: after draw, frame k (0 .. frameCount - 1)
  // is set up on the canvas before its picture is taken; it returns what the
  // frame shows. Null for a scene of one picture.
  int frameCount = 1;
  std::string (*frame)(Canvas& canvas, int k) = nullptr;
};

const std::vector<Scene>& Scenes();
const Scene* FindScene(const std::string& name);

// Random case number index of the run with seed: a fresh background and one
// drawing operation of any kind, clip and brush; returns what it drew. The
// same seed and index always give the same calls.
std::string DrawRandomCase(Canvas& canvas, uint64_t seed, uint32_t index);
// One case of text, lines or a filled path from a seed, drawn over what the
// canvas shows; DrawRandomCase draws some of its cases with it.
std::string DrawTextLinePathCase(Canvas& canvas, uint32_t seed);
// One case of block transfers from a seed, drawn over what the canvas
// shows; DrawRandomCase draws some of its cases with it.
std::string DrawBltCase(Canvas& canvas, uint32_t seed);

}  // namespace z9::frontend
