// Line commands word for word: DrvLineTo's single commands, the strip
// drawers' batches, the strips the rasteriser hands out, and strokes that
// draw nothing.
#include <gtest/gtest.h>

#include "command_fixture.h"
#include "core/entry_points.h"
#include "engine/path.h"
#include "lines/lines.h"

namespace z9test {
namespace {

using Words = std::vector<ULONG>;

// Checks line drawing at three levels: DrvLineTo and DrvStrokePath from the outside, the strip
// drawers called directly with hand-made batches, and RasterizeLines with recording drawers in
// place of real ones. A drawer draws the strips of a StripBatch and leaves its x and y where the
// next strip would start, which is how a long line continues from batch to batch. Expected words
// are read back from the command buffer, where positions are packed as y in the high half and x in
// the low half.
class LineWords : public CommandWords {
 protected:
  BRUSHOBJ pen{kColour, nullptr, 0};
  BOOL LineTo(SURFOBJ* so, CLIPOBJ* pco, LONG x1, LONG y1, LONG x2, LONG y2, RECTL* bounds,
              MIX mix = R2_COPYPEN | R2_COPYPEN << 8) {
    return DrvLineTo(so, pco, &pen, x1, y1, x2, y2, bounds, mix);
  }
  // The strip drawers get their target from these PDEV fields and not from a surface, so tests
  // that call them directly must set it first. Base 0 selects the screen. Clearing TextDstSent
  // makes the next drawer send the descriptor again.
  void SetStrokeTarget(ULONG base) {
    pdev->TextDstBase = base;
    pdev->TextDstDescriptor = base ? kBitmapDescriptor : 0;
    pdev->TextForeColor = kColour;
    pdev->TextDstSent = 0;
  }
};

TEST_F(LineWords, HorizontalLineOnTheScreenIsFiveWords) {
  ASSERT_TRUE(LineTo(&screen, nullptr, 0, 0, 10, 0, nullptr));
  // The fourth word holds minor - major in its low half: 0 - 10 = -10, or 0xFFF6. The low 13 bits
  // of the last word are the length, 10.
  EXPECT_EQ(Sent(), (Words{0x58F08000, kColour, 0x00000000, 0x0000FFF6, 0xFFFAC00A}));
}

TEST_F(LineWords, UpwardVerticalLineIsYMajorWithXIncreasing) {
  ASSERT_TRUE(LineTo(&screen, nullptr, 10, 5, 10, 0, nullptr));
  Words w = Sent();
  ASSERT_EQ(w.size(), 5u);
  // The line keeps its given start, y 5 and x 10; it is not turned round to begin at the top.
  EXPECT_EQ(w[2], 0x0005000Au);
  EXPECT_EQ(w[3], 0x0000FFFBu);  // minor - major = -5, minor 0
  // The top three bits of the low half give the direction and the 13 below them the length.
  EXPECT_EQ(w[4] & 0xE000, 0x6000u);
  EXPECT_EQ(w[4] & 0x1FFF, 5u);
}

TEST_F(LineWords, MixesWithoutThePenSendNoColourWord) {
  struct Case {
    ULONG mix;
    // Bits 16 to 23 carry the raster operation, and 0x8000 announces a colour word. Operations
    // that ignore the pen leave both out, giving four words instead of five. R2_NOP still sends a
    // command here, although DrvStrokePath sends none for it.
    ULONG header;
  } cases[] = {{R2_NOP, 0x58AA0000}, {R2_NOT, 0x58550000}, {R2_BLACK, 0x58000000},
               {R2_WHITE, 0x58FF0000}, {R2_MERGEPEN, 0x58FA8000}, {R2_XORPEN, 0x585A8000}};
  for (const Case& c : cases) {
    Forget();
    ASSERT_TRUE(LineTo(&screen, nullptr, 3, 7, 3, 20, nullptr, c.mix | c.mix << 8));
    Words w = Sent();
    ASSERT_FALSE(w.empty());
    EXPECT_EQ(w[0], c.header) << "mix " << c.mix;
    EXPECT_EQ(w.size(), (c.header & 0x8000) ? 5u : 4u) << "mix " << c.mix;
  }
}

TEST_F(LineWords, RefusalsAndClippedLines) {
  struct Case {
    const char* what;
    LONG x1, y1, x2, y2;
    BYTE complexity;
    RECTL clip, bounds;
    // FALSE leaves the line to the engine, while TRUE with no words means there was nothing to
    // draw. Bounds may run from -512 to 1535 inclusive; -513 or 1536 is refused. The accepted
    // clipped line has seven words because two scissor words join the usual five.
    BOOL result;
    size_t words;
  } cases[] = {
      {"slanted", 0, 0, 10, 3, DC_RECT, {0, 0, 640, 480}, {0, 0, 11, 4}, FALSE, 0},
      {"equal end points", 5, 5, 5, 5, DC_RECT, {0, 0, 640, 480}, {5, 5, 6, 6}, TRUE, 0},
      {"bounds to 1536", 0, 9, 1535, 9, DC_RECT, {0, 0, 640, 480}, {0, 9, 1536, 10}, FALSE, 0},
      {"bounds left of -512", -513, 9, 10, 9, DC_RECT, {0, 0, 640, 480}, {-513, 9, 11, 10},
       FALSE, 0},
      {"bounds at the limits", -512, 9, 1534, 9, DC_RECT, {0, 0, 640, 480},
       {-512, -512, 1535, 1535}, TRUE, 7},
      {"complex clip", 0, 9, 100, 9, DC_COMPLEX, {0, 0, 640, 480}, {0, 9, 101, 10}, FALSE, 0},
      {"clipped to nothing", 0, 9, 100, 9, DC_RECT, {0, 0, 0, 0}, {0, 9, 101, 10}, TRUE, 0},
  };
  for (const Case& c : cases) {
    Forget();
    CLIPOBJ co{};
    co.iDComplexity = c.complexity;
    co.rclBounds = c.clip;
    // LineTo takes a pointer to mutable bounds, so it gets a copy of the constant case.
    RECTL bounds = c.bounds;
    EXPECT_EQ(LineTo(&screen, &co, c.x1, c.y1, c.x2, c.y2, &bounds), c.result) << c.what;
    EXPECT_EQ(Sent().size(), c.words) << c.what;
  }
  Forget();
  CLIPOBJ co{};
  co.iDComplexity = DC_TRIVIAL;
  co.rclBounds = RECTL{4, 2, 200, 100};
  RECTL bounds{10, 20, 31, 21};
  ASSERT_TRUE(LineTo(&screen, &co, 10, 20, 30, 20, &bounds));
  // The scissor is sent even for DC_TRIVIAL. Its corners are inclusive: right 200 and bottom 100
  // become 199 and 99, or 0x006300C7.
  EXPECT_EQ(Sent(), (Words{0x58F0E000, 0x00020004, 0x006300C7, kColour, 0x0014000A, 0x0000FFEC,
                            0xFFF5C014}));
}

TEST_F(LineWords, LinesOnADeviceBitmapLoadThePrimaryDescriptor) {
  ASSERT_TRUE(LineTo(&bitmap, nullptr, 0, 0, 10, 0, nullptr));
  EXPECT_EQ(Sent(), (Words{0x58F08C00, kBitmapBase, kBitmapDescriptor, kColour, 0, 0x0000FFF6,
                            0xFFFAC00A}));
  Forget();
  CLIPOBJ co{};
  co.iDComplexity = DC_RECT;
  co.rclBounds = RECTL{1, 0, 8, 4};
  RECTL bounds{0, 0, 11, 1};
  ASSERT_TRUE(LineTo(&bitmap, &co, 0, 0, 10, 0, &bounds));
  // The order is base, descriptor, scissor, colour, line. The last three words match the unclipped
  // line above: the scissor does the cutting and the geometry stays whole.
  EXPECT_EQ(Sent(), (Words{0x58F0EC00, kBitmapBase, kBitmapDescriptor, 0x00000001, 0x00030007,
                            kColour, 0, 0x0000FFF6, 0xFFFAC00A}));
}

StripBatch Batch(LONG x, LONG y, ULONG flips, std::initializer_list<LONG> lengths) {
  StripBatch b{};
  b.x = x;
  b.y = y;
  b.flips = flips;
  // count serves as the write index and starts at zero through the value initialisation. The list
  // must fit the lengths array.
  for (LONG len : lengths) b.lengths[b.count++] = len;
  return b;
}

TEST_F(LineWords, HorizontalStripsAreOneRectangleEach) {
  SetStrokeTarget(0);
  StripBatch b = Batch(10, 20, 0, {4, 4, 2});
  StripHorizontal(pdev, &b, 0xCC);
  // Each strip starts where the previous one ended, one row down: x 10, 14, 18 and y 20, 21, 22.
  // Every strip is a batch of its own, so the colour is repeated.
  EXPECT_EQ(Batches(), (std::vector<Words>{{0x4BCC8000, kColour, 0x0014000A, 0x00010004},
                                           {0x4BCC8000, kColour, 0x0015000E, 0x00010004},
                                           {0x4BCC8000, kColour, 0x00160012, 0x00010002}}));
  EXPECT_EQ(b.x, 20);
  EXPECT_EQ(b.y, 23);
  Forget();
  // The drawer moved x and y, so the batch must be rebuilt before it is used again.
  b = Batch(10, 20, 0, {4, 4, 2});
  StripHorizontal(pdev, &b, 0x55);
  EXPECT_EQ(Batches(), (std::vector<Words>{{0x4B550000, 0x0014000A, 0x00010004},
                                           {0x4B550000, 0x0015000E, 0x00010004},
                                           {0x4B550000, 0x00160012, 0x00010002}}));
}

TEST_F(LineWords, DiagonalStripsShareOneBatch) {
  SetStrokeTarget(0);
  StripBatch b = Batch(0, 0, 0, {3, 3});
  StripDiagonalHorizontal(pdev, &b, 0xCC);
  // A strip of 3 covers (0,0), (1,1) and (2,2), and the next starts at (3,2): x moves by the
  // length, y by one less. The second command shares the batch, so it drops the colour word and
  // its 0x8000 bit.
  EXPECT_EQ(Batches(), (std::vector<Words>{{0x58CC8000, kColour, 0x00000000, 0x00060000,
                                            0x0002C003, 0x58CC0000, 0x00020003, 0x00060000,
                                            0x0002C003}}));
  EXPECT_EQ(b.x, 6);
  EXPECT_EQ(b.y, 4);
  Forget();
  b = Batch(0, 10, FlipVertical, {3, 2});
  StripDiagonalVertical(pdev, &b, 0xCC);
  // With the axes exchanged and y falling, y moves by the length and x by one less: from (0,10) to
  // (2,7), then to (3,5).
  EXPECT_EQ(Sent(), (Words{0x58CC8000, kColour, 0x000A0000, 0x00060000, 0x00026003, 0x58CC0000,
                            0x00070002, 0x00040000, 0x00016002}));
  EXPECT_EQ(b.x, 3);
  EXPECT_EQ(b.y, 5);
}

TEST_F(LineWords, AStrokeOnABitmapLoadsTheSecondaryDescriptorOnce) {
  SetStrokeTarget(kBitmapBase);
  StripBatch b = Batch(0, 0, 0, {3, 3});
  StripDiagonalHorizontal(pdev, &b, 0xCC);
  StripBatch second = Batch(6, 4, 0, {2});
  StripDiagonalHorizontal(pdev, &second, 0xCC);
  StripBatch third = Batch(8, 5, 0, {5});
  StripHorizontal(pdev, &third, 0xCC);
  // Only the first header has 0x0400, which brings base and descriptor. Later ones keep just
  // 0x1000 to go on using them, even from another drawer, while the colour is sent again in each
  // batch.
  EXPECT_EQ(Batches(),
            (std::vector<Words>{{0x58CC9400, kBitmapBase, kBitmapDescriptor, kColour, 0x00000000,
                                 0x00060000, 0x0002C003, 0x58CC1000, 0x00020003, 0x00060000,
                                 0x0002C003},
                                {0x58CC9000, kColour, 0x00040006, 0x00040000, 0x0001C002},
                                {0x4BCC9000, kColour, 0x00050008, 0x00010005}}));
}

TEST_F(LineWords, UpwardVerticalStripsInBothOrders) {
  SetStrokeTarget(0);
  struct Case {
    bool tiled;
    std::vector<Words> words;
  } cases[] = {
      {true, {{0x4BCC8000, kColour, 0x00060006, 0x00030001},
              {0x4BCC8000, kColour, 0x00090005, 0x00020001}}},
      {false, {{0x49CC8000, kColour, 0x000A0005, 0x00020001},
               {0x49CC8000, kColour, 0x00080006, 0x00030001}}},
  };
  for (const Case& c : cases) {
    Forget();
    pdev->AttributeFlags = c.tiled ? ULONG(AttrWideAlignment) : 0u;
    pdev->TiledPrimary = c.tiled ? 1 : 0;
    StripBatch b = Batch(5, 10, FlipVertical, {2, 3});
    StripVertical(pdev, &b, 0xCC);
    EXPECT_EQ(Batches(), c.words) << (c.tiled ? "tiled" : "linear");
    EXPECT_EQ(b.x, 7);
    EXPECT_EQ(b.y, 5);
  }
}

// Drawers that record the strips they are handed and move the batch on as
// horizontal strips would.
struct Recorded {
  LONG x, y;
  std::vector<LONG> lengths;
};
std::vector<Recorded>& Record() {
  static std::vector<Recorded> r;
  return r;
}
void RecordingDrawer(PDEV*, StripBatch* b, ULONG) {
  // The lengths are copied because the batch belongs to the caller, which may refill it.
  Recorded r{b->x, b->y, std::vector<LONG>(b->lengths, b->lengths + b->count)};
  Record().push_back(r);
  LONG dy = (b->flips & FlipVertical) ? -1 : 1;
  // RasterizeLines depends on this advance: without it, the second batch of a long line would
  // start at the wrong place.
  for (LONG k = 0; k < b->count; ++k) {
    b->x += b->lengths[k];
    b->y += dy;
  }
}
// All four entries are the same, so the strips are recorded whichever drawer is picked, and the
// choice itself is not tested.
const PFN_StripDrawer kRecording[4] = {RecordingDrawer, RecordingDrawer, RecordingDrawer,
                                       RecordingDrawer};

TEST_F(LineWords, RasterizedStripsOfHorizontalAndLongSegments) {
  struct Case {
    const char* what;
    POINTFIX from, to;
    std::vector<Recorded> batches;
  } cases[] = {
      {"left to right", {0, 0}, {160, 0}, {{0, 0, {10}}}},
      {"right to left", {160, 0}, {0, 0}, {{1, 0, {10}}}},
  };
  for (const Case& c : cases) {
    Record().clear();
    RasterizeLines(pdev, &c.from, &c.to, nullptr, 1, nullptr, kRecording, 0, 0xCC);
    ASSERT_EQ(Record().size(), c.batches.size()) << c.what;
    for (size_t i = 0; i < c.batches.size(); ++i) {
      EXPECT_EQ(Record()[i].x, c.batches[i].x) << c.what;
      EXPECT_EQ(Record()[i].y, c.batches[i].y) << c.what;
      EXPECT_EQ(Record()[i].lengths, c.batches[i].lengths) << c.what;
    }
  }
  // A slope of one third over 450 pixels: strips of about 3 pixels, more
  // than 100 of them, in two batches, the second starting where the first
  // left off.
  Record().clear();
  POINTFIX from{0, 0}, to{450 * 16, 150 * 16};
  RasterizeLines(pdev, &from, &to, nullptr, 1, nullptr, kRecording, 0, 0xCC);
  ASSERT_EQ(Record().size(), 2u);
  EXPECT_EQ(Record()[0].lengths.size(), 100u);
  EXPECT_GE(Record()[1].lengths.size(), 50u);
  LONG pixels = 0;
  for (LONG len : Record()[0].lengths) pixels += len;
  EXPECT_EQ(Record()[1].x, pixels);
  EXPECT_EQ(Record()[1].y, 100);
  for (LONG len : Record()[1].lengths) pixels += len;
  // An exact total shows that no pixel is lost or drawn twice where the two batches meet.
  EXPECT_EQ(pixels, 450);
}

TEST_F(LineWords, StrokesThatDrawNothing) {
  LINEATTRS solid{};
  z9::eng::PathObject line({z9::eng::PathFigure{{{0, 0}, {160, 0}}, z9::eng::FigureEnd::Open}});
  EXPECT_TRUE(DrvStrokePath(&screen, line.get(), nullptr, nullptr, &pen, nullptr, &solid,
                            R2_NOP | R2_NOP << 8));
  z9::eng::PathObject empty;
  EXPECT_TRUE(DrvStrokePath(&screen, empty.get(), nullptr, nullptr, &pen, nullptr, &solid,
                            R2_COPYPEN | R2_COPYPEN << 8));
  EXPECT_TRUE(Sent().empty());
  // The same path with a drawing mix does send words, so the silence above came from R2_NOP and
  // not from the setup. Ten pixels become one rectangle of 10 x 1.
  ASSERT_TRUE(DrvStrokePath(&screen, line.get(), nullptr, nullptr, &pen, nullptr, &solid,
                            R2_COPYPEN | R2_COPYPEN << 8));
  EXPECT_EQ(Sent(), (Words{0x4BCC8000, kColour, 0x00000000, 0x0001000A}));
}

}  // namespace
}  // namespace z9test
