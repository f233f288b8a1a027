// The single-rectangle fast path against the general path: random fills and
// copies (every depth, both layouts, clip words, walk directions, overlaps,
// commands reaching past video memory or the bitmap) executed by two engines
// over the same memory, one with the fast path and one without, must leave
// the same bytes, faults, command counts, cycles and trace.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "engine2d/rop.h"
#include "fixture.h"

namespace z9::board::test {
namespace {

constexpr uint32_t kMem = 192 * 1024;

struct Outcome {
  std::vector<uint8_t> mem;
  std::vector<std::pair<Fault, uint64_t>> trace;
  uint64_t cycles = 0, commands = 0;
  uint32_t faults = 0;
};

class CommandGenerator {
 public:
  explicit CommandGenerator(uint32_t seed) : rng_(seed) {}

  uint32_t Below(uint32_t n) { return std::uniform_int_distribution<uint32_t>(0, n - 1)(rng_); }

  // A screen descriptor: pitch in pixels, depth and layout.
  uint32_t Screen(uint32_t* pitchPixels) {
    const uint32_t bpp = (const uint32_t[]){8, 16, 32}[Below(3)];
    const bool tiled = Below(3) == 0;
    // Tiled pitches are whole 128-byte tiles; screen pitches multiples of 16.
    *pitchPixels = tiled ? 128 * 8 / bpp * (1 + Below(3)) : 16 * (4 + Below(12));
    return *pitchPixels | bpp << 16 | (tiled ? 0x12u : 0x10u) << 24;
  }

  std::vector<uint32_t> Batch(uint32_t pitchPixels) {
    std::vector<uint32_t> w;
    const uint32_t n = 1 + Below(4);
    for (uint32_t i = 0; i < n; ++i) {
      Command(pitchPixels, &w);
      // Batches are padded with no-ops.
      while (Below(3) == 0) w.push_back(GE_NOP);
    }
    return w;
  }

 private:
  uint32_t Coord(uint32_t limit) {
    switch (Below(8)) {
      case 0: return Below(4);
      case 1: return limit + Below(40) - 20;  // about the edge
      case 2: return 0xFFFF - Below(8);       // far away
      default: return Below(limit);
    }
  }
  // A base and descriptor word: mostly a bitmap of the screen's kind, now
  // and then another depth or an unknown one.
  void Descriptor(std::vector<uint32_t>* w) {
    uint32_t pitch = 0;
    uint32_t d = Screen(&pitch);
    if (Below(12) == 0) d = (d & ~0x00FF0000u) | 24u << 16;
    w->push_back(Below(6) * 4096);
    w->push_back(d);
  }
  uint32_t Span() { return Below(8) == 0 ? Below(300) : 1 + Below(40); }

  void Command(uint32_t pitchPixels, std::vector<uint32_t>* w) {
    static const uint8_t kRops[] = {0xCC, 0xF0, 0x5A, 0x66, 0x88, 0x00, 0xFF, 0x55, 0x33, 0xEE};
    const uint8_t rop = Below(4) == 0 ? static_cast<uint8_t>(Below(256)) : kRops[Below(10)];
    const bool copy = Below(2) == 0;
    uint32_t h = (0x48u + Below(4)) << 24 | uint32_t{rop} << 16;
    const uint32_t clip = (const uint32_t[]){0, 0, 2, 3}[Below(4)];
    h |= clip << 13;
    const bool colour = !copy || Below(4) == 0;
    if (colour && Below(10) != 0) h |= GE_COLOR_WORDS;
    if (copy) {
      const uint32_t sources[] = {GE_SRC_GLOBAL, GE_SRC_GLOBAL, GE_SRC_PRIMARY, GE_SRC_SECONDARY_NEW};
      h |= sources[Below(4)];
    }
    const uint32_t dsts[] = {GE_DST_GLOBAL, GE_DST_GLOBAL, GE_DST_SECONDARY, GE_DST_PRIMARY_NEW,
                             GE_DST_SECONDARY_NEW};
    h |= dsts[Below(5)];
    w->push_back(h);
    // Descriptors loaded by the command: the source's, then the destination's.
    if ((h & GE_SRC_MASK) == GE_SRC_SECONDARY_NEW) Descriptor(w);
    if ((h & GE_DST_MASK) == GE_DST_PRIMARY_NEW || (h & GE_DST_MASK) == GE_DST_SECONDARY_NEW)
      Descriptor(w);
    if (clip == 2) w->push_back(Pt(Below(pitchPixels), Below(pitchPixels)));
    if (clip == 3) {
      w->push_back(Pt(Below(pitchPixels), Below(200)));
      w->push_back(Pt(Below(pitchPixels + 20), Below(300)));
    }
    if (h & GE_COLOR_WORDS) w->push_back(static_cast<uint32_t>(rng_()));
    const uint32_t rows = 200;
    const uint32_t sw = Span(), sh = Span();
    const uint32_t dx = Coord(pitchPixels), dy = Coord(rows);
    if (copy) {
      if (Below(3) == 0) {
        // Near the destination: overlapping, just touching or one row or
        // column apart, where the walk direction decides the result.
        auto near = [&](uint32_t at, uint32_t span) {
          const int32_t off = Below(2) ? static_cast<int32_t>(Below(7)) - 3
                                       : (Below(2) ? 1 : -1) * static_cast<int32_t>(span + Below(3) - 1);
          return static_cast<uint32_t>(static_cast<int32_t>(at) + off) & 0xFFFF;
        };
        w->push_back(Pt(near(dx, sw), near(dy, sh)));
      } else if (Below(4) == 0) {
        // A source running past the right edge of its lines into the next
        // ones, where a destination at the left edge lies.
        w->push_back(Pt(pitchPixels - Below(sw), (dy + 0xFFFF - Below(2)) & 0xFFFF));
      } else {
        w->push_back(Pt(Coord(pitchPixels), Coord(rows)));
      }
    }
    w->push_back(Pt(dx, dy));
    w->push_back(Pt(sw, sh));
    // Now and then a second rectangle group in the same command.
    if (Below(12) == 0) {
      if (copy) w->push_back(Pt(Coord(pitchPixels), Coord(rows)));
      w->push_back(Pt(Coord(pitchPixels), Coord(rows)));
      w->push_back(Pt(Span(), Span()));
    }
  }

  std::mt19937 rng_;
};

Outcome RunStreams(FastPaths mode, uint32_t seed) {
  Outcome out;
  out.mem.resize(kMem);
  std::mt19937 fill(seed);
  for (uint8_t& b : out.mem) b = static_cast<uint8_t>(fill());
  Engine2D engine(out.mem.data(), kMem);
  engine.SetFastPaths(mode);
  engine.SetTraceSink([&](const CommandTrace& t) { out.trace.emplace_back(t.fault, t.cycles); });
  CommandGenerator gen(seed);
  for (int screen = 0; screen < 20; ++screen) {
    uint32_t pitch = 0;
    engine.SetGlobalDescriptor(gen.Below(4) * 4096, gen.Screen(&pitch) | 9);
    for (int batch = 0; batch < 20; ++batch) {
      // The secondary and primary descriptors a command may name: loaded by
      // a one-pixel fill through them.
      if (batch % 5 == 0) {
        uint32_t p2 = 0;
        const uint32_t d = gen.Screen(&p2);
        const uint32_t load[] = {0x4BCC9400, gen.Below(4) * 4096, d, 0, Pt(0, 0), Pt(1, 1),
                                 0x4BCC8C00, gen.Below(4) * 4096, d, 0, Pt(0, 0), Pt(1, 1)};
        out.cycles += engine.Execute(load, 12);
      }
      const std::vector<uint32_t> words = gen.Batch(pitch);
      out.cycles += engine.Execute(words.data(), words.size());
    }
  }
  out.commands = engine.Commands();
  out.faults = engine.Faults();
  return out;
}

TEST(Engine2DFastPath, RandomFillsAndCopiesMatchTheGeneralPath) {
  for (uint32_t seed = 1; seed <= 40; ++seed) {
    SCOPED_TRACE(seed);
    const Outcome fast = RunStreams(FastPaths::On, seed);
    const Outcome general = RunStreams(FastPaths::Off, seed);
    ASSERT_EQ(general.commands, fast.commands);
    ASSERT_EQ(general.faults, fast.faults);
    ASSERT_EQ(general.cycles, fast.cycles);
    ASSERT_EQ(general.trace, fast.trace);
    for (uint32_t i = 0; i < kMem; ++i) ASSERT_EQ(general.mem[i], fast.mem[i]) << "byte " << i;
  }
}

TEST(Engine2DRop, MaskFormMatchesTheMintermEvaluationForAll256) {
  const uint32_t words[] = {0, ~0u, 0xF0F0F0F0, 0xCCCCCCCC, 0x12345678, 0xA5A5A5A5};
  for (uint32_t rop = 0; rop < 256; ++rop)
    for (uint32_t p : words)
      for (uint32_t s : words) {
        const RopMasks m = MasksFor(static_cast<uint8_t>(rop), p, s);
        const uint32_t b = RopEvaluate(static_cast<uint8_t>(rop), p, s, 0);
        ASSERT_EQ(b, m.b) << rop;
        ASSERT_EQ(RopEvaluate(static_cast<uint8_t>(rop), p, s, ~0u) ^ b, m.a) << rop;
      }
}

}  // namespace
}  // namespace z9::board::test

namespace z9::board::test {
namespace {

// Pattern set-up is kept between commands while the pattern words, colours,
// ROP and source repeat: a stream of monochrome pattern commands (with and
// without a monochrome host source, transparency, repeated and changing
// words, every phase and width) on one engine must leave the same bytes as
// each command on an engine of its own, which keeps nothing.
TEST(Engine2DPatternCache, KeptPatternSetUpMatchesAFreshEngineForEveryCommand) {
  constexpr uint32_t kSize = 96 * 1024, kPitch = 128;
  std::mt19937 rng(20270103);
  auto below = [&](uint32_t n) { return std::uniform_int_distribution<uint32_t>(0, n - 1)(rng); };
  const uint32_t colours[] = {0x00FF00FF, 0x12345678, 0x00000000, 0xFFFFFFFF};
  // Pairs that share one word, so that each word of the key matters.
  const uint32_t patterns[][2] = {{0x55AA55AA, 0x0F0FF0F0}, {0x55AA55AA, 0xFFFFFFFF},
                                  {0x01020408, 0x0F0FF0F0}, {0, 0}};
  const uint8_t rops[] = {0xF0, 0x5A, 0xA0, 0xB8, 0xE2, 0x0F};
  for (uint32_t bpp : {8u, 16u, 32u}) {
    SCOPED_TRACE(bpp);
    std::vector<uint8_t> kept(kSize), fresh(kSize);
    for (uint8_t& b : kept) b = static_cast<uint8_t>(rng());
    fresh = kept;
    Engine2D engine(kept.data(), kSize);
    const uint32_t desc = kPitch | bpp << 16 | 9;
    engine.SetGlobalDescriptor(0, desc);
    for (int i = 0; i < 600; ++i) {
      SCOPED_TRACE(i);
      const bool monoSource = below(4) == 0;
      const bool patTransparent = below(4) == 0, srcTransparent = monoSource && below(3) == 0;
      uint32_t h = 0x4B008003u | uint32_t{rops[below(6)]} << 16;
      if (patTransparent) h |= GE_PAT_TRANSPARENCY;
      if (monoSource) h |= GE_SRC_HOST_MONO;
      if (srcTransparent) h |= GE_SRC_TRANSPARENCY;
      const uint32_t w = below(4) == 0 ? 1 + below(120) : 1 + below(12);
      const uint32_t rows = 1 + below(12);
      std::vector<uint32_t> words{h, colours[below(4)]};
      if ((monoSource && !srcTransparent) || !patTransparent) words.push_back(colours[below(4)]);
      const auto& pat = patterns[below(4)];
      words.insert(words.end(), {Pt(below(kPitch - w + 1), below(64)), Pt(w, rows), pat[0], pat[1]});
      if (monoSource)
        for (uint32_t k = 0; k < (w + 31) / 32 * rows; ++k) words.push_back(static_cast<uint32_t>(rng()));
      engine.Execute(words.data(), words.size());
      Engine2D alone(fresh.data(), kSize);
      alone.SetGlobalDescriptor(0, desc);
      alone.Execute(words.data(), words.size());
      ASSERT_EQ(0u, engine.Faults());
      ASSERT_EQ(0u, alone.Faults());
      ASSERT_TRUE(kept == fresh);
    }
  }
}

}  // namespace
}  // namespace z9::board::test
