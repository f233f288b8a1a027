// An RGB picture in memory and its PNG form, for the board, the front end,
// tools and tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace z9 {

struct Image {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;  // 0x00RRGGBB, row by row, top row first

  Image() = default;
  Image(int w, int h, uint32_t fill = 0) : width(w), height(h), pixels(size_t(w) * h, fill) {}
  uint32_t& at(int x, int y) { return pixels[size_t(y) * width + x]; }
  uint32_t at(int x, int y) const { return pixels[size_t(y) * width + x]; }
};

// Writes the image as an 8-bit RGB PNG; false (with *error set) on failure.
bool WritePng(const Image& image, const std::string& path, std::string* error = nullptr);
// Reads an 8-bit RGB or RGBA PNG (alpha dropped); false on failure.
bool ReadPng(const std::string& path, Image* image, std::string* error = nullptr);

}  // namespace z9
