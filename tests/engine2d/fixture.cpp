/*
 * Runs command words through an engine laid over a plain byte array, and reads or writes pixels in
 * that array directly, so that tests need not ask the engine about its own results. SetScreen
 * records the bitmap the engine was told of, and Get and Set compute addresses from such a record.
 */
#include "fixture.h"

#include <cstring>

namespace z9::board::test {

// mem is declared before engine and so is filled first; engine works on its buffer, so mem must
// not be resized.
EngineFixture::EngineFixture(uint32_t memSize, uint8_t fill)
    : mem(memSize, fill), engine(mem.data(), memSize) {}

uint32_t EngineFixture::Run(std::initializer_list<uint32_t> words) {
  return Run(std::vector<uint32_t>(words));
}

uint32_t EngineFixture::Run(const std::vector<uint32_t>& words) {
  const uint32_t before = engine.Faults();
  engine.Execute(words.data(), words.size());
  return engine.Faults() - before;
}

void EngineFixture::SetScreen(uint32_t pitchPixels, uint32_t bpp, uint32_t base) {
  // As the mode set programs it: the screen descriptor OR 9.
  engine.SetGlobalDescriptor(base, Desc(pitchPixels, bpp) | 9);
  // 15 bpp pixels take 2 bytes, where 15 / 8 would give 1.
  screen = Bitmap{base, pitchPixels, bpp == 15 ? 2u : bpp / 8, false};
}

uint32_t EngineFixture::Get(const Bitmap& b, uint32_t x, uint32_t y) const {
  uint32_t v = 0;
  std::memcpy(&v, mem.data() + b.Offset(x, y), b.bytesPerPixel);
  return v;
}

void EngineFixture::Set(const Bitmap& b, uint32_t x, uint32_t y, uint32_t v) {
  std::memcpy(mem.data() + b.Offset(x, y), &v, b.bytesPerPixel);
}

void EngineFixture::FillBitmap(const Bitmap& b, uint32_t w, uint32_t h,
                               uint32_t (*f)(uint32_t x, uint32_t y)) {
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x) Set(b, x, y, f(x, y));
}

}  // namespace z9::board::test
