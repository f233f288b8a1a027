// Malformed commands and commands reaching outside video memory: nothing is
// written and each counts one fault.
#include <gtest/gtest.h>

#include <vector>

#include "fixture.h"

namespace z9::board::test {
namespace {

TEST(Fault, FillPastTheEndOfMemoryWritesNothing) {
  // 64 KB: 256 rows of 64 pixels at 32 bpp.
  EngineFixture f(64 * 1024, 0x5C);
  f.SetScreen(64, 32);
  const std::vector<uint8_t> before = f.mem;
  EXPECT_EQ(1u, f.Run({0x4BCC8000, 0x00FFFFFF, Pt(0, 250), Pt(8, 10)}));
  EXPECT_EQ(before, f.mem);
  EXPECT_EQ(Fault::OutsideMemory, f.engine.LastFault());
  // The last row is still reachable.
  EXPECT_EQ(0u, f.Run({0x4BCC8000, 0x00FFFFFF, Pt(56, 255), Pt(8, 1)}));
  EXPECT_EQ(0x00FFFFFFu, f.Get(f.screen, 63, 255));
}

TEST(Fault, TruncatedCommandsCountOnceAndDrawNothing) {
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

TEST(Fault, UnknownOperationAbandonsTheRestOfTheBatch) {
  EngineFixture f(64 * 1024, 0);
  f.SetScreen(64, 32);
  EXPECT_EQ(1u, f.Run({0x12345678, 0x4BCC8000, 7, Pt(0, 0), Pt(1, 1)}));
  EXPECT_EQ(Fault::UnknownOperation, f.engine.LastFault());
  EXPECT_EQ(0u, f.Get(f.screen, 0, 0));
  // The next batch runs normally.
  EXPECT_EQ(0u, f.Run({0x4BCC8000, 7, Pt(0, 0), Pt(1, 1), 0xC0000000, 0xC0000000}));
  EXPECT_EQ(7u, f.Get(f.screen, 0, 0));
}

TEST(Fault, BadDescriptorsAndSourcesAreRefused) {
  struct Case {
    const char* name;
    std::vector<uint32_t> words;
    Fault fault;
  };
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

TEST(Fault, ACommandOfExactly2040WordsIsAccepted) {
  EngineFixture f(64 * 1024, 0);
  f.SetScreen(64, 32);
  // Header, two descriptor words, point, size and 2035 pixels.
  std::vector<uint32_t> words = {0x4BCC0C40, 0x1000, Desc(2048, 32), Pt(0, 0), Pt(2035, 1)};
  for (uint32_t i = 0; i < 2035; ++i) words.push_back(i + 1);
  ASSERT_EQ(2040u, words.size());
  EXPECT_EQ(0u, f.Run(words));
  const Bitmap bmp{0x1000, 2048, 4, false};
  EXPECT_EQ(1u, f.Get(bmp, 0, 0));
  EXPECT_EQ(2035u, f.Get(bmp, 2034, 0));
  EXPECT_EQ(0u, f.Get(bmp, 2035, 0));
}

TEST(Fault, FaultCounterResets) {
  EngineFixture f(64 * 1024, 0);
  f.SetScreen(64, 32);
  EXPECT_EQ(2u, f.Run({0x4BCC8000, 1, Pt(0, 0), Pt(1, 300), 0x4BCC8000, 1}));
  EXPECT_EQ(2u, f.engine.Faults());
  f.engine.ResetFaults();
  EXPECT_EQ(0u, f.engine.Faults());
  EXPECT_EQ(Fault::None, f.engine.LastFault());
}

}  // namespace
}  // namespace z9::board::test
