// The memory aperture: linear view, tiled windows and the gap between.
#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include "board_fixture.h"
#include "engine/bus_device.h"

namespace z9::board::test {
namespace {

// Byte (xb, y) of a tiled surface, computed here from the tile geometry:
// tiles of 128 bytes x 16 lines stored one after another, in rows of tiles.
uint32_t TiledByte(uint32_t base, uint32_t pitch, uint32_t xb, uint32_t y) {
  const uint32_t tileRow = y / 16, tileColumn = xb / 128;
  const uint32_t tileIndex = tileRow * (pitch / 128) + tileColumn;
  return base + tileIndex * 2048 + (y % 16) * 128 + (xb % 128);
}

uint32_t PatternPixel(uint32_t x, uint32_t y, uint32_t bpp) {
  const uint32_t v = (x * 0x9E3779B1u) ^ (y * 0x85EBCA77u) ^ 0x5A5A1234;
  return bpp == 2 ? v & 0xFFFF : v;
}

struct RoundTripCase {
  ChipVariant variant;
  uint32_t bpp;  // bytes per pixel
  uint32_t width, height;
  uint32_t base;
};

class TiledWindow : public ::testing::TestWithParam<RoundTripCase> {};

uint32_t TileWord(ChipVariant v, uint32_t bpp, uint32_t width, uint32_t base) {
  // The descriptor as the mode set and DirectDraw build it.
  const uint32_t columns = bpp == 2 ? (width + 63) / 64 : (width + 31) / 32;
  const uint32_t type = bpp == 2 ? 0x80000000u : 0xC0000000u;
  if (v == ChipVariant::C) return type | (columns << 20) | (base / 32);
  return type | (columns << 24) | base;
}

TEST_P(TiledWindow, PixelsWrittenThroughTheWindowRoundTripAndLieInTileOrder) {
  const RoundTripCase c = GetParam();
  Board board(Config(c.variant), z9::eng::SystemHost());
  Bus bus(board);
  const uint32_t window = 1;  // window n at 0x2000000 + n * 16 MB
  bus.W32(0x48C40 + 4 * window, TileWord(c.variant, c.bpp, c.width, c.base));
  const uint32_t stride = (c.variant == ChipVariant::C && c.bpp == 2) ? 4096 : 8192;
  const uint32_t pitch = (c.bpp == 2 ? (c.width + 63) / 64 : (c.width + 31) / 32) * 128;
  auto* view = static_cast<uint8_t*>(board.MapView(0x2000000 + window * 0x1000000, 0x1000000));
  ASSERT_NE(view, nullptr);

  for (uint32_t y = 0; y < c.height; ++y)
    for (uint32_t x = 0; x < c.width; ++x) {
      uint8_t* at = view + y * stride + x * c.bpp;
      if (c.bpp == 2) WRITE_REGISTER_USHORT(reinterpret_cast<USHORT*>(at), static_cast<USHORT>(PatternPixel(x, y, 2)));
      else WRITE_REGISTER_ULONG(reinterpret_cast<ULONG*>(at), PatternPixel(x, y, 4));
    }
  // Read back through the window, one row at a time with the buffer form.
  std::vector<uint8_t> row(c.width * c.bpp);
  for (uint32_t y = 0; y < c.height; ++y) {
    READ_REGISTER_BUFFER_UCHAR(view + y * stride, row.data(), static_cast<ULONG>(row.size()));
    for (uint32_t x = 0; x < c.width; ++x) {
      uint32_t v = 0;
      std::memcpy(&v, &row[x * c.bpp], c.bpp);
      ASSERT_EQ(v, PatternPixel(x, y, c.bpp)) << x << "," << y;
    }
  }
  // Video memory read linearly is in tile order.
  const uint8_t* mem = board.VideoMemory();
  for (uint32_t y = 0; y < c.height; y += 7)
    for (uint32_t x = 0; x < c.width; x += 5) {
      uint32_t v = 0;
      std::memcpy(&v, mem + TiledByte(c.base, pitch, x * c.bpp, y), c.bpp);
      ASSERT_EQ(v, PatternPixel(x, y, c.bpp)) << x << "," << y;
    }
  // The 2D engine sees the same picture: copy the tiled surface to a linear
  // one (source: secondary descriptor loaded, destination: primary loaded).
  const uint32_t linearBase = 0x400000, bitsPerPixel = c.bpp * 8;
  const uint32_t linearPitch = (c.width + 7) & ~7u;  // pitches are whole multiples of 8 pixels
  const uint32_t tiledCode = c.bpp == 2 ? 0x12 : 0x13;
  const std::vector<uint32_t> copy = {
      0x4BCC0D40,                                            // SRCCOPY, secondary source, primary destination
      c.base, (pitch / c.bpp) | bitsPerPixel << 16 | tiledCode << 24,
      linearBase, linearPitch | bitsPerPixel << 16 | 0x10u << 24,
      0, 0, c.width | c.height << 16};
  CommandBuffer cb(board, 1);
  cb.Kick(0, copy);
  cb.bus().WaitIdle();
  EXPECT_EQ(board.Faults().Total(), 0u);
  for (uint32_t y = 0; y < c.height; ++y)
    for (uint32_t x = 0; x < c.width; ++x) {
      uint32_t v = 0;
      std::memcpy(&v, mem + linearBase + (y * linearPitch + x) * c.bpp, c.bpp);
      ASSERT_EQ(v, PatternPixel(x, y, c.bpp)) << x << "," << y;
    }
  EXPECT_TRUE(board.UnmapView(view));
}

INSTANTIATE_TEST_SUITE_P(Depths, TiledWindow,
                         ::testing::Values(RoundTripCase{ChipVariant::A, 2, 200, 40, 0x100000},
                                           RoundTripCase{ChipVariant::B, 4, 100, 33, 0x180000},
                                           RoundTripCase{ChipVariant::C, 2, 130, 20, 0x100000},
                                           RoundTripCase{ChipVariant::C, 4, 70, 17, 0x200000}),
                         [](const auto& info) { return std::string(1, "ABC"[int(info.param.variant)]) + "_" + std::to_string(info.param.bpp * 8) + "bpp_" + std::to_string(info.param.width) + "x" + std::to_string(info.param.height); });

TEST(MemoryAperture, OneViewHoldsTheLinearMemoryAndTheWindows) {
  Board board(Config(ChipVariant::A, 8u << 20), z9::eng::SystemHost());
  Bus bus(board);
  bus.W32(0x48C40, 0xC0000000u | (4u << 24));  // window 0: 32-bit tiles, 4 columns, offset 0
  auto* view = static_cast<uint8_t*>(board.MapView(0, 0x6000000));
  ASSERT_NE(view, nullptr);
  // The linear part is plain memory shared with the board.
  view[12345] = 0x77;
  EXPECT_EQ(board.VideoMemory()[12345], 0x77);
  // Pixel (3, 20) through window 0 lands in the second row of tiles.
  WRITE_REGISTER_ULONG(reinterpret_cast<ULONG*>(view + 0x2000000 + 20 * 8192 + 3 * 4), 0xCAFEF00D);
  uint32_t v;
  std::memcpy(&v, view + TiledByte(0, 512, 12, 20), 4);
  EXPECT_EQ(v, 0xCAFEF00Du);
  // Bytes past the surface's pitch are not backed.
  WRITE_REGISTER_ULONG(reinterpret_cast<ULONG*>(view + 0x2000000 + 600), 0x12345678);
  EXPECT_EQ(READ_REGISTER_ULONG(reinterpret_cast<ULONG*>(view + 0x2000000 + 600)), 0u);
  EXPECT_EQ(board.Faults().bus, 0u);
  // The gap between video memory and the windows faults.
  EXPECT_EQ(READ_REGISTER_ULONG(reinterpret_cast<ULONG*>(view + (8u << 20) + 64)), 0xFFFFFFFFu);
  EXPECT_EQ(board.Faults().bus, 1u);
  // A window whose descriptor is off faults too.
  READ_REGISTER_ULONG(reinterpret_cast<ULONG*>(view + 0x3000000));
  EXPECT_EQ(board.Faults().bus, 2u);
  EXPECT_TRUE(board.UnmapView(view));
  EXPECT_FALSE(board.UnmapView(view));
}

TEST(MemoryAperture, ViewsOutsideTheApertureAreRefused) {
  Board board(Config(ChipVariant::A), z9::eng::SystemHost());
  EXPECT_EQ(board.MapView(0x5FFF000, 0x2000), nullptr);
  EXPECT_EQ(board.MapView(100, 4096), nullptr);
  EXPECT_EQ(board.MapView(0, 0), nullptr);
}

}  // namespace
}  // namespace z9::board::test

namespace z9::board::test {
namespace {

// Register ranges have no backing memory: only the register-access routines
// reach them, a plain dereference faults at once.
TEST(MemoryApertureDeathTest, PlainDereferencesOfRoutedRangesFault) {
  Board board(Config(ChipVariant::A, 1u << 20), z9::eng::SystemHost());
  auto* view = static_cast<uint8_t*>(board.MapView(0, 0x6000000));
  ASSERT_NE(view, nullptr);
  auto* regs = static_cast<uint8_t*>(board.RegisterAperture());
  EXPECT_DEATH({ (void)*reinterpret_cast<volatile uint32_t*>(view + 0x2000000); }, "");
  EXPECT_DEATH({ (void)*reinterpret_cast<volatile uint32_t*>(view + (1u << 20)); }, "");
  EXPECT_DEATH({ (void)*reinterpret_cast<volatile uint32_t*>(regs + 0x48C60); }, "");
  // The linear part is ordinary memory.
  view[100] = 5;
  EXPECT_EQ(board.VideoMemory()[100], 5);
}

// A view of video memory alone is followed by a guard page: reading or
// writing just past its end faults instead of reaching other memory. The
// test puts readable memory right above a hole that the view fits, where a
// top-down allocator places it, so that without the guard the access past
// the end would land in that memory.
TEST(WindowDeathTest, AccessJustPastALinearViewFaults) {
  Board board(Config(ChipVariant::A, 1u << 20), z9::eng::SystemHost());
  const size_t page = size_t(sysconf(_SC_PAGESIZE)), hole = (1u << 20) + page;
  auto* area = static_cast<uint8_t*>(
      mmap(nullptr, hole + page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
  ASSERT_NE(area, MAP_FAILED);
  munmap(area, hole);  // the hole, with a readable page above it
  auto* view = static_cast<uint8_t*>(board.MapView(0, 1u << 20));
  ASSERT_NE(view, nullptr);
  view[(1u << 20) - 1] = 7;
  EXPECT_EQ(board.VideoMemory()[(1u << 20) - 1], 7);
  EXPECT_DEATH({ (void)*reinterpret_cast<volatile uint8_t*>(view + (1u << 20)); }, "");
  EXPECT_DEATH({ *reinterpret_cast<volatile uint8_t*>(view + (1u << 20) + page - 1) = 1; }, "");
  EXPECT_TRUE(board.UnmapView(view));
  munmap(area + hole, page);
}

}  // namespace
}  // namespace z9::board::test
