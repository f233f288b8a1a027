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

TEST(Engine2DRop, HostSourceWithPatternMatchesTheFormulaForAll256) {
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

TEST(Engine2DRop, SolidColourIsBothPatternAndSourceForAll256) {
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

TEST(Engine2DRop, CopyFromVideoMemoryMatchesTheFormulaForAll256AtEveryDepth) {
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

namespace z9::board::test {
namespace {

// Pattern and source both varying: every pixel against the formula, with a
// monochrome pattern (opaque and transparent), a colour pattern, a host
// colour source, a colour key, and a host monochrome source.
uint32_t Dest(uint32_t x, uint32_t y) { return 0x9E3779B9u * (x + 1) ^ 0x85EBCA6Bu * (y + 3); }
uint32_t Src(uint32_t x, uint32_t y) { return 0xC2B2AE35u * (x + 7) ^ 0x27D4EB2Fu * (y + 1); }
uint32_t ColourPat(uint32_t x, uint32_t y) { return 0x01000193u * (x * 8 + y + 1); }
constexpr uint8_t kMono[8] = {0x81, 0x42, 0x24, 0x18, 0xF0, 0x0F, 0xAA, 0x55};
bool MonoBit(uint32_t x, uint32_t y) { return (kMono[y & 7] >> (7 - (x & 7))) & 1; }
uint32_t MonoWord(int half) {
  uint32_t w = 0;
  for (int i = 0; i < 4; ++i) w |= uint32_t{kMono[half * 4 + i]} << (8 * i);
  return w;
}

enum class PatKind { Mono, MonoTransparent, Colour };
enum class SrcKind { HostColour, HostColourKeyed, HostMono };

TEST(Engine2DRop, PatternAndSourceVaryingTogetherFollowTheFormula) {
  const uint8_t rops[] = {0xB8, 0xE2, 0x5A, 0xCA, 0x96, 0x1B, 0xF0, 0xCC, 0x66, 0x00};
  const PatKind pats[] = {PatKind::Mono, PatKind::MonoTransparent, PatKind::Colour};
  const SrcKind srcs[] = {SrcKind::HostColour, SrcKind::HostColourKeyed, SrcKind::HostMono};
  const uint32_t fg = 0x00FF8800, bg = 0x000077FF, key = Src(3, 2);
  const uint32_t x0 = 5, y0 = 3, w = 13, h = 9;
  for (uint8_t rop : rops)
    for (PatKind pk : pats)
      for (SrcKind sk : srcs) {
        if (pk == PatKind::Colour && sk == SrcKind::HostMono) continue;  // no such header
        SCOPED_TRACE(testing::Message() << "rop " << int(rop) << " pat " << int(pk) << " src "
                                        << int(sk));
        EngineFixture f(64 * 1024);
        f.SetScreen(32, 32);
        f.FillBitmap(f.screen, 32, 16, Dest);
        if (pk == PatKind::Colour) {
          std::vector<uint32_t> up = {0x4BCC1440, 0x8000, Desc(8, 32), Pt(0, 0), Pt(8, 8)};
          for (uint32_t y = 0; y < 8; ++y)
            for (uint32_t x = 0; x < 8; ++x) up.push_back(ColourPat(x, y));
          ASSERT_EQ(0u, f.Run(up));
        }
        uint32_t header = 0x4B000000u | uint32_t{rop} << 16;
        std::vector<uint32_t> colours;
        switch (pk) {
          case PatKind::Mono: header |= 0x8003; colours = {fg, bg}; break;
          case PatKind::MonoTransparent: header |= 0x8013; colours = {fg}; break;
          case PatKind::Colour: header |= 0x0008; break;
        }
        switch (sk) {
          case SrcKind::HostColour: header |= 0x040; break;
          case SrcKind::HostColourKeyed:
            header |= 0x8240;
            if (pk == PatKind::Colour) colours = {key};
            break;
          case SrcKind::HostMono:
            // The same two colour words expand the bits.
            header |= 0x060;
            colours = {fg, bg};
            break;
        }
        // A keyed source with a mono pattern: the first colour word is both
        // the key and the pattern foreground.
        const uint32_t patFg = colours.empty() ? 0 : colours[0];
        const uint32_t srcKey = sk == SrcKind::HostColourKeyed ? colours[0] : 0;
        std::vector<uint32_t> words = {header};
        words.insert(words.end(), colours.begin(), colours.end());
        words.push_back(Pt(x0, y0));
        words.push_back(Pt(w, h));
        if (pk != PatKind::Colour) {
          words.push_back(MonoWord(0));
          words.push_back(MonoWord(1));
        }
        auto srcPixel = [&](uint32_t i, uint32_t j) {
          if (sk == SrcKind::HostMono) return ((Src(i, j) >> 7) & 1) ? patFg : (colours.size() > 1 ? colours[1] : 0);
          if (sk == SrcKind::HostColourKeyed && (i + j) % 3 == 0) return srcKey;
          return Src(i, j);
        };
        for (uint32_t j = 0; j < h; ++j) {
          if (sk == SrcKind::HostMono) {
            uint32_t bits = 0;
            for (uint32_t i = 0; i < w; ++i)
              if ((Src(i, j) >> 7) & 1) bits |= 1u << ((i / 8) * 8 + 7 - i % 8);
            words.push_back(bits);
          } else {
            for (uint32_t i = 0; i < w; ++i) words.push_back(srcPixel(i, j));
          }
        }
        ASSERT_EQ(0u, f.Run(words));
        for (uint32_t y = 0; y < 16; ++y)
          for (uint32_t x = 0; x < 32; ++x) {
            uint32_t want = Dest(x, y);
            const bool inside = x >= x0 && x < x0 + w && y >= y0 && y < y0 + h;
            if (inside) {
              const uint32_t s = srcPixel(x - x0, y - y0);
              uint32_t p = 0;
              bool keep = false;
              switch (pk) {
                case PatKind::Mono: p = MonoBit(x, y) ? fg : bg; break;
                case PatKind::MonoTransparent:
                  p = fg;
                  keep = !MonoBit(x, y);
                  break;
                case PatKind::Colour: p = ColourPat(x & 7, y & 7); break;
              }
              if (sk == SrcKind::HostColourKeyed && s == srcKey) keep = true;
              if (!keep) want = Expected(rop, p, s, Dest(x, y));
            }
            ASSERT_EQ(want, f.Get(f.screen, x, y)) << x << "," << y;
          }
      }
}

}  // namespace
}  // namespace z9::board::test
