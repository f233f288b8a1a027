// Scan-out: the picture from the primary stream, the DAC, gamma, the
// pointer, the overlay unit and the flat-panel expansion, each against a
// picture computed here.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "board_fixture.h"
#include "engine/bus_device.h"

namespace z9::board::test {
namespace {

// The low bytes of value go in first on a little-endian host, so bytes = 2 stores one 16 bpp pixel
// and 4 one 32 bpp pixel. The offset counts bytes from the start of video memory, so callers scale
// pixel indices themselves.
void Store(Board& b, uint32_t offset, uint32_t value, uint32_t bytes) {
  std::memcpy(b.VideoMemory() + offset, &value, bytes);
}

// One index write is enough: the index steps on by itself after each third data write, so the
// entries land at 0, 1, 2 and so on, red first.
void LoadDacThroughPorts(Bus& bus, const std::vector<std::array<uint8_t, 3>>& entries) {
  bus.W8(0x83C8, 0);
  for (const auto& e : entries)
    for (uint8_t c : e) bus.W8(0x83C9, c);
}

void ExpectPicture(const z9::Image& got, const z9::Image& want) {
  // A failed ASSERT returns from this helper only and the calling test goes on. The size checks
  // come first because the loop below reads got at the coordinates of want.
  ASSERT_EQ(got.width, want.width);
  ASSERT_EQ(got.height, want.height);
  int mismatches = 0;
  for (int y = 0; y < want.height; ++y)
    for (int x = 0; x < want.width; ++x)
      if (got.at(x, y) != want.at(x, y) && ++mismatches <= 5)
        ADD_FAILURE() << "pixel " << x << "," << y << ": got " << std::hex << got.at(x, y) << " want "
                      << want.at(x, y);
  // The count covers every differing pixel, while only the first five are listed one by one above.
  EXPECT_EQ(mismatches, 0);
  if (mismatches) {
    // Both pictures and their difference, for a look at what went wrong.
    const std::string stem = ::testing::TempDir() + ::testing::UnitTest::GetInstance()->current_test_info()->name();
    z9::Image diff(want.width, want.height);
    // XOR leaves 0, black, wherever the two pictures agree, so only the wrong pixels stand out.
    for (size_t i = 0; i < diff.pixels.size(); ++i) diff.pixels[i] = got.pixels[i] ^ want.pixels[i];
    WritePng(got, stem + "_actual.png");
    WritePng(want, stem + "_expected.png");
    WritePng(diff, stem + "_difference.png");
    ADD_FAILURE() << "pictures written to " << stem << "_*.png";
  }
}

// 8 bpp: the DAC is the palette, at the mode's DAC width.
class Palette : public ::testing::TestWithParam<uint32_t> {};

TEST_P(Palette, EightBitPixelsThroughTheDac) {
  const uint32_t dacBits = GetParam();
  Board board(Config(ChipVariant::A), z9::eng::SystemHost());
  DisplayMode mode = Mode(16, 8, 8);
  mode.dacBits = dacBits;
  board.SetDisplayMode(mode);
  Bus bus(board);
  std::vector<std::array<uint8_t, 3>> dac(256);
  // Each gun follows its own curve, so swapped components would show. Green, at most 255 / 4 = 63,
  // fits both widths; red is masked here and blue just below when the DAC has 6 bits.
  for (int i = 0; i < 256; ++i)
    dac[i] = {uint8_t((i * 7) & (dacBits == 6 ? 0x3F : 0xFF)), uint8_t(i / 4), uint8_t(255 - i)};
  if (dacBits == 6)
    for (auto& e : dac) e[2] &= 0x3F;
  LoadDacThroughPorts(bus, dac);
  z9::Image want(16, 8);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 16; ++x) {
      // The largest index is 7 * 16 + 15 * 3 = 157, so the cast loses nothing. With a 6-bit DAC,
      // index 10 has red 70 & 63 = 6, which the picture must show as 6 << 2 = 24.
      const uint8_t index = uint8_t(y * 16 + x * 3);
      board.VideoMemory()[y * 16 + x] = index;
      const auto& e = dac[index];
      const int shift = dacBits == 6 ? 2 : 0;  // a 6-bit gun's full scale is 63 << 2
      want.at(x, y) = uint32_t(e[0] << shift) << 16 | uint32_t(e[1] << shift) << 8 | uint32_t(e[2] << shift);
    }
  ExpectPicture(board.ScanOut(), want);
}

INSTANTIATE_TEST_SUITE_P(DacWidths, Palette, ::testing::Values(6u, 8u),
                         [](const auto& info) { return "Dac" + std::to_string(info.param) + "Bit"; });

TEST(Dac, ReadBackWithTheReadIndexAndAutoIncrement) {
  Board board(Config(ChipVariant::B), z9::eng::SystemHost());
  Bus bus(board);
  LoadDacThroughPorts(bus, {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}});
  EXPECT_EQ(bus.R8(0x83C8), 3) << "the write index advanced per entry";
  // Reading starts at entry 1, and the six reads below run on into entry 2 without another index
  // write, which is how the read side's own increment is checked.
  bus.W8(0x83C7, 1);
  std::vector<uint8_t> got;
  for (int i = 0; i < 6; ++i) got.push_back(bus.R8(0x83C9));
  EXPECT_EQ(got, (std::vector<uint8_t>{4, 5, 6, 7, 8, 9}));
  // An entry changes only when its third component arrives.
  bus.W8(0x83C8, 0);
  bus.W8(0x83C9, 0x11);
  bus.W8(0x83C9, 0x22);
  // Two components have arrived, yet red is still the 1 loaded at the top of the test; the third
  // write then changes all of the entry together.
  EXPECT_EQ(board.DacEntry(0).r, 1);
  bus.W8(0x83C9, 0x33);
  EXPECT_EQ(board.DacEntry(0).r, 0x11);
  EXPECT_EQ(board.DacEntry(0).b, 0x33);
}

// The value goes to SR1B, and gamma says whether the picture is then expected to pass through the
// ramp.
struct GammaCase {
  uint32_t bpp;
  uint8_t sr1b;
  bool gamma;
};

class Gamma : public ::testing::TestWithParam<GammaCase> {};

TEST_P(Gamma, TrueColourThroughTheRampWhenBothBitsAreSet) {
  const GammaCase c = GetParam();
  Board board(Config(ChipVariant::C), z9::eng::SystemHost());
  board.SetDisplayMode(Mode(8, 4, c.bpp));
  Bus bus(board);
  std::vector<std::array<uint8_t, 3>> ramp(256);
  // Three different curves, so that a component looked up in another gun's column gives a wrong
  // colour. The blue curve peaks at 65025 >> 8 = 254 and so stays within a byte.
  for (int i = 0; i < 256; ++i) ramp[i] = {uint8_t(255 - i), uint8_t(i / 2), uint8_t((i * i) >> 8)};
  LoadDacThroughPorts(bus, ramp);
  bus.SetSr(0x1B, c.sr1b);
  z9::Image want(8, 4);
  for (uint32_t y = 0; y < 4; ++y)
    for (uint32_t x = 0; x < 8; ++x) {
      uint32_t r, g, b;
      if (c.bpp == 16) {
        const uint32_t r5 = (x * 4 + y) & 31, g6 = (x * 9 + y * 5) & 63, b5 = (31 - x * 3) & 31;
        Store(board, (y * 8 + x) * 2, r5 << 11 | g6 << 5 | b5, 2);
        // The top bits are repeated at the bottom, so that full scale reaches 255: 31 gives 248 |
        // 7 = 255 and 16 gives 128 | 4 = 132. This widening comes before the ramp, which is
        // indexed by 8-bit values.
        r = r5 << 3 | r5 >> 2, g = g6 << 2 | g6 >> 4, b = b5 << 3 | b5 >> 2;
      } else {
        // At the far corner this gives 210, 183 and 130. All components stay below 256, so they
        // pack into the pixel and index the ramp without a mask.
        r = x * 30, g = y * 60 + 3, b = 200 - x * 10;
        Store(board, (y * 8 + x) * 4, r << 16 | g << 8 | b, 4);
      }
      if (c.gamma) r = ramp[r][0], g = ramp[g][1], b = ramp[b][2];
      want.at(int(x), int(y)) = r << 16 | g << 8 | b;
    }
  ExpectPicture(board.ScanOut(), want);
}

// 0x18 sets bits 3 and 4 of SR1B and turns the ramp on at both depths. With bit 3 alone (0x08) or
// neither bit (0x00), the pixels must come out unchanged.
INSTANTIATE_TEST_SUITE_P(Cases, Gamma,
                         ::testing::Values(GammaCase{16, 0x18, true}, GammaCase{32, 0x18, true},
                                           GammaCase{32, 0x08, false}, GammaCase{16, 0x00, false}),
                         [](const auto& info) { return std::to_string(info.param.bpp) + "bpp_SR1B_" + std::to_string(info.param.sr1b); });

// The pointer: AND/XOR planes over a 32 bpp screen.
TEST(Pointer, TwoPlaneImageAtItsPositionWithStartOffsets) {
  Board board(Config(ChipVariant::A), z9::eng::SystemHost());
  board.SetDisplayMode(Mode(100, 80, 32));
  Bus bus(board);
  auto background = [](uint32_t x, uint32_t y) { return (x * 2) << 16 | (y * 3) << 8 | 0x40; };
  for (uint32_t y = 0; y < 80; ++y)
    for (uint32_t x = 0; x < 100; ++x) Store(board, (y * 100 + x) * 4, background(x, y), 4);
  // Image at 0x40000: AND and XOR bits chosen per pixel from a formula.
  const uint32_t imageAt = 0x40000;
  // The two formulas produce all four AND/XOR pairs: column 0, row 0 gives 0/1; column 1, row 0
  // gives 1/1; column 1, row 2 gives 0/0; column 1, row 3 gives 1/0.
  auto andBit = [](uint32_t c, uint32_t r) { return ((c + r) % 3) != 0; };
  auto xorBit = [](uint32_t c, uint32_t r) { return ((c * r) % 5) < 2; };
  // The loop below only ORs bits in, so it relies on this area of video memory being zero
  // beforehand.
  uint8_t* image = board.VideoMemory() + imageAt;
  for (uint32_t r = 0; r < 64; ++r)
    for (uint32_t c = 0; c < 64; ++c) {
      // A row is 16 bytes in four groups, each covering 16 pixels with two AND bytes followed by
      // two XOR bytes, the leftmost pixel in bit 7. Column 20 of row 1 falls in the group at byte
      // 20: its AND bit is bit 3 of byte 20 and its XOR bit is bit 3 of byte 22.
      uint8_t* group = image + r * 16 + (c / 16) * 4;
      const uint32_t byte = (c % 16) / 8, bit = 7 - c % 8;
      if (andBit(c, r)) group[byte] |= uint8_t(1 << bit);
      if (xorBit(c, r)) group[2 + byte] |= uint8_t(1 << bit);
    }
  // The image address is given in units of 1 KB, high byte first: 0x40000 / 1024 = 0x100, so CR4C
  // gets 1 and CR4D gets 0.
  bus.SetCr(0x4C, (imageAt / 1024) >> 8);
  bus.SetCr(0x4D, (imageAt / 1024) & 0xFF);
  const uint32_t px = 50, py = 30, ox = 5, oy = 9;
  bus.SetCr(0x46, px >> 8);
  bus.SetCr(0x47, px & 0xFF);
  bus.SetCr(0x49, py & 0xFF);
  // The offsets name the image pixel shown at the pointer's position, so column 5 of row 9 appears
  // at (50, 30) and the part left of and above it is cut off.
  bus.SetCr(0x4E, ox);
  bus.SetCr(0x4F, oy);
  // The y high byte goes in last because its write makes the whole position take effect.
  bus.SetCr(0x48, py >> 8);
  bus.SetCr(0x45, 0x01);
  z9::Image want(100, 80);
  for (uint32_t y = 0; y < 80; ++y)
    for (uint32_t x = 0; x < 100; ++x) {
      uint32_t v = background(x, y);
      // The comparisons with px and py come first, so the unsigned subtractions cannot wrap. The
      // image would reach to x = 108 and y = 84, so this position also exercises clipping at the
      // right and bottom edges of the screen.
      if (x >= px && y >= py && x - px + ox < 64 && y - py + oy < 64) {
        const uint32_t c = x - px + ox, r = y - py + oy;
        // With AND 0 the pointer is opaque, white for XOR 1 and black for XOR 0. With AND 1 the
        // screen shows through, inverted when XOR is 1.
        if (!andBit(c, r)) v = xorBit(c, r) ? 0xFFFFFF : 0x000000;
        else if (xorBit(c, r)) v ^= 0xFFFFFF;
      }
      want.at(int(x), int(y)) = v;
    }
  ExpectPicture(board.ScanOut(), want);

  // A position takes effect with its y high byte; hiding drops the pointer.
  bus.SetCr(0x47, 0);
  EXPECT_EQ(board.ScanOut().at(50, 30), want.at(50, 30));
  bus.SetCr(0x45, 0x00);
  // With the pointer at (50, 30) this screen pixel shows image column 15 of row 19, where both
  // bits are 1 and the screen is inverted. Plain background here means that the pointer is gone.
  EXPECT_EQ(board.ScanOut().at(60, 40), background(60, 40));
}

// Overlay helpers: the unit on, a window and a source.
void OverlayOn(Bus& bus) { bus.SetCr(0x67, 0x0C); }
// The start registers count from 1 and the width is stored less one, but the height is stored as
// it is. A window of 32 x 16 at (10, 6) becomes 0x000B0007 and 0x001F0010.
void OverlayWindow(Bus& bus, uint32_t x, uint32_t y, uint32_t w, uint32_t h) {
  bus.W32(0x81F8, (x + 1) << 16 | (y + 1));
  bus.W32(0x81FC, (w - 1) << 16 | h);
}

// BT.601 studio range, written out here in floating point and rounded.
uint32_t ReferenceYuv(int y, int u, int v) {
  // Rounds half up, then limits to 0..255, since saturated chroma can push a component below black
  // or above full scale before the channels are packed.
  auto clamp = [](double d) { return uint32_t(std::min(255.0, std::max(0.0, std::floor(d + 0.5)))); };
  const double c = 1.164 * (y - 16);
  return clamp(c + 1.596 * (v - 128)) << 16 | clamp(c - 0.391 * (u - 128) - 0.813 * (v - 128)) << 8 |
         clamp(c + 2.018 * (u - 128));
}

// The largest difference in any one channel, not a sum: 0x102030 and 0x112230 differ by 1, 2 and
// 0, so the result is 2.
uint32_t Distance(uint32_t a, uint32_t b) {
  uint32_t d = 0;
  for (int s = 0; s < 24; s += 8) d = std::max(d, uint32_t(std::abs(int((a >> s) & 255) - int((b >> s) & 255))));
  return d;
}

// The format is compared with "YUY2" and any other text means chroma first. It also ends up in the
// test's name, so it must consist of characters valid there.
struct YuvCase {
  ChipVariant variant;
  const char* format;
};

class YuvOverlay : public ::testing::TestWithParam<YuvCase> {};

TEST_P(YuvOverlay, ScaledTwiceIntoItsWindow) {
  const YuvCase c = GetParam();
  Board board(Config(c.variant), z9::eng::SystemHost());
  board.SetDisplayMode(Mode(64, 48, 32));
  Bus bus(board);
  for (uint32_t i = 0; i < 64 * 48; ++i) Store(board, i * 4, 0x203040, 4);
  // A 16 x 8 source, 32 bytes per line, at 0x80000.
  const uint32_t src = 0x80000;
  const bool yuy2 = std::string(c.format) == "YUY2";
  // The remainders keep Y in 16..235, U in 40..219 and V in 30..219. U and V use x / 2, so both
  // pixels of a pair have the same chroma.
  auto Y = [](uint32_t x, uint32_t y) { return 16 + (x * 13 + y * 20) % 220; };
  auto U = [](uint32_t x, uint32_t y) { return 40 + (x / 2 * 23 + y * 7) % 180; };
  auto V = [](uint32_t x, uint32_t y) { return 30 + (x / 2 * 11 + y * 31) % 190; };
  for (uint32_t y = 0; y < 8; ++y)
    for (uint32_t x = 0; x < 16; x += 2) {
      uint8_t* p = board.VideoMemory() + src + y * 32 + x * 2;
      const uint8_t y0 = uint8_t(Y(x, y)), y1 = uint8_t(Y(x + 1, y)), u = uint8_t(U(x, y)), v = uint8_t(V(x, y));
      // Four bytes carry two pixels with one U and one V between them; the formats differ only in
      // whether luma or chroma comes first.
      if (yuy2) p[0] = y0, p[1] = u, p[2] = y1, p[3] = v;
      else p[0] = u, p[1] = y0, p[2] = v, p[3] = y1;
    }
  OverlayOn(bus);
  // Variant C is given a different code for each byte order, while variant A has one code here,
  // used with the luma-first source. The source width is added in the low bits.
  const uint32_t formatBits = c.variant == ChipVariant::C ? (yuy2 ? 0x81000000 : 0x80000000) : 0x01000000;
  bus.W32(0x8190, formatBits | 16);
  bus.W32(0x81D0, src);
  bus.W32(0x81D8, 32);
  // 0x4000 is half the step that the unscaled overlays in this file use (0x8000), so 16 source
  // pixels fill 32 window columns and 8 lines fill 16 rows.
  bus.W32(0x8198, 0x4000);
  bus.W32(0x81E0, 0x4000);
  bus.W32(0x81E8, 8);
  OverlayWindow(bus, 10, 6, 32, 16);
  bus.W32(0x81A0, 0);  // overlay without key
  const z9::Image got = board.ScanOut();
  for (uint32_t y = 0; y < 48; ++y)
    for (uint32_t x = 0; x < 64; ++x) {
      const bool inside = x >= 10 && x < 42 && y >= 6 && y < 22;
      if (!inside) {
        ASSERT_EQ(got.at(int(x), int(y)), 0x203040u) << x << "," << y;
        continue;
      }
      // Each source pixel covers a 2 x 2 block: screen pixel (13, 9) shows source pixel (1, 1),
      // whose chroma comes from the pair starting at column 0.
      const uint32_t sx = (x - 10) / 2, sy = (y - 6) / 2;
      const uint32_t want = ReferenceYuv(int(Y(sx, sy)), int(U(sx & ~1u, sy)), int(V(sx & ~1u, sy)));
      // Two levels per channel leave room for a conversion that rounds differently from the
      // floating-point reference.
      ASSERT_LE(Distance(got.at(int(x), int(y)), want), 2u) << x << "," << y;
    }
  // Parked, or the unit off: no overlay.
  bus.W32(0x81F8, 0xFFFFFFFF);
  EXPECT_EQ(board.ScanOut().at(20, 10), 0x203040u);
  // The window is put back first, so that the write to 0x81A0 alone accounts for the missing
  // overlay.
  OverlayWindow(bus, 10, 6, 32, 16);
  bus.W32(0x81A0, 0x01000000);
  EXPECT_EQ(board.ScanOut().at(20, 10), 0x203040u);
}

INSTANTIATE_TEST_SUITE_P(Formats, YuvOverlay,
                         ::testing::Values(YuvCase{ChipVariant::A, "YUY2"}, YuvCase{ChipVariant::C, "YUY2"},
                                           YuvCase{ChipVariant::C, "UYVY"}),
                         [](const auto& info) {
                           return std::string(info.param.variant == ChipVariant::C ? "C_" : "A_") + info.param.format;
                         });

TEST(Overlay, DestinationKeyShowsTheOverlayWhereTheScreenHasTheKeyColour) {
  Board board(Config(ChipVariant::B), z9::eng::SystemHost());
  board.SetDisplayMode(Mode(32, 16, 16));
  // The square lies wholly inside the overlay window set below, so the picture has window pixels
  // both with and without the key colour, and grey outside the window too.
  Bus bus(board);
  // Screen: magenta 0xF81F in a square, grey elsewhere.
  auto magenta = [](uint32_t x, uint32_t y) { return x >= 8 && x < 20 && y >= 4 && y < 12; };
  for (uint32_t y = 0; y < 16; ++y)
    for (uint32_t x = 0; x < 32; ++x) Store(board, (y * 32 + x) * 2, magenta(x, y) ? 0xF81F : 0x8410, 2);
  // Overlay: a 5:6:5 source of 24 x 12 pixels, one colour per column.
  const uint32_t src = 0x40000;
  for (uint32_t y = 0; y < 12; ++y)
    for (uint32_t x = 0; x < 24; ++x) Store(board, src + y * 48 + x * 2, (x & 31) << 11 | 0x07E0, 2);
  OverlayOn(bus);
  bus.W32(0x8190, 0x05000000 | 24);
  bus.W32(0x81D0, src);
  bus.W32(0x81D8, 48);
  bus.W32(0x8198, 0x8000);
  bus.W32(0x81E0, 0x8000);
  bus.W32(0x81E8, 12);
  OverlayWindow(bus, 4, 2, 24, 12);
  bus.W32(0x8184, 0x14F800F8);  // 16 bpp key 0xF81F, as converted for the key registers
  bus.W32(0x8194, 0x00F800F8);
  bus.W32(0x81A0, 0x05000000);
  const z9::Image got = board.ScanOut();
  for (uint32_t y = 0; y < 16; ++y)
    for (uint32_t x = 0; x < 32; ++x) {
      const bool inWindow = x >= 4 && x < 28 && y >= 2 && y < 14;
      uint32_t want = magenta(x, y) ? 0xFF00FF : 0x848284;  // 0x8410 expanded from 5:6:5
      if (inWindow && magenta(x, y)) {
        // Window column 0 shows source column 0. Screen x = 10 gives red 6, widened to 48 | 1 =
        // 49, so the expected pixel is 0x31FF00.
        const uint32_t r5 = (x - 4) & 31;
        want = (r5 << 3 | r5 >> 2) << 16 | 0xFF00;
      }
      ASSERT_EQ(got.at(int(x), int(y)), want) << x << "," << y;
    }
}

TEST(Overlay, SourceKeyHidesTheOverlaysKeyColouredPixels) {
  Board board(Config(ChipVariant::C), z9::eng::SystemHost());
  board.SetDisplayMode(Mode(16, 8, 32));
  Bus bus(board);
  for (uint32_t i = 0; i < 16 * 8; ++i) Store(board, i * 4, 0x0000FF, 4);
  const uint32_t src = 0x10000;
  // The key colour, a colour one step off it, and another.
  auto colour = [](uint32_t x, uint32_t y) {
    // The near miss 0x00FF01 must stay visible, which shows that the key is compared down to the
    // lowest blue bit.
    const uint32_t k = (x + y) % 3;
    return k == 0 ? 0x00FF00u : k == 1 ? 0x00FF01u : 0x123456u;
  };
  for (uint32_t y = 0; y < 8; ++y)
    for (uint32_t x = 0; x < 16; ++x) Store(board, src + (y * 16 + x) * 4, colour(x, y), 4);
  OverlayOn(bus);
  bus.W32(0x8190, 0x07000000 | 16);
  bus.W32(0x81D0, src);
  bus.W32(0x81D8, 64);
  bus.W32(0x8198, 0x8000);
  bus.W32(0x81E0, 0x8000);
  bus.W32(0x81E8, 8);
  // The window covers the whole screen, so any blue pixel in the result is one that the key let
  // through.
  OverlayWindow(bus, 0, 0, 16, 8);
  bus.W32(0x8184, 0x1700FF00);  // key 0x00FF00
  bus.W32(0x8194, 0x0000FF00);
  bus.W32(0x81A0, 0x06000000);
  const z9::Image got = board.ScanOut();
  for (uint32_t y = 0; y < 8; ++y)
    for (uint32_t x = 0; x < 16; ++x)
      ASSERT_EQ(got.at(int(x), int(y)), colour(x, y) == 0x00FF00u ? 0x0000FFu : colour(x, y)) << x << "," << y;
  // The address repeats every 32 MB: a client view offset (minus 32 MB)
  // shows the same source.
  bus.W32(0x81D0, src - 0x2000000);
  // The subtraction wraps to 0xFE010000, whose low 25 bits are again 0x10000. The reference is the
  // picture already checked pixel by pixel above.
  ExpectPicture(board.ScanOut(), got);
}

TEST(Panel, SmallerDesktopIsExpandedByThePanelRatios) {
  BoardConfig config = Config(ChipVariant::A);
  config.panel.presence = PanelPresence::Present;
  config.panel.width = 320;
  config.panel.height = 256;
  config.panel.hExpansion = 7;  // 2:1
  config.panel.vExpansion = 8;  // 2:1
  Board board(config, z9::eng::SystemHost());
  board.SetDisplayMode(Mode(160, 120, 32));
  for (uint32_t y = 0; y < 120; ++y)
    for (uint32_t x = 0; x < 160; ++x) Store(board, (y * 160 + x) * 4, x << 16 | y << 8 | 0x80, 4);
  z9::Image want(320, 256, 0);
  // Horizontal offset (320 - 320) / 2 = 0, vertical (256 - 240) / 2 = 8.
  for (uint32_t y = 8; y < 248; ++y)
    for (uint32_t x = 0; x < 320; ++x) want.at(int(x), int(y)) = (x / 2) << 16 | ((y - 8) / 2) << 8 | 0x80;
  ExpectPicture(board.ScanOut(), want);
}

TEST(Primary, TiledScreenAndStartAddress) {
  Board board(Config(ChipVariant::A), z9::eng::SystemHost());
  board.SetDisplayMode(Mode(96, 40, 16));
  Bus bus(board);
  const uint32_t pitch = 256, start = 0x8000;  // two tile columns of 64 pixels
  auto pixel = [](uint32_t x, uint32_t y) { return (x * 7 + y * 131) & 0xFFFF; };
  for (uint32_t y = 0; y < 40; ++y)
    for (uint32_t x = 0; x < 96; ++x) {
      const uint32_t xb = x * 2;
      // Tiles of 128 bytes x 16 lines follow one another in memory. Pixel (70, 20) has xb = 140
      // and lies in tile 1 * 2 + 1 = 3, at 3 * 2048 + 4 * 128 + 12 = 6668 bytes past the start.
      Store(board, start + ((y / 16) * (pitch / 128) + xb / 128) * 2048 + (y % 16) * 128 + xb % 128, pixel(x, y), 2);
    }
  bus.W32(0x81C8, pitch | (pitch << 17) | 0x80000000);
  bus.W32(0x81C0, start);
  while (!bus.InRetrace()) {}  // the new start address is taken at the retrace
  z9::Image want(96, 40);
  for (uint32_t y = 0; y < 40; ++y)
    for (uint32_t x = 0; x < 96; ++x) {
      const uint32_t p = pixel(x, y), r = p >> 11, g = (p >> 5) & 63, b = p & 31;
      want.at(int(x), int(y)) = (r << 3 | r >> 2) << 16 | (g << 2 | g >> 4) << 8 | (b << 3 | b >> 2);
    }
  ExpectPicture(board.ScanOut(), want);
}

TEST(Primary, FormatRegisterPicksTheLayoutAndScreenOffBlanks) {
  Board board(Config(ChipVariant::A), z9::eng::SystemHost());
  board.SetDisplayMode(Mode(4, 1, 16));
  Bus bus(board);
  // Read as 5:6:5 the same bits are red 15, green 32 and blue 0, which widen to 0x7B, 0x82 and
  // 0x00.
  Store(board, 0, 0x7C00, 2);  // full red in 5:5:5; half red, half green in 5:6:5
  EXPECT_EQ(board.ScanOut().at(0, 0), 0x7B8200u);  // the mode's 5:6:5
  bus.W32(0x8180, 0x03000000);
  EXPECT_EQ(board.ScanOut().at(0, 0), 0xFF0000u);  // 5:5:5
  bus.W32(0x8180, 0x02000000);
  EXPECT_EQ(board.ScanOut().at(0, 0), 0x7B8200u);  // code 2: the mode's depth
  // Bit 5 of SR1 blanks the screen. It is cleared again before the power state changes, so each
  // black result has a single cause.
  bus.SetSr(0x01, 0x21);
  EXPECT_EQ(board.ScanOut().at(0, 0), 0u);
  bus.SetSr(0x01, 0x01);
  board.SetPowerState(PowerState::Off);
  EXPECT_EQ(board.ScanOut().at(0, 0), 0u);
}

}  // namespace
}  // namespace z9::board::test
