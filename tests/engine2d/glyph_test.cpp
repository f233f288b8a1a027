// Glyph commands: the compact form with a signed origin, and the clipped
// form, including the shifted variant for glyphs left of column 0.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "fixture.h"

namespace z9::board::test {
namespace {

constexpr uint32_t kInk = 0x00FEDCBA, kPaper = 0x33333333;

// Packs glyph rows of (w + 7) / 8 bytes into words, bytes in memory order.
std::vector<uint32_t> Pack(const std::vector<uint8_t>& bytes) {
  std::vector<uint32_t> words((bytes.size() + 3) / 4, 0);
  std::memcpy(words.data(), bytes.data(), bytes.size());
  return words;
}

bool GlyphBit(const std::vector<uint8_t>& bytes, int w, int col, int row) {
  const int rowBytes = (w + 7) / 8;
  return (bytes[row * rowBytes + col / 8] >> (7 - col % 8)) & 1;
}

// What the glyph at (left, top) looks like through a clip (inclusive).
void ExpectGlyph(const EngineFixture& f, const std::vector<uint8_t>& bytes, int w, int h,
                 int left, int top, int cl, int ct, int cr, int cb) {
  for (int y = 0; y < 24; ++y)
    for (int x = 0; x < 32; ++x) {
      const int col = x - left, row = y - top;
      const bool on = col >= 0 && col < w && row >= 0 && row < h && x >= cl && x <= cr &&
                      y >= ct && y <= cb && GlyphBit(bytes, w, col, row);
      ASSERT_EQ(on ? kInk : kPaper, f.Get(f.screen, x, y)) << x << "," << y;
    }
}

TEST(Engine2DGlyph, OriginMinusOneAtColumnZeroLosesTheFirstColumn) {
  EngineFixture f(64 * 1024, 0x33);
  f.SetScreen(32, 32);
  const std::vector<uint8_t> bytes = {0xFF, 0x81, 0xC3};  // 8 x 3
  std::vector<uint32_t> words = {0x63CC8260, kInk, Pt(0, 2), 0x030800FF};
  for (uint32_t w : Pack(bytes)) words.push_back(w);
  EXPECT_EQ(0u, f.Run(words));
  ExpectGlyph(f, bytes, 8, 3, -1, 2, 0, 0, 31, 23);
}

TEST(Engine2DGlyph, WideGlyphRowsKeepTheirBytePadding) {
  EngineFixture f(64 * 1024, 0x33);
  f.SetScreen(32, 32);
  // 12 x 3: two bytes per row, the last 4 bits of each row are padding.
  const std::vector<uint8_t> bytes = {0xA5, 0xFF, 0x0F, 0xF0, 0x81, 0x8F};
  std::vector<uint32_t> words = {0x63CC8260, kInk, Pt(5, 7), 0x030C0002};
  for (uint32_t w : Pack(bytes)) words.push_back(w);
  EXPECT_EQ(0u, f.Run(words));
  ExpectGlyph(f, bytes, 12, 3, 7, 7, 0, 0, 31, 23);
}

TEST(Engine2DGlyph, ClippedFormDrawsAtOriginThroughTheClipRectangle) {
  EngineFixture f(64 * 1024, 0x33);
  f.SetScreen(32, 32);
  std::vector<uint8_t> bytes;
  for (int i = 0; i < 2 * 6; ++i) bytes.push_back(uint8_t(0x5B * (i + 1)));  // 10 x 6
  // Position (8, 9), origin (1, -2); clip (10, 8)-(14, 11) inclusive.
  std::vector<uint32_t> words = {0x67CCE260, Pt(10, 8), Pt(14, 11), kInk, Pt(8, 9),
                                 1, uint32_t(-2), 10, 6};
  for (uint32_t w : Pack(bytes)) words.push_back(w);
  EXPECT_EQ(0u, f.Run(words));
  ExpectGlyph(f, bytes, 10, 6, 9, 7, 10, 8, 14, 11);
}

// The shifted form for a glyph at X = -3 with ox = 1 and cx = 10: L = -2, the
// bits shifted left by s = 2 as one stream, sent at P = 0 with the clip's
// right edge pulled in to R = 7.
TEST(Engine2DGlyph, ShiftedFormForAGlyphLeftOfColumnZero) {
  EngineFixture f(64 * 1024, 0x33);
  f.SetScreen(32, 32);
  const int cx = 10, cy = 4, s = 2;
  std::vector<uint8_t> bytes = {0xFF, 0xC0, 0x81, 0x40, 0xAA, 0x80, 0x3C, 0xC0};
  // Shift the whole bit stream left by s bits (bytes in memory order, most
  // significant bit first); bits past the end are 0.
  std::vector<uint8_t> shifted(bytes.size(), 0);
  for (size_t i = 0; i < bytes.size(); ++i) {
    const uint8_t next = i + 1 < bytes.size() ? bytes[i + 1] : 0;
    shifted[i] = uint8_t(bytes[i] << s | next >> (8 - s));
  }
  const int y = 5, oy = 1;
  const uint32_t br = (20u - 1) << 16 | 7;  // min(R = 7, right - 1 = 30)
  std::vector<uint32_t> words = {0x67CCE260, Pt(0, 0), br, kInk, Pt(0, y), 0, uint32_t(oy),
                                 uint32_t(cx), uint32_t(cy)};
  for (uint32_t w : Pack(shifted)) words.push_back(w);
  EXPECT_EQ(0u, f.Run(words));
  // The original glyph at L = -2, seen through columns 0..7.
  ExpectGlyph(f, bytes, cx, cy, -2, y + oy, 0, 0, 7, 19);
}

TEST(Engine2DGlyph, OpaqueGlyphSendsBackgroundToo) {
  EngineFixture f(64 * 1024, 0x33);
  f.SetScreen(32, 32);
  // Without source transparency the 0 bits take the background colour.
  EXPECT_EQ(0u, f.Run({0x63CC8060, kInk, 0x00000011, Pt(2, 2), 0x01040000, 0x000000A0}));
  const uint32_t want[6] = {kPaper, kPaper, kInk, 0x11, kInk, 0x11};
  for (uint32_t x = 0; x < 6; ++x) EXPECT_EQ(want[x], f.Get(f.screen, x, 2)) << x;
  EXPECT_EQ(kPaper, f.Get(f.screen, 6, 2));
}

}  // namespace
}  // namespace z9::board::test
