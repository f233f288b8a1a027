// The tiled layout: the address formula, the row helpers, and the engine
// drawing into tiled bitmaps at 16 and 32 bpp.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "engine2d/tiling.h"
#include "fixture.h"

namespace z9::board::test {
namespace {

TEST(Engine2DTiling, OffsetsFollowTilesOf128BytesBy16Lines) {
  struct Case {
    uint32_t xb, y, want;
  };
  // Pitch 256 bytes: two tiles per row of tiles.
  const Case cases[] = {{0, 0, 0},       {127, 0, 127},        {128, 0, 2048},
                        {0, 1, 128},     {5, 15, 15 * 128 + 5}, {0, 16, 4096},
                        {130, 17, 6274}, {255, 31, 8191}};
  for (const Case& c : cases) {
    EXPECT_EQ(c.want, tiling::TiledOffset(256, c.xb, c.y)) << c.xb << "," << c.y;
    EXPECT_EQ(0x1000u + c.want,
              tiling::ByteAddress({0x1000, 256, tiling::Layout::Tiled}, c.xb, c.y));
  }
  EXPECT_EQ(0x1000u + 3 * 256 + 7, tiling::ByteAddress({0x1000, 256, tiling::Layout::Linear}, 7, 3));
}

TEST(Engine2DTiling, RowHelpersSplitRowsAtTileColumns) {
  std::vector<uint8_t> mem(8 * 2048, 0);
  std::vector<uint8_t> row(300), back(300, 0);
  // Values run from 1 to 255 and skip zero, so the nonzero count below equals the number of bytes
  // written and exposes a stray write.
  for (size_t i = 0; i < row.size(); ++i) row[i] = uint8_t(1 + i % 255);
  // 300 bytes from line byte 100 of line 18, pitch 512 bytes (4 tiles).
  tiling::WriteTiledRow(mem.data(), 0, 512, 100, 18, row.data(), 300);
  for (uint32_t i = 0; i < 300; ++i) {
    const uint32_t xb = 100 + i;
    // The address is worked out here without the helper. For i = 28, xb is 128, so the byte opens
    // tile 4 + 1 = 5, at 5 * 2048 + 2 * 128 = 10496.
    const uint32_t at = (1 * 4 + xb / 128) * 2048 + 2 * 128 + xb % 128;
    ASSERT_EQ(row[i], mem[at]) << i;
  }
  EXPECT_EQ(300, std::count_if(mem.begin(), mem.end(), [](uint8_t b) { return b != 0; }));
  tiling::ReadTiledRow(mem.data(), 0, 512, 100, 18, back.data(), 300);
  EXPECT_EQ(row, back);
  int runs = 0;
  tiling::ForEachTiledRun(0, 512, 100, 18, 300, [&](uint32_t, uint32_t, uint32_t n) {
    EXPECT_LE(n, 128u);
    ++runs;
  });
  EXPECT_EQ(4, runs);  // 28 + 128 + 128 + 16
}

// The + 1 keeps the pixel at the origin distinct from cleared memory.
uint32_t Unique(uint32_t x, uint32_t y) { return 0x00010000u * y + x + 1; }

struct TiledCase {
  uint32_t bpp;
  uint32_t descriptor;  // upper half
  uint32_t pitchPixels;
};

class Engine2DTiledDestination : public testing::TestWithParam<TiledCase> {};

TEST_P(Engine2DTiledDestination, FillAndUploadLandInTileOrder) {
  const TiledCase tc = GetParam();
  EngineFixture f(256 * 1024, 0);
  f.SetScreen(64, 32);
  const Bitmap bmp{0x10000, tc.pitchPixels, tc.bpp / 8, true};
  const uint32_t mask = tc.bpp == 32 ? ~0u : 0xFFFF;
  // The low half of each descriptor constant is zero, leaving room for the pitch in pixels.
  const uint32_t desc = tc.descriptor | tc.pitchPixels;
  // A fill across a tile column boundary and a tile row boundary.
  const uint32_t fx = tc.bpp == 16 ? 60 : 28;
  EXPECT_EQ(0u, f.Run({0x4BCC8C00, bmp.base, desc, 0x00ABCDEF & mask, Pt(fx, 14), Pt(10, 4)}));
  // A host upload of 9 x 3 pixels at (fx - 3, 30).
  std::vector<uint32_t> words = {0x4BCC0C40, bmp.base, desc, Pt(fx - 3, 30), Pt(9, 3)};
  for (uint32_t y = 0; y < 3; ++y) {
    // Each row starts on a fresh word. At 16 bpp the even pixel takes the low half, so nine pixels
    // fill five words and the last upper half stays zero.
    std::vector<uint32_t> row;
    for (uint32_t x = 0; x < 9; ++x) {
      const uint32_t v = Unique(x, y) & mask;
      if (tc.bpp == 32) {
        row.push_back(v);
      } else if (x % 2 == 0) {
        row.push_back(v);
      } else {
        row.back() |= v << 16;
      }
    }
    words.insert(words.end(), row.begin(), row.end());
  }
  EXPECT_EQ(0u, f.Run(words));
  // The scan covers the full pitch and lines beyond both rectangles, so a pixel landing in the
  // wrong tile fails too.
  for (uint32_t y = 0; y < 40; ++y)
    for (uint32_t x = 0; x < tc.pitchPixels; ++x) {
      uint32_t want = 0;
      if (x >= fx && x < fx + 10 && y >= 14 && y < 18) want = 0x00ABCDEF & mask;
      if (x >= fx - 3 && x < fx + 6 && y >= 30 && y < 33) want = Unique(x - fx + 3, y - 30) & mask;
      ASSERT_EQ(want, f.Get(bmp, x, y)) << x << "," << y;
    }
}

INSTANTIATE_TEST_SUITE_P(Depths, Engine2DTiledDestination,
                         testing::Values(TiledCase{16, 0x12100000, 128},
                                         TiledCase{32, 0x13200000, 64}),
                         [](const auto& info) { return std::to_string(info.param.bpp) + "bpp"; });

TEST(Engine2DTiling, CopyFromTiledScreenIntoLinearBitmap) {
  EngineFixture f(256 * 1024, 0);
  // A tiled 32-bpp screen of 64 pixels pitch through the global descriptor.
  f.engine.SetGlobalDescriptor(0, 0x13200000 | 64 | 9);
  // This describes the same memory as the global descriptor, letting the fixture fill it in tile
  // order.
  const Bitmap screen{0, 64, 4, true}, bmp{0x20000, 32, 4, false};
  f.FillBitmap(screen, 64, 40, Unique);
  // Screen to device bitmap: 0x4BCC0C20 with the destination words only.
  EXPECT_EQ(0u, f.Run({0x4BCC0C20, bmp.base, Desc(32, 32), Pt(25, 10), Pt(0, 0), Pt(20, 20)}));
  for (uint32_t y = 0; y < 22; ++y)
    for (uint32_t x = 0; x < 32; ++x)
      ASSERT_EQ(x < 20 && y < 20 ? Unique(x + 25, y + 10) : 0u, f.Get(bmp, x, y))
          << x << "," << y;
}

}  // namespace
}  // namespace z9::board::test
