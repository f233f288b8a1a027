// The command sequences of copies, host uploads, pattern fills, the
// monochrome-mask ROPs and DrvPaint, word for word.
#include <cstring>

#include "blt_rig.h"
#include "engine/software_calls.h"
#include "engine/xlate.h"

namespace z9test {
namespace {

using z9::eng::BrushObject;
using z9::eng::ClipObject;
using z9::eng::Region;
using z9::eng::XlateObject;

// Packs x into the low half and y into the high half: Pt(3, 4) is 0x00040003. Nothing is masked,
// so an x of 65536 or more would spill into y. Widths with heights, and a clip's left with its
// inclusive right, are packed the same way.
constexpr uint32_t Pt(uint32_t x, uint32_t y) { return x | y << 16; }
// A running total, so tests read it before a call and compare the difference afterwards.
ULONG SoftwareCallTotal() { return z9::eng::SoftwareCalls().Total(); }

// A descriptor as a source: the mode's depth and the tiling code 0x10.
uint32_t AsSource(uint32_t descriptor, ULONG bpp) {
  // The low half of the descriptor is kept and the rest replaced. With a low half of 0x1234 and 32
  // bpp the result is 0x10201234.
  return (descriptor & 0xFFFF) | bpp << 16 | 0x10000000;
}

// Reads four bytes at a byte offset into row y. The product is taken in LONG_PTR so that a
// negative lDelta steps backwards correctly, and memcpy allows offsets that are not multiples of
// four.
uint32_t RowWord(SURFOBJ* so, LONG y, LONG byte) {
  uint32_t w;
  std::memcpy(&w, static_cast<BYTE*>(so->pvScan0) + LONG_PTR(y) * so->lDelta + byte, 4);
  return w;
}

// The tests compare whole command streams, so they depend on the trace holding nothing but their
// own calls. SetUp drops what starting the device has sent, and a test that creates device bitmaps
// drops the trace again before its first checked call.
class Sequences : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(rig.ok()) << rig.error();
    rig.TakeBatches();
  }
  void TearDown() override { EXPECT_EQ(rig.world().Board().Faults().Total(), 0u); }
  BltRig rig{z9::miniport::Chip::B, 640, 480, 32};
};

// With both surfaces off the screen, the base and descriptor of the source come before those of
// the target. The points follow in the same order, then the size: 30 - 10 = 20 by 41 - 11 = 30.
TEST_F(Sequences, CopyBetweenTwoDeviceBitmapsSendsTheSourceWordsFirst) {
  SURFOBJ* a = rig.DeviceBitmap(64, 64);
  SURFOBJ* b = rig.DeviceBitmap(64, 64);
  ASSERT_TRUE(a && b);
  rig.TakeBatches();
  POINTL from{3, 4};
  ASSERT_TRUE(rig.BitBlt(b, a, nullptr, nullptr, nullptr, {10, 11, 30, 41}, &from, nullptr,
                         nullptr, 0xCCCC));
  EXPECT_EQ(Words(rig.TakeWords()),
            Words({0x4BCC0D40, rig.BaseOf(a), AsSource(rig.DescriptorOf(a), 32), rig.BaseOf(b),
                   rig.DescriptorOf(b), Pt(3, 4), Pt(10, 11), Pt(20, 30)}));
}

struct ScreenCopy {
  const char* name;
  RECTL target;
  POINTL from;
  // The full stream expected: command, source point, target point, size. No base or descriptor
  // appears, since both surfaces are the screen.
  std::vector<uint32_t> words;
};

class ScreenCopies : public Sequences, public ::testing::WithParamInterface<ScreenCopy> {};

TEST_P(ScreenCopies, DirectionAndPoints) {
  const ScreenCopy& c = GetParam();
  POINTL from = c.from;
  ASSERT_TRUE(rig.BitBlt(rig.screen(), rig.screen(), nullptr, nullptr, nullptr, c.target, &from,
                         nullptr, nullptr, 0xCCCC));
  EXPECT_EQ(Words(rig.TakeWords()), Words(c.words));
}

// The lowest two bits of the command's top byte give the direction: 0x4B walks right and down,
// 0x49 right and up, 0x48 left and up. In OverlapUpLeft the start points are the last pixels, 10 +
// 19 = 29 in the source and 15 + 19 = 34 across, 12 + 19 = 31 down in the target. TouchingBelow
// turns just the vertical walk round, so x stays at the first column; one free row, as in Apart,
// restores the forward walk.
INSTANTIATE_TEST_SUITE_P(
    Cases, ScreenCopies,
    ::testing::Values(
        // Source left of and above the target: right to left, bottom to top,
        // the points naming the last column and row.
        ScreenCopy{"OverlapUpLeft", {15, 12, 35, 32}, {10, 10},
                   {0x48CC0020, Pt(29, 29), Pt(34, 31), Pt(20, 20)}},
        ScreenCopy{"OverlapDownRight", {10, 10, 30, 30}, {15, 12},
                   {0x4BCC0020, Pt(15, 12), Pt(10, 10), Pt(20, 20)}},
        // Touching counts as overlapping: straight down by the height.
        ScreenCopy{"TouchingBelow", {0, 10, 10, 20}, {0, 0},
                   {0x49CC0020, Pt(0, 9), Pt(0, 19), Pt(10, 10)}},
        ScreenCopy{"Apart", {0, 11, 10, 21}, {0, 0},
                   {0x4BCC0020, Pt(0, 0), Pt(0, 11), Pt(10, 10)}}),
    [](const ::testing::TestParamInfo<ScreenCopy>& info) { return std::string(info.param.name); });

// With one surface off the screen a single base and descriptor pair is sent. A bitmap used as
// target passes its descriptor unchanged, while one used as source passes it through AsSource. The
// second copy also shows the ROP byte following the call, 0x66 in place of 0xCC.
TEST_F(Sequences, CopiesBetweenTheScreenAndADeviceBitmap) {
  SURFOBJ* bitmap = rig.DeviceBitmap(50, 40);
  ASSERT_NE(bitmap, nullptr);
  rig.TakeBatches();
  POINTL from{100, 200};
  ASSERT_TRUE(rig.BitBlt(bitmap, rig.screen(), nullptr, nullptr, nullptr, {0, 0, 50, 40}, &from,
                         nullptr, nullptr, 0xCCCC));
  EXPECT_EQ(Words(rig.TakeWords()), Words({0x4BCC0C20, rig.BaseOf(bitmap), rig.DescriptorOf(bitmap),
                                           Pt(100, 200), Pt(0, 0), Pt(50, 40)}));
  POINTL origin{5, 6};
  ASSERT_TRUE(rig.BitBlt(rig.screen(), bitmap, nullptr, nullptr, nullptr, {300, 301, 310, 311},
                         &origin, nullptr, nullptr, 0x6666));
  EXPECT_EQ(Words(rig.TakeWords()),
            Words({0x4B660140, rig.BaseOf(bitmap), AsSource(rig.DescriptorOf(bitmap), 32),
                   Pt(5, 6), Pt(300, 301), Pt(10, 10)}));
}

// Each clip rectangle becomes a command of its own, and their order matters when a surface is
// copied onto itself: a rectangle drawn too early could overwrite pixels that a later one still
// has to read. The list is given unsorted, so the expected order cannot come from the input order.
TEST_F(Sequences, ComplexClipOfACopyIsVisitedAwayFromTheSource) {
  // Source right of and below the target: clip rectangles top to bottom,
  // left to right.
  std::vector<RECTL> clip = {{20, 40, 40, 50}, {0, 0, 10, 10}, {50, 20, 60, 30}};
  ClipObject co(Region::FromRects(clip), RECTL{0, 0, 100, 100});
  POINTL from{5, 3};
  ASSERT_TRUE(rig.BitBlt(rig.screen(), rig.screen(), nullptr, co.get(), nullptr, {0, 0, 100, 100},
                         &from, nullptr, nullptr, 0xCCCC));
  std::vector<Batch> batches = rig.TakeBatches();
  ASSERT_EQ(batches.size(), 3u);
  // Word 2 is the target point in a screen to screen copy.
  EXPECT_EQ(batches[0].words[2], Pt(0, 0));
  EXPECT_EQ(batches[1].words[2], Pt(50, 20));
  EXPECT_EQ(batches[2].words[2], Pt(20, 40));
  // Source left of and above: bottom to top, right to left, each command
  // walking backwards from its last pixel.
  from = POINTL{0, 0};
  ClipObject up(Region::FromRects(clip), RECTL{5, 3, 100, 100});
  ASSERT_TRUE(rig.BitBlt(rig.screen(), rig.screen(), nullptr, up.get(), nullptr, {5, 3, 100, 100},
                         &from, nullptr, nullptr, 0xCCCC));
  batches = rig.TakeBatches();
  ASSERT_EQ(batches.size(), 3u);
  EXPECT_EQ(batches[0].words[0], 0x48CC0020u);
  EXPECT_EQ(batches[0].words[2], Pt(39, 49));
  EXPECT_EQ(batches[1].words[2], Pt(59, 29));
  // The rectangle {0, 0, 10, 10} is cut by the target to {5, 3, 10, 10}. Its last pixel is still
  // (9, 9), which is where a backward walk starts.
  EXPECT_EQ(batches[2].words[2], Pt(9, 9));
}

// The data must start on a 32-pixel boundary of the source, so the target's left edge moves out by
// the same number of pixels and a clip of inclusive columns 100 to 139 hides the surplus. The
// colour for 1 bits is sent before the colour for 0 bits, the reverse of the table. Each row is a
// batch of its own.
TEST_F(Sequences, MonochromeUploadAlignsItsLeftEdgeAndClipsTheExtraPixels) {
  HostBitmap source(SIZEL{200, 4}, BMF_1BPP);
  XlateObject xlate(std::vector<ULONG>{0x000000FF, 0x00FF0000});
  POINTL from{37, 1};
  ASSERT_TRUE(rig.BitBlt(rig.screen(), source.so, nullptr, nullptr, xlate.get(), {100, 50, 140, 52},
                         &from, nullptr, nullptr, 0xCCCC));
  // L = 100 - 37 % 32 = 95; 45 pixels sent as 64; the first word from
  // source byte 32 / 8 = 4.
  std::vector<Batch> batches = rig.TakeBatches();
  ASSERT_EQ(batches.size(), 2u);
  for (int row = 0; row < 2; ++row)
    EXPECT_EQ(Words(batches[size_t(row)].words),
              Words({0x4BCCC060, Pt(100, 139), 0x00FF0000, 0x000000FF, Pt(95, 50 + row), Pt(64, 1),
                     RowWord(source.so, 1 + row, 4), RowWord(source.so, 1 + row, 8)}))
        << "row " << row;
  // Its aligned left would be negative: refused, drawn by the engine.
  const ULONG before = SoftwareCallTotal();
  // 35 % 32 = 3 and 2 - 3 = -1. The call still succeeds, so the refusal shows in the missing
  // batches and in the software call count.
  POINTL far{35, 0};
  ASSERT_TRUE(rig.BitBlt(rig.screen(), source.so, nullptr, nullptr, xlate.get(), {2, 0, 20, 2},
                         &far, nullptr, nullptr, 0xCCCC));
  EXPECT_TRUE(rig.TakeBatches().empty());
  EXPECT_EQ(SoftwareCallTotal(), before + 1);
}

// Four pixels of 24 bits fill exactly three source words, so rows are unpacked by fours. Five
// columns round up to 8 pixels, and the clip 10 to 14 hides the last three.
TEST_F(Sequences, TwentyFourBitRowsGoInGroupsOfFourPixels) {
  HostBitmap source(SIZEL{16, 2}, BMF_24BPP);
  POINTL from{0, 1};
  // Right edge on source column 5 = 4 + 1: the last group is built from a
  // single source word.
  ASSERT_TRUE(rig.BitBlt(rig.screen(), source.so, nullptr, nullptr, nullptr, {10, 5, 15, 6}, &from,
                         nullptr, nullptr, 0xCCCC));
  // Bytes 0 to 11 hold pixels 0 to 3, two of which straddle a word boundary and are joined from
  // two words. Pixel 4 is bytes 12 to 14 of d. The leftover byte d >> 24 goes out as the start of
  // pixel 5 and the rest is zero, so nothing beyond byte 15 is read.
  const uint32_t a = RowWord(source.so, 1, 0), b = RowWord(source.so, 1, 4),
                 c = RowWord(source.so, 1, 8), d = RowWord(source.so, 1, 12);
  EXPECT_EQ(Words(rig.TakeWords()),
            Words({0x4BCC4040, Pt(10, 14), Pt(10, 5), Pt(8, 1), a & 0xFFFFFF,
                   (a >> 24) | (b & 0xFFFF) << 8, (b >> 16) | (c & 0xFF) << 16, c >> 8,
                   d & 0xFFFFFF, d >> 24, 0, 0}));
}

// A source byte holds two pixels, high half first. Starting at column 3 would split a byte, so the
// row begins at column 2 and the target at 40 - 1 = 39, while the clip 40 to 42 keeps the wanted
// pixels.
TEST_F(Sequences, FourBitRowsStartOnWholeSourceBytes) {
  HostBitmap source(SIZEL{16, 1}, BMF_4BPP);
  std::vector<ULONG> table(16);
  // Sixteen different values, so a swapped pair of half bytes or a wrong index changes the words.
  for (ULONG i = 0; i < 16; ++i) table[i] = 0x010101 * i;
  XlateObject xlate(table);
  POINTL from{3, 0};
  ASSERT_TRUE(rig.BitBlt(rig.screen(), source.so, nullptr, nullptr, xlate.get(), {40, 7, 43, 8},
                         &from, nullptr, nullptr, 0xCCCC));
  // Source columns 3 to 5 become 2 to 5: one extra pixel each side.
  const BYTE* row = static_cast<const BYTE*>(source.so->pvScan0);
  EXPECT_EQ(Words(rig.TakeWords()),
            Words({0x4BCC4040, Pt(40, 42), Pt(39, 7), Pt(4, 1), table[row[1] >> 4],
                   table[row[1] & 15], table[row[2] >> 4], table[row[2] & 15]}));
}

// A colour pattern is first uploaded to the scratch area as 8 x 8 pixels, five header words and 64
// data words, and then used by the fill. Both widths share one brush and still expect the upload,
// so it is not skipped for a brush that was just used. Width 5 is filled as columns 20 to 22 and
// then 23 to 24; width 7 takes one rectangle.
TEST_F(Sequences, ColourPatternIsLoadedThenSplitAt32BitsForNarrowRectangles) {
  HostBitmap pattern(SIZEL{8, 8}, BMF_32BPP);
  BrushObject brush(pattern.so, nullptr, nullptr, z9::eng::HS_DDI_MAX, rig.screen());
  POINTL origin{0, 0};
  for (LONG width : {5, 7}) {
    ASSERT_TRUE(rig.BitBlt(rig.screen(), nullptr, nullptr, nullptr, nullptr,
                           {20, 30, 20 + width, 40}, nullptr, brush.get(), &origin, 0xF0F0));
    std::vector<Batch> batches = rig.TakeBatches();
    ASSERT_EQ(batches.size(), 2u);
    const PDEV* pdev = rig.pdev();
    std::vector<uint32_t> load = {0x4BCC1440, pdev->ScratchOffset, pdev->ScratchDescriptor,
                                  Pt(0, 0), 0x00080008};
    for (LONG y = 0; y < 8; ++y)
      for (LONG x = 0; x < 8; ++x) load.push_back(RowWord(pattern.so, y, 4 * x));
    EXPECT_EQ(Words(batches[0].words), Words(load));
    if (width == 5)
      EXPECT_EQ(Words(batches[1].words),
                Words({0x4BF00008, Pt(20, 30), Pt(3, 10), Pt(23, 30), Pt(2, 10)}));
    else
      EXPECT_EQ(Words(batches[1].words), Words({0x4BF00008, Pt(20, 30), Pt(7, 10)}));
  }
}

// No scratch upload is needed here, as the pattern travels inside the command. Pattern row n sits
// in byte n of the two words, lowest byte first, so the full line in row 5 is the 0xFF in bits 8
// to 15 of the second word. The other rows hold 0x01.
TEST_F(Sequences, MonochromePatternSendsTwoColoursAndTwoPatternWords) {
  z9::eng::BrushObject hatch(BrushObject::Hatch{HS_CROSS, 0x00FF0000, 0x000000FF}, rig.screen());
  POINTL origin{3, 2};
  ASSERT_TRUE(rig.BitBlt(rig.screen(), nullptr, nullptr, nullptr, nullptr, {8, 8, 24, 16}, nullptr,
                         hatch.get(), &origin, 0xA0A0));
  // The cross: row 3 all ones, column 4 set; aligned at (3, 2) the line row
  // moves to 5 and the column bit 0x08 rotates right by 3 to 0x01.
  EXPECT_EQ(Words(rig.TakeWords()),
            Words({0x4BA08003, 0x00FF0000, 0x000000FF, Pt(8, 8), Pt(16, 8), 0x01010101,
                   0x010101FF << 8 | 0x01}));
}

// ROP 0xB8 is built as D XOR P, then D AND S, then D XOR P. Where the mask is 1 the two XORs
// cancel and the target stays; where it is 0 the AND clears the pixel and the last XOR leaves P.
// The order cannot change. The table maps 0 to black and 1 to white so that the AND either clears
// or keeps the colour bits.
TEST_F(Sequences, PatternWhereSourceIsZeroIsThreeCommands) {
  HostBitmap mask(SIZEL{64, 8}, BMF_1BPP);
  XlateObject xlate(std::vector<ULONG>{0x00000000, 0x00FFFFFF});
  BrushObject brush(0x00123456, rig.screen());
  POINTL from{8, 2};
  ASSERT_TRUE(rig.BitBlt(rig.screen(), mask.so, nullptr, nullptr, xlate.get(), {40, 10, 60, 12},
                         &from, brush.get(), nullptr, 0xB8B8));
  // s = 8, L = 32: 28 pixels in one word per row.
  std::vector<uint32_t> expected = {0x4B5A8000, 0x00123456, Pt(40, 10), Pt(20, 2),
                                    0x4B88C060, Pt(40, 59), 0x00FFFFFF, 0x00000000,
                                    Pt(32, 10), Pt(32, 2), RowWord(mask.so, 2, 0),
                                    RowWord(mask.so, 3, 0), 0x4B5A8000, 0x00123456,
                                    Pt(40, 10), Pt(20, 2)};
  EXPECT_EQ(Words(rig.TakeWords()), Words(expected));
}

struct MaskRefusal {
  const char* name;
  SIZEL source;
  RECTL target;
  POINTL from;
};

// These masks cannot be drawn by the command sequence, so the whole fill must be refused before
// its first XOR is sent. Otherwise the engine would draw over an already altered target.
class MonoMaskRefusals : public Sequences, public ::testing::WithParamInterface<MaskRefusal> {};

TEST_P(MonoMaskRefusals, GoToTheEngineWithNothingSent) {
  const MaskRefusal& c = GetParam();
  HostBitmap mask(c.source, BMF_1BPP);
  XlateObject xlate(std::vector<ULONG>{0x00000000, 0x00FFFFFF});
  // Both cases share this bitmap, and the larger one needs 2048 x 32 pixels of target.
  SURFOBJ* target = rig.DeviceBitmap(2100, 40);
  ASSERT_NE(target, nullptr);
  BrushObject brush(0x00123456, target);
  rig.TakeBatches();
  for (ROP4 rop4 : {ROP4(0xB8B8), ROP4(0xE2E2)}) {
    POINTL from = c.from;
    const ULONG before = SoftwareCallTotal();
    ASSERT_TRUE(rig.BitBlt(target, mask.so, nullptr, nullptr, xlate.get(), c.target, &from,
                           brush.get(), nullptr, rop4));
    // The engine reaches the device bitmap through DrvCopyBits, whose
    // uploads are plain copies: no command of the mask fills.
    for (const Batch& b : rig.TakeBatches()) {
      // Bits 16 to 23 of a command word hold its ROP.
      const uint32_t rop = (b.words[0] >> 16) & 0xFF;
      EXPECT_TRUE(rop != 0x5A && rop != 0x88 && rop != 0x66) << Hex(b.words[0]);
    }
    // One refused call counts once, even though the engine's fallback comes back into the driver.
    EXPECT_EQ(SoftwareCallTotal(), before + 1) << Hex(rop4);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MonoMaskRefusals,
    ::testing::Values(
        // L = 5 - 40 % 32 = -3.
        MaskRefusal{"NegativeAlignedLeft", {100, 10}, {5, 0, 40, 5}, {40, 0}},
        // 64 words a row for 32 rows: 2048 data words.
        MaskRefusal{"MoreThanOneCommand", {2100, 40}, {0, 0, 2048, 32}, {0, 0}}),
    [](const ::testing::TestParamInfo<MaskRefusal>& info) { return std::string(info.param.name); });

// ROP 0xE2 needs the old target again in its last step, so it is saved first. Where the mask is 1
// the result is (D XOR P) XOR D = P; where it is 0 it is 0 XOR D = D. The area is read by the last
// command, so it cannot simply be released when the call returns.
TEST_F(Sequences, PatternWhereSourceIsOneGoesThroughATemporaryArea) {
  HostBitmap mask(SIZEL{64, 8}, BMF_1BPP);
  XlateObject xlate(std::vector<ULONG>{0x00000000, 0x00FFFFFF});
  BrushObject brush(0x00123456, rig.screen());
  POINTL from{0, 0};
  ASSERT_TRUE(rig.BitBlt(rig.screen(), mask.so, nullptr, nullptr, xlate.get(), {40, 10, 60, 12},
                         &from, brush.get(), nullptr, 0xE2E2));
  std::vector<Batch> batches = rig.TakeBatches();
  ASSERT_EQ(batches.size(), 4u);
  // Target into the temporary area (global source), then D XOR P, D AND S
  // in the target, then the temporary copy XORed back.
  EXPECT_EQ(batches[0].words[0], 0x4BCC1420u);
  // The area's place is not known beforehand, so it is taken from the first command and must turn
  // up again in the last one.
  const uint32_t tempBase = batches[0].words[1], tempDescriptor = batches[0].words[2];
  EXPECT_EQ(Words({batches[0].words.begin() + 3, batches[0].words.end()}),
            Words({Pt(40, 10), Pt(0, 0), Pt(20, 2)}));
  EXPECT_EQ(batches[1].words[0], 0x4B5A8000u);
  EXPECT_EQ(batches[2].words[0], 0x4B88C060u);
  EXPECT_EQ(Words(batches[3].words),
            Words({0x4B660140, tempBase, AsSource(tempDescriptor, 32), Pt(0, 0), Pt(40, 10),
                   Pt(20, 2)}));
  // The temporary area waits on the deferred-free list.
  EXPECT_EQ(rig.pdev()->DeferredFrees[0], 1u);
}

// Checks the limit of the deferred-free list. Element 0 is the count, which grows by one with each
// 0xE2 fill until 2047 areas wait.
TEST_F(Sequences, The2047thTemporaryAreaWaitsAndTheNextIsFreedAtOnce) {
  HostBitmap mask(SIZEL{32, 1}, BMF_1BPP);
  XlateObject xlate(std::vector<ULONG>{0x00000000, 0x00FFFFFF});
  BrushObject brush(0x00123456, rig.screen());
  PDEV* pdev = rig.pdev();
  const LONG freeBefore = pdev->HeapFreeBytes;
  // The trace is switched off because this test reads counters, not commands, and makes 2048
  // fills.
  rig.world().Board().SetCommandTrace(nullptr);
  for (ULONG n = 1; n <= 2048; ++n) {
    POINTL from{0, 0};
    ASSERT_TRUE(rig.BitBlt(rig.screen(), mask.so, nullptr, nullptr, xlate.get(), {0, 0, 1, 1},
                           &from, brush.get(), nullptr, 0xE2E2));
    if (n == 2046) {
      EXPECT_EQ(pdev->DeferredFrees[0], 2046u);
    }
    if (n == 2047) {
      EXPECT_EQ(pdev->DeferredFrees[0], 2047u);
      // Waiting areas still take up heap space, so the free byte count stays below its starting
      // value until the list is emptied.
      EXPECT_LT(pdev->HeapFreeBytes, freeBefore);
    }
  }
  // The 2048th found the list full: the worker waited for the engine,
  // which emptied the list, and freed its own area at once.
  EXPECT_EQ(pdev->DeferredFrees[0], 0u);
  // An exact match shows that none of the 2048 areas was lost or released twice.
  EXPECT_EQ(pdev->HeapFreeBytes, freeBefore);
}

struct PaintCase {
  const char* name;
  MIX mix;
  std::vector<uint32_t> words;  // empty: drawn by the engine
};

class Paints : public Sequences, public ::testing::WithParamInterface<PaintCase> {};

// DrvPaint takes no rectangle: the area comes from the clip region, here 20 x 5 pixels at (10,
// 20). An empty word list expects silence on the board and one more software call.
TEST_P(Paints, MixesBecomeTheListedRop4) {
  const PaintCase& c = GetParam();
  BrushObject brush(0x00445566, rig.screen());
  ClipObject co(Region(RECTL{10, 20, 30, 25}));
  POINTL origin{0, 0};
  auto paint = rig.device().table().Get<INDEX_DrvPaint>();
  const ULONG before = SoftwareCallTotal();
  ASSERT_TRUE(paint(rig.screen(), co.get(), brush.get(), &origin, c.mix));
  EXPECT_EQ(Words(rig.TakeWords()), Words(c.words));
  EXPECT_EQ(SoftwareCallTotal(), before + (c.words.empty() ? 1 : 0));
}

// The low byte of the mix is the foreground and the next byte the background. A foreground of 0 is
// read as 0x10, so 0x1000 gives the same words as 0x1010, but a background of 0 is refused. Not
// and White do not use the brush, so their commands carry no colour word.
INSTANTIATE_TEST_SUITE_P(
    Cases, Paints,
    ::testing::Values(
        PaintCase{"CopyPen", 0x0D0D, {0x4BCC8000, 0x00445566, Pt(10, 20), Pt(20, 5)}},
        PaintCase{"Not", 0x0606, {0x4B550000, Pt(10, 20), Pt(20, 5)}},
        PaintCase{"White", 0x1010, {0x4BFF0000, Pt(10, 20), Pt(20, 5)}},
        PaintCase{"WhiteForegroundAsZero", 0x1000, {0x4BFF0000, Pt(10, 20), Pt(20, 5)}},
        PaintCase{"CopyPenOverNop", 0x0B0D, {}},
        PaintCase{"BackgroundOutOfRange", 0x1D0D, {}},
        PaintCase{"BackgroundZero", 0x000D, {}}),
    [](const ::testing::TestParamInfo<PaintCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace z9test

namespace z9test {
namespace {

// A destination-only ROP on a line one pixel wide or high, without
// clipping, waits for the engine after its command (which also empties the
// deferred-free list); with a clip it does not wait.
TEST_F(Sequences, ThinDestinationOnlyRopsWithoutClippingWaitForTheEngine) {
  HostBitmap mask(SIZEL{32, 1}, BMF_1BPP);
  XlateObject xlate(std::vector<ULONG>{0x00000000, 0x00FFFFFF});
  BrushObject brush(0x00123456, rig.screen());
  // The wait itself leaves no command behind, so it is observed through the deferred-free list: an
  // area placed there beforehand is gone if the call waited.
  struct Case {
    RECTL rect;
    bool clipped;
    bool waits;
  };
  // The first two are one pixel wide and one pixel high, the third is two wide and must not wait,
  // and the fourth repeats the first with a clip.
  for (Case c : {Case{{10, 10, 11, 50}, false, true}, Case{{10, 10, 60, 11}, false, true},
                 Case{{10, 10, 12, 50}, false, false}, Case{{10, 10, 11, 50}, true, false}}) {
    POINTL from{0, 0};
    // A temporary area of a 0xE2 fill waits on the deferred-free list.
    ASSERT_TRUE(rig.BitBlt(rig.screen(), mask.so, nullptr, nullptr, xlate.get(), {0, 0, 4, 1},
                           &from, brush.get(), nullptr, 0xE2E2));
    ASSERT_GE(rig.pdev()->DeferredFrees[0], 1u);
    rig.TakeBatches();
    // The clip ends at y = 40 and cuts the rectangle that runs to 50, so it is a real restriction.
    // If it enclosed the rectangle, the clipped case would prove nothing, hence the check for
    // DC_RECT.
    ClipObject clip(Region(RECTL{0, 0, 100, 40}), c.rect);
    if (c.clipped) {
      ASSERT_EQ(clip.co.iDComplexity, BYTE(DC_RECT));
    }
    ASSERT_TRUE(rig.BitBlt(rig.screen(), nullptr, nullptr, c.clipped ? clip.get() : nullptr,
                           nullptr, c.rect, nullptr, nullptr, nullptr, 0x5555));
    EXPECT_EQ(rig.TakeBatches().size(), 1u);
    EXPECT_EQ(rig.pdev()->DeferredFrees[0] == 0, c.waits)
        << c.rect.left << "," << c.rect.top << "-" << c.rect.right << "," << c.rect.bottom;
    // Empties the list after the cases that did not wait, so each round starts from its own area.
    rig.device().Synchronize(nullptr);
  }
}

}  // namespace
}  // namespace z9test
