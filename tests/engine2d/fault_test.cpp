// Malformed commands and commands reaching outside video memory: nothing is
// written and each counts one fault.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <vector>

#include "fixture.h"

namespace z9::board::test {
namespace {

TEST(Engine2DFault, FillPastTheEndOfMemoryWritesNothing) {
  // 64 KB: 256 rows of 64 pixels at 32 bpp.
  EngineFixture f(64 * 1024, 0x5C);
  f.SetScreen(64, 32);
  const std::vector<uint8_t> before = f.mem;
  // Rows 250 to 259 are asked for and memory ends after row 255; the six rows that would fit stay
  // unwritten too.
  EXPECT_EQ(1u, f.Run({0x4BCC8000, 0x00FFFFFF, Pt(0, 250), Pt(8, 10)}));
  EXPECT_EQ(before, f.mem);
  EXPECT_EQ(Fault::OutsideMemory, f.engine.LastFault());
  // The last row is still reachable.
  EXPECT_EQ(0u, f.Run({0x4BCC8000, 0x00FFFFFF, Pt(56, 255), Pt(8, 1)}));
  EXPECT_EQ(0x00FFFFFFu, f.Get(f.screen, 63, 255));
}

TEST(Engine2DFault, TruncatedCommandsCountOnceAndDrawNothing) {
  // The length needed follows from the words before the cut: 4 x 2 pixels at 32 bpp take 8 data
  // words, and an 8 x 8 glyph takes 8 bytes, or 2 words.
  const std::vector<std::vector<uint32_t>> cases = {
      {0x4BCC8000, 0x00FFFFFF, Pt(0, 0)},                // size word missing
      {0x4BCC0040, Pt(0, 0), Pt(4, 2), 1, 2, 3, 4, 5},   // 3 of 8 data words missing
      {0x58F08000, 0x00FFFFFF, 0, 0x0000FFF6},           // line word missing
      {0x63CC8260, 0x00FFFFFF, Pt(1, 1), 0x08080000},    // glyph bits missing
      {0x4BCC8C00, 0x10000},                             // descriptor cut short
  };
  for (const auto& words : cases) {
    EngineFixture f(64 * 1024, 0);
    f.SetScreen(64, 32);
    const std::vector<uint8_t> before = f.mem;
    EXPECT_EQ(1u, f.Run(words)) << std::hex << words[0];
    EXPECT_EQ(Fault::Truncated, f.engine.LastFault());
    EXPECT_EQ(before, f.mem);
  }
}

TEST(Engine2DFault, UnknownOperationAbandonsTheRestOfTheBatch) {
  EngineFixture f(64 * 1024, 0);
  f.SetScreen(64, 32);
  // An unknown word gives no length, so the start of the next command cannot be found; the valid
  // fill behind it is dropped and adds no second fault.
  EXPECT_EQ(1u, f.Run({0x12345678, 0x4BCC8000, 7, Pt(0, 0), Pt(1, 1)}));
  EXPECT_EQ(Fault::UnknownOperation, f.engine.LastFault());
  EXPECT_EQ(0u, f.Get(f.screen, 0, 0));
  // The next batch runs normally.
  EXPECT_EQ(0u, f.Run({0x4BCC8000, 7, Pt(0, 0), Pt(1, 1), 0xC0000000, 0xC0000000}));
  EXPECT_EQ(7u, f.Get(f.screen, 0, 0));
}

TEST(Engine2DFault, BadDescriptorsAndSourcesAreRefused) {
  struct Case {
    const char* name;
    std::vector<uint32_t> words;
    Fault fault;
  };
  // The tiled pitch of 40 pixels is 160 bytes, not a multiple of the 128-byte tile width. In the
  // 0x48 copy x runs downwards from 2, so four pixels would end at -1. In the last case the source
  // descriptor comes first: row 60 from base 0xF000 starts at 61440 + 60 * 256 = 76800, past
  // 65536.
  const Case cases[] = {
      {"24 bpp destination", {0x4BCC8C00, 0x1000, Desc(16, 24), 1, Pt(0, 0), Pt(1, 1)},
       Fault::BadDescriptor},
      {"tiled pitch not whole tiles", {0x4BCC8C00, 0x1000, 0x13200000 | 40, 1, Pt(0, 0), Pt(1, 1)},
       Fault::BadDescriptor},
      {"source depth differs",
       {0x4BCC0D40, 0x1000, Desc(16, 16), 0x2000, Desc(16, 32), Pt(0, 0), Pt(0, 0), Pt(1, 1)},
       Fault::BadDescriptor},
      {"source left of its bitmap", {0x48CC0020, Pt(2, 5), Pt(10, 5), Pt(4, 1)},
       Fault::BadOperands},
      {"source past the end", {0x4BCC0D40, 0xF000, Desc(64, 32), 0, Desc(64, 32), Pt(0, 60),
                               Pt(0, 0), Pt(4, 8)},
       Fault::OutsideMemory},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EngineFixture f(64 * 1024, 0);
    f.SetScreen(64, 32);
    const std::vector<uint8_t> before = f.mem;
    EXPECT_EQ(1u, f.Run(c.words));
    EXPECT_EQ(c.fault, f.engine.LastFault());
    EXPECT_EQ(before, f.mem);
  }
}

TEST(Engine2DFault, ACommandOfExactly2040WordsIsAccepted) {
  EngineFixture f(64 * 1024, 0);
  f.SetScreen(64, 32);
  // Header, two descriptor words, point, size and 2035 pixels.
  std::vector<uint32_t> words = {0x4BCC0C40, 0x1000, Desc(2048, 32), Pt(0, 0), Pt(2035, 1)};
  // Values start at 1 so that each written pixel differs from the zero fill; pixel 2035 is the
  // first beyond the row and stays 0.
  for (uint32_t i = 0; i < 2035; ++i) words.push_back(i + 1);
  ASSERT_EQ(2040u, words.size());
  EXPECT_EQ(0u, f.Run(words));
  const Bitmap bmp{0x1000, 2048, 4, false};
  EXPECT_EQ(1u, f.Get(bmp, 0, 0));
  EXPECT_EQ(2035u, f.Get(bmp, 2034, 0));
  EXPECT_EQ(0u, f.Get(bmp, 2035, 0));
}

TEST(Engine2DFault, FaultCounterResets) {
  EngineFixture f(64 * 1024, 0);
  f.SetScreen(64, 32);
  // The first fill is complete but needs 300 rows of the 256 there are, so the engine can step
  // over it and reach the second command, which is truncated: two faults from one batch.
  EXPECT_EQ(2u, f.Run({0x4BCC8000, 1, Pt(0, 0), Pt(1, 300), 0x4BCC8000, 1}));
  EXPECT_EQ(2u, f.engine.Faults());
  f.engine.ResetFaults();
  EXPECT_EQ(0u, f.engine.Faults());
  EXPECT_EQ(Fault::None, f.engine.LastFault());
}

}  // namespace
}  // namespace z9::board::test

namespace z9::board::test {
namespace {

// Seeded random streams of well-formed and damaged commands: whatever the
// words say, nothing outside video memory changes. The memory is followed by
// guard bytes that the engine is not told about.
class StreamGenerator {
 public:
  explicit StreamGenerator(uint32_t seed) : seed_(seed) {}

  // A linear congruential step modulo 2^32. The low 8 bits are dropped because they repeat with
  // short periods, so results are 24 bits wide and their top byte is 0.
  uint32_t Next() {
    seed_ = seed_ * 1103515245u + 12345u;
    return seed_ >> 8;
  }
  uint32_t Below(uint32_t n) { return Next() % n; }

  // A descriptor pair: base, then word; returns its bytes per pixel.
  uint32_t Descriptor(std::vector<uint32_t>& w) {
    const uint32_t bpps[] = {8, 16, 32};
    const uint32_t bpp = bpps[Below(3)];
    const bool tiled = bpp != 8 && Below(3) == 0;
    const uint32_t pitchBytes = tiled ? 128 * (1 + Below(3)) : 32 * (1 + Below(8));
    // Three bases in four are multiples of 2048; the others are arbitrary byte offsets, which may
    // be misaligned or near the end of memory.
    w.push_back(Below(4) == 0 ? Below(kMem) : Below(8) * 2048);
    // The pitch is sent in pixels: 256 bytes tiled at 16 bpp give 128 | 16 << 16 | 0x12 << 24 =
    // 0x12100080.
    w.push_back(pitchBytes / (bpp / 8) | bpp << 16 | (tiled ? (bpp == 16 ? 0x12 : 0x13) : 0x10) << 24);
    return bpp / 8;
  }

  std::vector<uint32_t> Batch() {
    std::vector<uint32_t> w;
    const int commands = 1 + Below(4);
    for (int i = 0; i < commands; ++i) Command(w);
    // The new size is below the old one, so at least one word goes and the batch may end up empty;
    // hence the check before the next draw, which would divide by 0.
    if (Below(10) == 0) w.resize(Below(uint32_t(w.size())));        // cut short
    if (Below(20) == 0 && !w.empty()) w[Below(uint32_t(w.size()))] = Next();  // damaged
    return w;
  }

  static constexpr uint32_t kMem = 32 * 1024;

 private:
  void Command(std::vector<uint32_t>& w) {
    // Of the 20 values, 1 gives a no-op, 13 rectangles, 3 lines, 2 compact glyphs and 1 a clipped
    // glyph.
    const uint32_t kind = Below(20);
    if (kind == 0) {
      w.push_back(0xC0000000);
      return;
    }
    const uint32_t op = kind < 14 ? 0x48 + Below(4) : kind < 17 ? 0x58 : kind < 19 ? 0x63 : 0x67;
    const bool rect = op < 0x58, glyph = op >= 0x63;
    const uint32_t dsts[] = {0x0000, 0x0C00, 0x1000, 0x1400};
    const uint32_t srcs[] = {0x000, 0x020, 0x040, 0x060, 0x080, 0x140};
    uint32_t src = glyph ? 0x060 : rect ? srcs[Below(6)] : 0;
    uint32_t pat = rect ? (Below(3) == 0 ? 0x3 : Below(3) == 0 ? 0x8 : 0) : 0;
    uint32_t h = op << 24 | Below(256) << 16 | dsts[Below(4)] | src | pat;
    if (Below(3)) h |= 0x8000;
    if (Below(3) == 0) h |= Below(2) ? 0x4000 : 0x6000;
    if (glyph || Below(4) == 0) h |= 0x200;
    if (Below(4) == 0) h |= 0x10;
    w.push_back(h);
    uint32_t bpp = depth_[0];
    // Descriptor words follow the header, source first and then destination. bpp must end as the
    // destination's depth, since it sizes the host pixel rows below; 0x1000 reuses the secondary
    // bitmap described last.
    if (src == 0x140) depth_[2] = Descriptor(w);
    switch (h & 0x1C00) {
      case 0x0C00: bpp = depth_[1] = Descriptor(w); break;
      case 0x1000: bpp = depth_[2]; break;
      case 0x1400: bpp = depth_[2] = Descriptor(w); break;
      default: break;
    }
    if (h & 0x6000) w.push_back(Below(64) | Below(64) << 16);
    if ((h & 0x6000) == 0x6000) w.push_back(Below(80) | Below(80) << 16);
    if (h & 0x8000) {
      w.push_back(Next());
      // The second colour goes with monochrome host data or a 0x3 pattern unless the matching
      // transparency bit, 0x200 or 0x10, is set. Glyphs have 0x200 set above, so they send one
      // colour at most.
      if ((src == 0x060 && !(h & 0x200)) || (pat == 0x3 && !(h & 0x10))) w.push_back(Next());
    }
    if (op == 0x58) {
      w.push_back(Below(80) | Below(80) << 16);
      w.push_back(Next() & 0x00FFFFFF);
      w.push_back(Below(60) | (Below(8) << 13) | (Next() & 0xFFFF0000));
      return;
    }
    if (glyph) {
      const uint32_t gw = 1 + Below(24), gh = 1 + Below(16);
      w.push_back(Below(80) | Below(80) << 16);
      if (op == 0x63) {
        w.push_back(Below(256) | gw << 16 | gh << 24);
      } else {
        w.push_back(uint32_t(int(Below(20)) - 10));
        w.push_back(uint32_t(int(Below(20)) - 10));
        w.push_back(gw);
        w.push_back(gh);
      }
      // Rows are padded to bytes and the whole glyph to words: 12 x 3 is 2 * 3 = 6 bytes, so 2
      // words.
      for (uint32_t i = 0; i < ((gw + 7) / 8 * gh + 3) / 4; ++i) w.push_back(Next());
      return;
    }
    // One header can be followed by several groups of operands; a quarter of the rectangle
    // commands send two.
    const int groups = 1 + (Below(4) == 0);
    for (int g = 0; g < groups; ++g) {
      const uint32_t gw = Below(40), gh = Below(40);
      if (src == 0x020 || src == 0x080 || src == 0x140) w.push_back(Below(64) | Below(64) << 16);
      w.push_back(Below(64) | Below(64) << 16);
      w.push_back(gw | gh << 16);
      if (pat == 0x3) {
        w.push_back(Next());
        w.push_back(Next());
      }
      uint32_t perRow = 0;
      // Each row is padded to whole words: 3 pixels take (3 + 3) / 4 = 1 word at 1 byte each and 3
      // words at 4 bytes each. Monochrome rows take one word for every 32 pixels begun.
      if (src == 0x040) perRow = (gw * bpp + 3) / 4;
      if (src == 0x060) perRow = (gw + 31) / 32;
      for (uint32_t i = 0; i < perRow * gh; ++i) w.push_back(Next() & 0x00FFFFFF);
    }
  }

  uint32_t seed_;
  uint32_t depth_[3] = {4, 4, 4};  // global, primary, secondary bytes per pixel
};

TEST(Engine2DFault, RandomStreamsNeverWriteOutsideVideoMemory) {
  constexpr uint32_t kMem = StreamGenerator::kMem, kGuard = 4096;
  // The engine is given only the first kMem bytes; the 4096 behind them keep 0xA5 unless a write
  // runs over the end.
  std::vector<uint8_t> block(kMem + kGuard, 0xA5);
  Engine2D engine(block.data(), kMem);
  engine.SetGlobalDescriptor(0, Desc(64, 32) | 9);
  std::map<Fault, int> outcomes;
  engine.SetTraceSink([&](const CommandTrace& t) { ++outcomes[t.fault]; });
  StreamGenerator gen(20261218);
  for (int batch = 0; batch < 4000; ++batch) {
    SCOPED_TRACE(batch);
    const std::vector<uint32_t> words = gen.Batch();
    engine.Execute(words.data(), words.size());
    for (uint32_t i = kMem; i < kMem + kGuard; ++i) ASSERT_EQ(0xA5, block[i]) << i;
  }
  // The streams exercised drawing as well as every kind of refusal.
  EXPECT_GT(outcomes[Fault::None], 4000);
  // A kind that never occurred reads as 0 from the map and fails here. The fixed seed keeps the
  // counts the same from run to run.
  EXPECT_GT(outcomes[Fault::Truncated], 100);
  EXPECT_GT(outcomes[Fault::OutsideMemory], 50);
  EXPECT_GT(outcomes[Fault::UnknownOperation] + outcomes[Fault::BadOperands], 50);
  EXPECT_GT(outcomes[Fault::BadDescriptor], 10);
}

}  // namespace
}  // namespace z9::board::test

namespace z9::board::test {
namespace {

// Every command but a no-op counts as received, refused ones included.
TEST(Engine2DCount, CommandsAreCountedNoOpsAside) {
  EngineFixture f(64 * 1024);
  f.SetScreen(64, 32);
  const uint64_t start = f.engine.Commands();
  f.Run({0x4BCC8000, 0x00FF0000, Pt(0, 0), Pt(4, 4), 0xC0000000, 0xC0000000,
         0x4B550000, Pt(1, 1), Pt(2, 2)});
  // The fill and the 0x4B55 command count, the two no-ops do not; the refused fill below then
  // makes three.
  EXPECT_EQ(f.engine.Commands() - start, 2u);
  EXPECT_EQ(1u, f.Run({0x4BCC8000, 0x00FFFFFF, Pt(0, 250), Pt(8, 10)}));
  EXPECT_EQ(f.engine.Commands() - start, 3u);
}

}  // namespace
}  // namespace z9::board::test
