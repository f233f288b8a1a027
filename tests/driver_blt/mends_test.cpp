// Where the driver deliberately departs from the letter of its design:
// each departure, and the dithering and brush alignment arithmetic.
#include <cstring>

#include "blt/blt.h"
#include "blt/dither.h"
#include "blt_rig.h"
#include "engine/palette.h"
#include "engine/xlate.h"

namespace z9test {
namespace {

using z9::eng::BrushObject;
using z9::eng::ClipObject;
using z9::eng::Region;
using z9::eng::XlateObject;

constexpr uint32_t Pt(uint32_t x, uint32_t y) { return x | y << 16; }

TEST(DitherVertices, EveryColourGivesAtMostFourEntriesCoveringTheCell) {
  DitherVertex list[4];
  for (ULONG rgb = 0; rgb < 0x1000000; rgb += 1) {
    DitherVertex* end = FindDitherVertices(rgb, list);
    ULONG total = 0;
    for (DitherVertex* e = list; e != end; ++e) {
      ASSERT_GT(e->Count, 0u) << Hex(rgb);
      ASSERT_LT(e->Vertex, 16u) << Hex(rgb);
      total += e->Count;
    }
    ASSERT_EQ(total, 64u) << Hex(rgb);
  }
}

TEST(DitherVertices, PureRedAndMidGreyAreOneVertex) {
  struct Case {
    ULONG rgb;
    ULONG vertex;
    BYTE index;
  };
  for (Case c : {Case{0x0000FF, 9, 249}, Case{0x808080, 7, 248}, Case{0xFFFFFF, 15, 255},
                 Case{0x000000, 0, 0}}) {
    DitherVertex list[4];
    DitherVertex* end = FindDitherVertices(c.rgb, list);
    ASSERT_EQ(end - list, 1) << Hex(c.rgb);
    EXPECT_EQ(list[0].Count, 64u);
    EXPECT_EQ(list[0].Vertex, c.vertex);
    BYTE cell[64];
    BuildDitherPattern(cell, list, end);
    for (BYTE b : cell) ASSERT_EQ(b, c.index) << Hex(c.rgb);
  }
}

TEST(DitherVertices, MixedColoursPlaceTheMinorEntriesInDitherOrder) {
  // R = 100, G = 50, B = 0: region one, Vmax 25, Vmid 12, Vmin 0:
  // (14, T0) (26, T1) (24, T3); the filler is the largest, T1.
  DitherVertex list[4];
  DitherVertex* end = FindDitherVertices(0x003264, list);
  ASSERT_EQ(end - list, 3);
  EXPECT_EQ(list[0].Count, 14u);
  EXPECT_EQ(list[1].Count, 26u);
  EXPECT_EQ(list[2].Count, 24u);
  BYTE cell[64];
  BuildDitherPattern(cell, list, end);
  const BYTE first = DitherPaletteIndex[list[0].Vertex];
  const BYTE third = DitherPaletteIndex[list[2].Vertex];
  const BYTE filler = DitherPaletteIndex[list[1].Vertex];
  for (int k = 0; k < 64; ++k) {
    const BYTE expected = k < 14 ? first : k < 40 ? filler : third;
    ASSERT_EQ(cell[DitherOrder[k]], expected) << k;
  }
}

TEST(DitherColor, MonochromeSetsTheFirstPositionsOfTheOrder) {
  ULONG cell[8];
  EXPECT_EQ(DrvDitherColor(nullptr, DM_MONOCHROME, 0xFFFFFF, cell), ULONG(DCR_DRIVER));
  for (ULONG row : cell) EXPECT_EQ(row, 0xFFu);
  DrvDitherColor(nullptr, DM_MONOCHROME, 0x000000, cell);
  for (ULONG row : cell) EXPECT_EQ(row, 0u);
  // Pure red: grey 76, 19 positions.
  DrvDitherColor(nullptr, DM_MONOCHROME, 0x0000FF, cell);
  ULONG expected[8] = {};
  for (int k = 0; k < 19; ++k) expected[DitherOrder[k] / 8] |= 0x80u >> (DitherOrder[k] % 8);
  EXPECT_EQ(std::memcmp(cell, expected, sizeof cell), 0);
}

// Dithers are palette indices: only an 8-bpp mode realises them; at 16 and
// 32 bpp the realisation is refused and the engine uses the solid colour.
TEST(DitherColor, RealisedAndOfferedOnlyAt8Bpp) {
  for (ULONG bpp : {8u, 16u, 32u}) {
    BltRig rig(z9::miniport::Chip::A, 640, 480, bpp);
    ASSERT_TRUE(rig.ok()) << rig.error();
    ULONG cell[16] = {};
    const ULONG answer = rig.device().DitherColor(DM_DEFAULT, 0x3080C0, cell);
    BrushObject brush(nullptr, nullptr, nullptr, RB_DITHERCOLOR | 0x3080C0, rig.screen());
    auto realize = rig.device().table().Get<INDEX_DrvRealizeBrush>();
    const BOOL realised = realize(brush.get(), rig.screen(), nullptr, nullptr, nullptr,
                                  RB_DITHERCOLOR | 0x3080C0);
    if (bpp == 8) {
      EXPECT_EQ(answer, ULONG(DCR_DRIVER));
      ASSERT_TRUE(realised);
      auto* realized = static_cast<RealizedBrush*>(brush.realization);
      EXPECT_EQ(std::memcmp(PatternOf(realized), cell, 64), 0);
      EXPECT_EQ(realized->OriginX, kNoOrigin);
    } else {
      EXPECT_EQ(answer, ULONG(DCR_SOLID)) << bpp;
      EXPECT_FALSE(realised) << bpp;
    }
  }
}

TEST(AlignBrush, MonochromeRowsRotateToTheOrigin) {
  PDEV pdev{};
  pdev.BytesPerPixel = 4;
  pdev.PatternBytes = 256;
  std::vector<BYTE> storage(RealizedBrushBytes(&pdev));
  auto* brush = reinterpret_cast<RealizedBrush*>(storage.data());
  brush->Flags = RealizedMono;
  for (int r = 0; r < 8; ++r) PatternOf(brush)[2 * r] = BYTE(0x81 + r);
  AlignBrush(&pdev, brush, POINTL{3, 2});
  EXPECT_EQ(brush->OriginX, 3);
  EXPECT_EQ(brush->OriginY, 2);
  // Row 0 (0x81) rotated right by 3 is aligned byte 2; row 6 is byte 0.
  EXPECT_EQ(brush->Aligned[2], BYTE(0x30));
  EXPECT_EQ(brush->Aligned[0], BYTE(((0x87 >> 3) | (0x87 << 5)) & 0xFF));
}

TEST(AlignBrush, ColourRowsRotateToTheOrigin) {
  PDEV pdev{};
  pdev.BytesPerPixel = 2;
  pdev.PatternBytes = 128;
  std::vector<BYTE> storage(RealizedBrushBytes(&pdev));
  auto* brush = reinterpret_cast<RealizedBrush*>(storage.data());
  brush->Flags = 0;
  auto* pixels = reinterpret_cast<USHORT*>(PatternOf(brush));
  for (int i = 0; i < 64; ++i) pixels[i] = USHORT(i);
  AlignBrush(&pdev, brush, POINTL{-3, 9});
  const auto* aligned = reinterpret_cast<const USHORT*>(brush->Aligned);
  // Aligned pixel (px, py) is pattern pixel ((px - x) mod 8, (py - y) mod 8).
  for (int py = 0; py < 8; ++py)
    for (int px = 0; px < 8; ++px)
      ASSERT_EQ(aligned[py * 8 + px], ((py - 9) & 7) * 8 + ((px + 3) & 7)) << px << "," << py;
}

class Mends : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(rig.ok()) << rig.error();
    rig.TakeBatches();
  }
  BltRig rig{z9::miniport::Chip::B, 640, 480, 32};
};

TEST_F(Mends, A24By24PatternWhoseRightThirdDiffersIsNotRealised) {
  auto realize = rig.device().table().Get<INDEX_DrvRealizeBrush>();
  for (bool repeats : {true, false}) {
    HostBitmap pattern(SIZEL{24, 24}, BMF_32BPP);
    for (LONG y = 0; y < 24; ++y)
      for (LONG x = 0; x < 24; ++x) {
        ULONG v = ULONG((x % 8) * 8 + y % 8);
        if (!repeats && x >= 16) v = 0xFF;
        std::memcpy(static_cast<BYTE*>(pattern.so->pvScan0) + y * pattern.so->lDelta + 4 * x, &v, 4);
      }
    BrushObject brush(pattern.so, nullptr, nullptr, z9::eng::HS_DDI_MAX, rig.screen());
    EXPECT_EQ(realize(brush.get(), rig.screen(), pattern.so, nullptr, nullptr, z9::eng::HS_DDI_MAX),
              repeats ? TRUE : FALSE);
  }
}

// Only a ROP that reads the source uploads an 8-bpp source; a pattern ROP
// with a source present is a fill.
TEST_F(Mends, AnEightBitSourceIsUploadedOnlyForSourceRops) {
  HostBitmap source(SIZEL{64, 64}, BMF_8BPP);
  std::vector<ULONG> table(256, 0x00ABCDEF);
  XlateObject xlate(table);
  BrushObject brush(0x00112233, rig.screen());
  ClipObject clip(Region(RECTL{0, 0, 30, 30}), RECTL{10, 10, 40, 40});
  POINTL from{0, 0};
  ASSERT_TRUE(rig.BitBlt(rig.screen(), source.so, nullptr, clip.get(), xlate.get(), {10, 10, 40, 40},
                         &from, brush.get(), nullptr, 0x5A5A));
  EXPECT_EQ(Words(rig.TakeWords()), Words({0x4B5A8000, 0x00112233, Pt(10, 10), Pt(20, 20)}));
  ASSERT_TRUE(rig.BitBlt(rig.screen(), source.so, nullptr, clip.get(), xlate.get(), {10, 10, 40, 40},
                         &from, brush.get(), nullptr, 0x6666));
  std::vector<Batch> rows = rig.TakeBatches();
  ASSERT_EQ(rows.size(), 20u);
  EXPECT_EQ(rows[0].words[0], 0x4B660040u);
  EXPECT_EQ(rows[0].words[3], 0x00ABCDEFu);
}

// Different bitmaps: the direction bits are ORed into the header and forced
// to left to right, top to bottom, whatever the caller passed.
TEST_F(Mends, DirectionBitsBetweenDifferentBitmapsAreForcedForward) {
  SURFOBJ* a = rig.DeviceBitmap(64, 64);
  SURFOBJ* b = rig.DeviceBitmap(64, 64);
  ASSERT_TRUE(a && b);
  PDEV* pdev = rig.pdev();
  const OffscreenNode* na = reinterpret_cast<DeviceSurface*>(a->dhsurf)->Node();
  const OffscreenNode* nb = reinterpret_cast<DeviceSurface*>(b->dhsurf)->Node();
  rig.TakeBatches();
  for (ULONG dir : {GE_OP_RECT_FORWARD, GE_OP_RECT, ULONG(GE_OP_RECT | GE_YINC)}) {
    SetDestination(pdev, nb);
    SetSource(pdev, na);
    const RECTL r{4, 5, 14, 25};
    const POINTL from{1, 2};
    ASSERT_TRUE(BitBltRects(pdev, dir, 0, &r, &from, a, 0xCC, nullptr, 1, &r));
    std::vector<uint32_t> words = rig.TakeWords();
    ASSERT_EQ(words.size(), 8u) << Hex(dir);
    EXPECT_EQ(words[0], 0x4BCC0D40u) << Hex(dir);
    EXPECT_EQ(Words({words[5], words[6], words[7]}), Words({Pt(1, 2), Pt(4, 5), Pt(10, 20)}))
        << Hex(dir);
  }
}

// Within one bitmap a caller that passes no direction gets the one the
// overlap needs, not a header without an operation.
TEST_F(Mends, ACopyWithinOneBitmapWithoutDirectionBitsWalksAgainstTheOverlap) {
  PDEV* pdev = rig.pdev();
  const OffscreenNode* screen = reinterpret_cast<DeviceSurface*>(rig.screen()->dhsurf)->Node();
  SetDestination(pdev, screen);
  SetSource(pdev, screen);
  const RECTL r{15, 12, 35, 32};
  const POINTL from{10, 10};
  ASSERT_TRUE(BitBltRects(pdev, 0, 0, &r, &from, rig.screen(), 0xCC, nullptr, 1, &r));
  EXPECT_EQ(Words(rig.TakeWords()), Words({0x48CC0020, Pt(29, 29), Pt(34, 31), Pt(20, 20)}));
}

// A copy within the screen that the engine must draw (a palette
// translation in an 8-bpp mode) is given one scratch surface as both
// source and target.
TEST(MendsAt8Bpp, ACopyWithinOneAllocationFallsBackThroughOneScratchSurface) {
  BltRig rig(z9::miniport::Chip::A, 640, 480, 8);
  ASSERT_TRUE(rig.ok()) << rig.error();
  for (z9::frontend::Canvas* k : {&rig.canvas(), &rig.reference()}) {
    k->FillRects(nullptr, {RECTL{0, 0, 640, 480}}, z9::frontend::Brush::Solid(0x0000FF), 0xF0F0);
    k->FillRects(nullptr, {RECTL{50, 50, 150, 120}},
                 z9::frontend::Brush::Hatched(HS_CROSS, 0xFF0000, 0x00FF00), 0xF0F0);
  }
  PDEV* pdev = rig.pdev();
  BYTE* untouched = pdev->VideoMemoryBase + 4096;
  pdev->MemorySurface2->pvScan0 = untouched;
  std::vector<ULONG> table(256);
  for (ULONG i = 0; i < 256; ++i) table[i] = 255 - i;
  XlateObject xlate(table);
  for (int side = 0; side < 2; ++side) {
    SURFOBJ* screen = side ? rig.reference().screen() : rig.screen();
    RECTL r{60, 60, 200, 160};
    POINTL from{50, 50};
    if (side == 0)
      rig.BitBlt(screen, screen, nullptr, nullptr, xlate.get(), r, &from, nullptr, nullptr, 0xCCCC);
    else
      EngBitBlt(screen, screen, nullptr, nullptr, xlate.get(), &r, &from, nullptr, nullptr, nullptr,
                0xCCCC);
  }
  EXPECT_EQ(rig.Mismatches(), 0u);
  EXPECT_EQ(pdev->MemorySurface2->pvScan0, untouched);
}

// DrvCopyBits: a host source of the mode's format into a device bitmap held
// in host memory goes through DrvBitBlt; between two plain host bitmaps
// the engine copies.
TEST_F(Mends, CopyBitsIntoADeviceBitmapHeldInHostMemory) {
  SURFOBJ* bitmap = rig.DeviceBitmap(40, 30);
  ASSERT_NE(bitmap, nullptr);
  auto* record = reinterpret_cast<DeviceSurface*>(bitmap->dhsurf);
  // A stretch from it moves it to host memory.
  auto stretch = rig.device().table().Get<INDEX_DrvStretchBlt>();
  RECTL d{0, 0, 4, 4}, s{0, 0, 40, 30};
  ASSERT_TRUE(stretch(rig.screen(), bitmap, nullptr, nullptr, nullptr, nullptr, nullptr, &d, &s,
                      nullptr, COLORONCOLOR));
  ASSERT_EQ(record->Location, SurfaceLocation::SystemMemory);
  HostBitmap source(SIZEL{40, 30}, BMF_32BPP);
  auto copyBits = rig.device().table().Get<INDEX_DrvCopyBits>();
  RECTL r{5, 6, 25, 26};
  POINTL from{3, 4};
  ASSERT_TRUE(copyBits(bitmap, source.so, nullptr, nullptr, &r, &from));
  SURFOBJ* dib = record->Dib();
  for (LONG y = 6; y < 26; ++y)
    ASSERT_EQ(std::memcmp(static_cast<BYTE*>(dib->pvScan0) + y * dib->lDelta + 5 * 4,
                          static_cast<BYTE*>(source.so->pvScan0) + (y - 2) * source.so->lDelta + 3 * 4,
                          20 * 4),
              0)
        << y;
  HostBitmap plain(SIZEL{40, 30}, BMF_32BPP);
  ASSERT_TRUE(copyBits(plain.so, source.so, nullptr, nullptr, &r, &from));
  EXPECT_EQ(std::memcmp(static_cast<BYTE*>(plain.so->pvScan0) + 6 * plain.so->lDelta + 20,
                        static_cast<BYTE*>(source.so->pvScan0) + 4 * source.so->lDelta + 12, 80),
            0);
}

}  // namespace
}  // namespace z9test
