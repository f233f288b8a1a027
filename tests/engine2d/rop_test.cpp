// Every ROP3 value against the bit formula, through the three ways the engine
// combines P, S and D: solid colour, host source with a pattern, and a copy
// from video memory.
#include <gtest/gtest.h>

#include <vector>

#include "fixture.h"

namespace z9::board::test {
namespace {

// Bit i of the result is bit (4P + 2S + D) of the ROP, computed bit by bit.
uint32_t Expected(uint32_t rop, uint32_t p, uint32_t s, uint32_t d) {
  uint32_t r = 0;
  for (int i = 0; i < 32; ++i) {
    const uint32_t idx = 4 * ((p >> i) & 1) + 2 * ((s >> i) & 1) + ((d >> i) & 1);
    r |= ((rop >> idx) & 1) << i;
  }
  return r;
}

// P, S and D words that between them hold every combination of bits.
constexpr uint32_t kP = 0xF0F0F0F0, kS = 0xCCCCCCCC;
const uint32_t kD[] = {0xAAAAAAAA, 0x12345678, 0xFFFFFFFF, 0x00000000, 0x5A5AA5A5};
constexpr uint32_t kCount = sizeof(kD) / sizeof(kD[0]);

TEST(Rop, HostSourceWithPatternMatchesTheFormulaForAll256) {
  for (uint32_t rop = 0; rop < 256; ++rop) {
    EngineFixture f(16 * 1024);
    f.SetScreen(16, 32);
    for (uint32_t i = 0; i < kCount; ++i) f.Set(f.screen, i, 0, kD[i]);
    // An all-ones mono pattern makes P the foreground colour word.
    std::vector<uint32_t> words = {0x4B008043 | rop << 16, kP, 0, Pt(0, 0), Pt(kCount, 1),
                                   0xFFFFFFFF, 0xFFFFFFFF};
    for (uint32_t i = 0; i < kCount; ++i) words.push_back(kS ^ (i * 0x01010101));
    ASSERT_EQ(0u, f.Run(words));
    for (uint32_t i = 0; i < kCount; ++i)
      ASSERT_EQ(Expected(rop, kP, kS ^ (i * 0x01010101), kD[i]), f.Get(f.screen, i, 0))
          << "rop " << rop << " pixel " << i;
  }
}

TEST(Rop, SolidColourIsBothPatternAndSourceForAll256) {
  const uint32_t colours[] = {0xF0CC33AA, 0x00FF00FF};
  for (uint32_t rop = 0; rop < 256; ++rop)
    for (uint32_t colour : colours) {
      EngineFixture f(16 * 1024);
      f.SetScreen(16, 32);
      for (uint32_t i = 0; i < kCount; ++i) f.Set(f.screen, i, 0, kD[i]);
      ASSERT_EQ(0u, f.Run({0x4B008000 | rop << 16, colour, Pt(0, 0), Pt(kCount, 1)}));
      for (uint32_t i = 0; i < kCount; ++i)
        ASSERT_EQ(Expected(rop, colour, colour, kD[i]), f.Get(f.screen, i, 0))
            << "rop " << rop << " pixel " << i;
    }
}

TEST(Rop, CopyFromVideoMemoryMatchesTheFormulaForAll256AtEveryDepth) {
  const uint32_t depths[] = {8, 16, 32};
  for (uint32_t bpp : depths)
    for (uint32_t rop = 0; rop < 256; ++rop) {
      EngineFixture f(16 * 1024);
      f.SetScreen(32, bpp);
      const uint32_t mask = bpp == 32 ? ~0u : (1u << bpp) - 1;
      // Row 1 holds the sources, row 0 the destinations; 7 pixels so that
      // the narrow depths end inside a word.
      for (uint32_t i = 0; i < 7; ++i) {
        f.Set(f.screen, i, 0, kD[i % kCount] & mask);
        f.Set(f.screen, i, 1, (kS ^ (i * 0x01010101)) & mask);
      }
      ASSERT_EQ(0u, f.Run({0x4B008020 | rop << 16, kP, Pt(0, 1), Pt(0, 0), Pt(7, 1)}));
      for (uint32_t i = 0; i < 7; ++i)
        ASSERT_EQ(Expected(rop, kP, kS ^ (i * 0x01010101), kD[i % kCount]) & mask,
                  f.Get(f.screen, i, 0))
            << "bpp " << bpp << " rop " << rop << " pixel " << i;
      // The pixel after the rectangle is untouched.
      ASSERT_EQ(0u, f.Get(f.screen, 7, 0));
    }
}

}  // namespace
}  // namespace z9::board::test
