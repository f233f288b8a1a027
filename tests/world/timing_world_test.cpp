// Display timing on the board as the driver uses it: the refresh rate is
// the smallest of eight retrace periods even when some are stretched by the
// CPU being away; a palette change waits for a fresh retrace with the chip's
// own polarity; the default palette reaches a 6-bit DAC shifted.
#include <vector>

#include "board/timing.h"
#include "ddraw/refresh.h"
#include "engine/palette.h"
#include "linked_world.h"

namespace z9test {
namespace {

using z9::board::TraceEvent;
constexpr uint32_t kInputStatus = 0x83DA, kDacWriteIndex = 0x83C8;

bool InRetrace(z9::board::Board& board, uint64_t tick) {
  z9::board::DisplayTiming t;
  t.Set(board.Timing());
  return t.Sample(tick).retrace;
}

TEST(RefreshWorld, TheRateIsTheShortestPeriodWhenSomeAreStretched) {
  struct Case {
    ULONG hz;
    // Input-status reads after which the CPU is away for more than a frame
    // (the measurement reads it about 2400 times a frame: the blanking bit
    // changes at every line).
    std::vector<int> stretchedReads;
  } cases[] = {{60, {}},
               {60, {6000, 9000, 9001, 15000}},
               {75, {5500, 12000}},
               {85, {7000, 8000, 9000, 10000, 11000, 12000}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.hz << " Hz, " << c.stretchedReads.size() << " stretched");
    LinkedWorld w(Chip(z9::miniport::Chip::B));
    std::string error;
    ASSERT_TRUE(w.Enable(640, 480, 8, c.hz, &error)) << error;
    z9::board::Board& board = w.board();
    const uint64_t frame = board.Timing().frameTicks;
    int reads = 0;
    board.SetRegisterTrace([&](const z9::board::RegisterTraceRecord& r) {
      if (r.event != TraceEvent::PortRead || r.offset != kInputStatus) return;
      ++reads;
      for (int n : c.stretchedReads)
        if (n == reads) board.Advance(frame + frame / 3);
    });
    MeasureRefreshRate(w.pdev());
    board.SetRegisterTrace({});
    EXPECT_EQ(w.pdev()->RefreshRate, c.hz);
    EXPECT_NEAR(double(w.pdev()->RefreshPeriod), double(frame), 50.0);
  }
}

// DrvSetPalette loads the DAC only in a retrace that began after the call:
// started inside a retrace, it waits for the next one.
TEST(PaletteWorld, AChangeWaitsForAFreshRetraceOnEveryChip) {
  using z9::miniport::Chip;
  for (Chip chip : {Chip::A, Chip::B, Chip::C}) {
    for (bool startInRetrace : {false, true}) {
      SCOPED_TRACE(testing::Message() << "chip " << int(chip)
                                      << (startInRetrace ? ", called in retrace" : ""));
      LinkedWorld w(z9test::Chip(chip));
      std::string error;
      ASSERT_TRUE(w.Enable(640, 480, 8, 60, &error)) << error;
      z9::board::Board& board = w.board();
      // Bring the clock to (just inside, or just before) a retrace.
      z9::board::DisplayTiming t;
      t.Set(board.Timing());
      const uint64_t retrace = t.NextRetraceStart(board.Now() + 1);
      board.Advance(retrace - board.Now() + (startInRetrace ? 20 : 0));
      if (!startInRetrace) board.Advance(board.Timing().frameTicks / 2);
      const uint64_t called = board.Now();
      ASSERT_EQ(InRetrace(board, called), startInRetrace);
      uint64_t loaded = 0;
      board.SetRegisterTrace([&](const z9::board::RegisterTraceRecord& r) {
        if (!loaded && r.event == TraceEvent::PortWrite && r.offset == kDacWriteIndex) loaded = r.tick;
      });
      std::vector<ULONG> entries(256, z9::eng::RgbValue(0x40, 0x80, 0xC0));
      HPALETTE palette = EngCreatePalette(PAL_INDEXED, 256, entries.data(), 0, 0, 0);
      {
        z9::eng::PalObject palobj(palette);
        auto setPalette = w.table().Get<INDEX_DrvSetPalette>();
        ASSERT_TRUE(setPalette(w.device().dhpdev(), palobj.get(), 0, 0, 16));
      }
      EngDeletePalette(palette);
      board.SetRegisterTrace({});
      ASSERT_NE(loaded, 0u);
      EXPECT_TRUE(InRetrace(board, loaded)) << "loaded outside retrace";
      // The retrace it loaded in began after the call.
      EXPECT_GT(t.NextRetraceStart(called + 1), called);
      EXPECT_GE(loaded, t.NextRetraceStart(called + 1));
      EXPECT_EQ(board.DacEntry(5).g, 0x80 >> 2);
    }
  }
}

TEST(PaletteWorld, TheDefaultPaletteReachesASixBitDacShifted) {
  LinkedWorld w(Chip(z9::miniport::Chip::A));
  std::string error;
  ASSERT_TRUE(w.Enable(640, 480, 8, 60, &error)) << error;
  struct Rgb {
    uint8_t r, g, b;
  };
  const Rgb low[10] = {{0x00, 0x00, 0x00}, {0x80, 0x00, 0x00}, {0x00, 0x80, 0x00}, {0x80, 0x80, 0x00},
                       {0x00, 0x00, 0x80}, {0x80, 0x00, 0x80}, {0x00, 0x80, 0x80}, {0xC0, 0xC0, 0xC0},
                       {0xC0, 0xDC, 0xC0}, {0xA6, 0xCA, 0xF0}};
  const Rgb high[10] = {{0xFF, 0xFB, 0xF0}, {0xA0, 0xA0, 0xA4}, {0x80, 0x80, 0x80}, {0xFF, 0x00, 0x00},
                        {0x00, 0xFF, 0x00}, {0xFF, 0xFF, 0x00}, {0x00, 0x00, 0xFF}, {0xFF, 0x00, 0xFF},
                        {0x00, 0xFF, 0xFF}, {0xFF, 0xFF, 0xFF}};
  auto expect = [&](int index, Rgb c) {
    SCOPED_TRACE(index);
    const auto e = w.board().DacEntry(uint8_t(index));
    EXPECT_EQ(e.r, c.r >> 2);
    EXPECT_EQ(e.g, c.g >> 2);
    EXPECT_EQ(e.b, c.b >> 2);
  };
  for (int i = 0; i < 10; ++i) expect(i, low[i]);
  for (int i = 0; i < 10; ++i) expect(246 + i, high[i]);
  expect(200, {0x00, 0x20, 0xC0});
}

}  // namespace
}  // namespace z9test
