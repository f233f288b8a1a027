// The front end over the reference bitmap and over a driver's device (the
// fixture driver, which hands every call on to the software routines): the
// same calls must give the same picture, the hooks and capabilities decide
// which calls reach the driver, and device bitmaps work through the
// driver's DrvCopyBits.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "engine/driver_table.h"
#include "engine/frontend/canvas.h"
#include "engine/frontend/picture.h"
#include "engine/frontend/scenes.h"
#include "engine/loader.h"
#include "frontend/fixture_driver.h"

namespace z9::frontend::test {
namespace {

// A device of the fixture driver in a mode.
class FixtureDevice {
 public:
  // The setup is stored first because the driver reads it while the device is being enabled: the
  // capabilities in EnablePdev, the hooks in EnableSurface. Failures are recorded with EXPECT,
  // since a constructor can't use the returning ASSERT macros. Without a table device_ stays null
  // and device() must not be called.
  FixtureDevice(LONG cx, LONG cy, ULONG bpp, const FixtureSetup& setup = FixtureSetup()) {
    SetFixtureSetup(setup);
    std::string error;
    table_ = z9::eng::EnableDriver(&FixtureEnableDriver, &error);
    EXPECT_TRUE(table_) << error;
    if (!table_) return;
    device_ = std::make_unique<z9::eng::Device>(*table_);
    DEVMODEW dm{};
    dm.dmSize = sizeof(dm);
    dm.dmPelsWidth = ULONG(cx);
    dm.dmPelsHeight = ULONG(cy);
    dm.dmBitsPerPel = bpp;
    dm.dmDisplayFrequency = 60;
    dm.dmFields = DM_PELSWIDTH | DM_PELSHEIGHT | DM_BITSPERPEL | DM_DISPLAYFREQUENCY;
    EXPECT_TRUE(device_->EnablePdev(dm, nullptr)) << device_->lastError();
    EXPECT_TRUE(device_->EnableSurface()) << device_->lastError();
  }
  ~FixtureDevice() { device_.reset(); }
  z9::eng::Device& device() { return *device_; }

 private:
  std::optional<z9::eng::DriverTable> table_;
  std::unique_ptr<z9::eng::Device> device_;
};

TEST(Desktop, ReferencePictureLooksLikeADesktop) {
  auto canvas = Canvas::Reference(SIZEL{640, 480}, BMF_32BPP);
  ASSERT_TRUE(canvas);
  std::string error;
  ASSERT_TRUE(FindScene("desktop")->draw(*canvas, &error)) << error;
  z9::Image picture = canvas->Picture();
  EXPECT_EQ(picture.at(630, 10), 0x2F6F8Fu) << "wallpaper";
  EXPECT_EQ(picture.at(320, 470), 0xC0C0C0u) << "taskbar";
  std::set<uint32_t> colors(picture.pixels.begin(), picture.pixels.end());
  EXPECT_GT(colors.size(), 25u);
  // White title text on the patterned title bar of the editor window.
  bool white = false;
  // One white pixel among these 70 x 14 is enough, so the check doesn't depend on glyph shapes.
  for (int x = 90; x < 160; ++x)
    for (int y = 44; y < 58; ++y) white = white || picture.at(x, y) == 0xFFFFFF;
  EXPECT_TRUE(white);
  EXPECT_TRUE(z9::WritePng(picture, ::testing::TempDir() + "desktop-ref.png", &error)) << error;
}

class OverFixture : public ::testing::TestWithParam<ULONG> {};

TEST_P(OverFixture, DesktopMatchesTheReference) {
  FixtureDevice fixture(640, 480, GetParam());
  auto device = Canvas::OnDevice(fixture.device());
  ASSERT_TRUE(device);
  auto reference = Canvas::ReferenceLike(*device);
  ASSERT_TRUE(reference);
  // Cleared after the canvases exist, so that setup calls such as the palette load don't count and
  // what follows is drawing alone.
  Calls() = FixtureCalls();
  std::string error;
  ASSERT_TRUE(FindScene("desktop")->draw(*device, &error)) << error;
  ASSERT_TRUE(FindScene("desktop")->draw(*reference, &error)) << error;
  Comparison c = ComparePictures(reference->Picture(), device->Picture());
  EXPECT_EQ(c.mismatched, 0u) << "first at " << c.x << "," << c.y;
  // Equal pictures alone would not show that the driver took part, so each of these entries must
  // have been called at least once.
  for (ULONG index : {INDEX_DrvBitBlt, INDEX_DrvCopyBits, INDEX_DrvTextOut, INDEX_DrvFillPath,
                      INDEX_DrvStrokePath, INDEX_DrvLineTo, INDEX_DrvStretchBlt})
    EXPECT_GT(Calls().byIndex[index], 0) << "entry " << index;
  EXPECT_GT(Calls().synchronize, 0);
  EXPECT_GT(device->counts().driver, 0u);
}

TEST_P(OverFixture, RandomCasesMatchTheReference) {
  FixtureDevice fixture(320, 240, GetParam());
  auto device = Canvas::OnDevice(fixture.device());
  ASSERT_TRUE(device);
  auto reference = Canvas::ReferenceLike(*device);
  for (uint32_t k = 0; k < 120; ++k) {
    // Both canvases draw the case named by the same pair (7, k), and the returned descriptions
    // must agree for the pixel comparison to mean anything. ReplayIsDeterministic checks that a
    // case doesn't depend on the one drawn before it, so a failing k can be replayed alone.
    std::string what = DrawRandomCase(*device, 7, k);
    EXPECT_EQ(DrawRandomCase(*reference, 7, k), what);
    Comparison c = ComparePictures(reference->Picture(), device->Picture());
    EXPECT_EQ(c.mismatched, 0u) << "case " << k << ": " << what << " first at " << c.x << ","
                                << c.y;
  }
}

INSTANTIATE_TEST_SUITE_P(Depths, OverFixture,
                         ::testing::Values(ULONG(8), ULONG(16), ULONG(32)),
                         [](const auto& info) { return std::to_string(info.param) + "bpp"; });

// Surfaces that hook nothing get no driver calls; the picture is the same.
TEST(Dispatch, UnhookedSurfacesAreDrawnInSoftware) {
  // Hooks of 0 keep the engine from calling the drawing entries for the screen; with device
  // bitmaps off as well, there is no surface whose pixels need DrvCopyBits.
  FixtureSetup setup;
  setup.hooks = 0;
  setup.deviceBitmaps = false;
  FixtureDevice fixture(320, 240, 32, setup);
  auto device = Canvas::OnDevice(fixture.device());
  ASSERT_TRUE(device);
  auto reference = Canvas::ReferenceLike(*device);
  Calls() = FixtureCalls();
  for (uint32_t k = 0; k < 30; ++k) {
    DrawRandomCase(*device, 3, k);
    DrawRandomCase(*reference, 3, k);
  }
  EXPECT_EQ(ComparePictures(reference->Picture(), device->Picture()).mismatched, 0u);
  // The map gains a key on the first count or on a lookup with [], so empty() has to be asked
  // before any such lookup. DrvSynchronize is counted elsewhere and isn't covered.
  EXPECT_TRUE(Calls().byIndex.empty());
  EXPECT_EQ(device->counts().driver, 0u);
}

// A fill rule the device does not declare is filled by the engine.
TEST(Dispatch, FillPathOnlyForDeclaredRules) {
  // The FillPath hook stays set by default, so the capability bits alone decide who fills.
  FixtureSetup setup;
  setup.caps = GCAPS_ALTERNATEFILL;
  FixtureDevice fixture(64, 64, 32, setup);
  auto device = Canvas::OnDevice(fixture.device());
  ASSERT_TRUE(device);
  Calls() = FixtureCalls();
  // Coordinates are 28.4 fixed point, 16 to the pixel: the corners lie at (1, 1), (37.5, 2.5) and
  // (18.75, 43.75). At row 10 the triangle spans about columns 5 to 34, which puts the probe at
  // (20, 10) well inside.
  std::vector<POINTFIX> tri = {{16, 16}, {600, 40}, {300, 700}};
  device->Polygon(nullptr, {tri}, Brush::Solid(0xFF0000), R2_COPYPEN | R2_COPYPEN << 8,
                  FillRule::kWinding);
  EXPECT_EQ(Calls().byIndex[INDEX_DrvFillPath], 0);
  device->Polygon(nullptr, {tri}, Brush::Solid(0x00FF00), R2_COPYPEN | R2_COPYPEN << 8,
                  FillRule::kAlternate);
  EXPECT_EQ(Calls().byIndex[INDEX_DrvFillPath], 1);
  EXPECT_EQ(device->Picture().at(20, 10), 0x00FF00u);
}

// A device bitmap filled by the engine (through DrvCopyBits both ways) and
// copied to the screen shows the same pixels as on the reference.
TEST(Dispatch, DeviceBitmapsThroughDrvCopyBits) {
  // With only the copy hook for drawing, a fill of the device bitmap can't go to DrvBitBlt: the
  // engine copies the pixels out, fills them in host memory and copies them back. Two fills
  // therefore make at least four copies.
  FixtureSetup setup;
  setup.hooks = HOOK_COPYBITS | HOOK_SYNCHRONIZE;
  FixtureDevice fixture(64, 64, 32, setup);
  auto device = Canvas::OnDevice(fixture.device());
  ASSERT_TRUE(device);
  Bitmap bmp = device->CreateDeviceBitmap(SIZEL{20, 10});
  ASSERT_TRUE(bmp.device);
  Calls() = FixtureCalls();
  device->FillRects(bmp.so, {RECTL{0, 0, 20, 10}}, Brush::Solid(0x123456), 0xF0F0);
  // 0x5A xors the brush with the destination, so the result depends on the pixels the first fill
  // left: 0x123456 becomes 0xEDCBA9.
  device->FillRects(bmp.so, {RECTL{5, 2, 9, 8}}, Brush::Solid(0xFFFFFF), 0x5A5A);
  EXPECT_GE(Calls().byIndex[INDEX_DrvCopyBits], 4);
  device->Copy(nullptr, RECTL{30, 30, 50, 40}, bmp.so, POINTL{0, 0});
  z9::Image p = device->Picture();
  // The bitmap lands at (30, 30), which moves the inverted block to columns 35 to 38 and rows 32
  // to 37. (36, 35) is in it, (30, 30) is plain fill and (29, 30) is just left of the copy.
  EXPECT_EQ(p.at(30, 30), 0x123456u);
  EXPECT_EQ(p.at(36, 35), 0x123456u ^ 0xFFFFFFu);
  EXPECT_EQ(p.at(29, 30), 0x000000u);
  device->DeleteBitmap(&bmp);
}

// A driver that hands a device bitmap straight back to the engine gets a
// refusal, not an endless recursion.
TEST(Dispatch, DeviceBitmapHandedBackIsRefused) {
  FixtureSetup setup;
  setup.hooks = HOOK_COPYBITS;
  setup.copyBitsPassesThrough = true;
  FixtureDevice fixture(64, 64, 32, setup);
  auto device = Canvas::OnDevice(fixture.device());
  ASSERT_TRUE(device);
  Bitmap bmp = device->CreateDeviceBitmap(SIZEL{8, 8});
  ASSERT_TRUE(bmp.device);
  Calls() = FixtureCalls();
  RECTL r{0, 0, 8, 8};
  BRUSHOBJ brush{0x123456, nullptr, 0};
  // The engine asks DrvCopyBits for the pixels, the driver returns the same device surface to
  // EngCopyBits, and that second request must fail instead of calling the driver again; hence
  // exactly one counted call.
  EXPECT_FALSE(EngBitBlt(bmp.so, nullptr, nullptr, nullptr, nullptr, &r, nullptr, nullptr, &brush,
                         nullptr, 0xF0F0));
  EXPECT_EQ(Calls().byIndex[INDEX_DrvCopyBits], 1);
  device->DeleteBitmap(&bmp);
}

// Palette, pointer and escapes reach the driver; the reference ignores the
// pointer and answers no escape.
TEST(Dispatch, DeviceStateCalls) {
  FixtureDevice fixture(64, 64, 8);
  // Cleared before the canvas is made, because OnDevice itself loads the palette.
  Calls() = FixtureCalls();
  auto device = Canvas::OnDevice(fixture.device());
  ASSERT_TRUE(device);
  EXPECT_EQ(Calls().byIndex[INDEX_DrvSetPalette], 1);
  EXPECT_EQ(Calls().paletteColors, 256u);
  auto reference = Canvas::ReferenceLike(*device);
  device->FillRects(nullptr, {RECTL{0, 0, 64, 64}}, Brush::Solid(0x336699), 0xF0F0);
  reference->FillRects(nullptr, {RECTL{0, 0, 64, 64}}, Brush::Solid(0x336699), 0xF0F0);
  EXPECT_EQ(device->Picture().at(3, 3), 0x336699u);
  EXPECT_EQ(ComparePictures(reference->Picture(), device->Picture()).mismatched, 0u);
  // A 1-bpp pointer mask stacks the AND half on the XOR half, so 32 x 64 describes a 32 x 32
  // pointer.
  Bitmap mask = device->CreateHostBitmap(SIZEL{32, 64}, BMF_1BPP);
  EXPECT_EQ(device->SetPointerShape(mask.so, 0, 0, 10, 10), ULONG(SPS_ACCEPT_NOEXCLUDE));
  EXPECT_EQ(reference->SetPointerShape(mask.so, 0, 0, 10, 10), ULONG(SPS_DECLINE));
  device->MovePointer(-1, -1);
  EXPECT_EQ(Calls().pointerX, -1);
  // The input holds the number of the escape being asked about, here the query itself, which the
  // fixture answers with 1.
  ULONG query = QUERYESCSUPPORT;
  EXPECT_EQ(device->Escape(QUERYESCSUPPORT, sizeof(query), &query, 0, nullptr), 1u);
  EXPECT_EQ(reference->Escape(QUERYESCSUPPORT, sizeof(query), &query, 0, nullptr), 0u);
  device->DeleteBitmap(&mask);
}

// At 16 bpp a 5-bit channel widens to 8 bits as (v << 3) | (v >> 2).
TEST(Picture, FiveBitChannelsWiden) {
  auto canvas = Canvas::Reference(SIZEL{4, 1}, BMF_16BPP);
  ASSERT_TRUE(canvas);
  auto* row = static_cast<BYTE*>(canvas->screen()->pvScan0);
  // As 5-6-5 words: 0x8010 has red and blue 16, and 16 << 3 | 16 >> 2 = 0x84; 0xF81F has both at
  // 31, giving 0xFF; 0x0841 has red and blue 1 and green 2, and each comes out as 8.
  const USHORT words[] = {0x8010, 0xF81F, 0x0841, 0x0000};
  std::memcpy(row, words, sizeof(words));
  z9::Image p = canvas->Picture();
  EXPECT_EQ(p.at(0, 0), 0x840084u);
  EXPECT_EQ(p.at(1, 0), 0xFF00FFu);
  EXPECT_EQ(p.at(2, 0), 0x080808u);
  EXPECT_EQ(p.at(3, 0), 0x000000u);
}

TEST(RandomCases, ReplayIsDeterministic) {
  auto a = Canvas::Reference(SIZEL{200, 150}, BMF_16BPP);
  auto b = Canvas::Reference(SIZEL{200, 150}, BMF_16BPP);
  std::string first = DrawRandomCase(*a, 11, 5);
  // b gets another case first, so equal pictures afterwards show that case 5 depends on its two
  // numbers and not on what the canvas held.
  DrawRandomCase(*b, 11, 4);
  EXPECT_EQ(DrawRandomCase(*b, 11, 5), first);
  EXPECT_EQ(ComparePictures(a->Picture(), b->Picture()).mismatched, 0u);
  EXPECT_NE(DrawRandomCase(*b, 11, 6), first);
}

// Every sixteenth case may reach far outside the screen or be huge; the
// others stay near it. The descriptions name the rectangles drawn.
TEST(RandomCases, EverySixteenthCaseReachesFarOutsideTheScreen) {
  auto far = [](std::string what) {
    // Text drawn is quoted and may hold digits of its own.
    for (size_t q = what.find('\''); q != std::string::npos; q = what.find('\'')) {
      size_t end = what.find('\'', q + 1);
      what.erase(q, end == std::string::npos ? std::string::npos : end - q + 1);
    }
    for (size_t i = 0; i < what.size();) {
      size_t j = what.find_first_of("-0123456789", i);
      if (j == std::string::npos) break;
      size_t end = what.find_first_not_of("-0123456789", j + 1);
      const std::string number = what.substr(j, end - j);
      if (number.size() > 7) return true;  // beyond ±999999
      i = end == std::string::npos ? what.size() : end;
    }
    return false;
  };
  auto canvas = Canvas::Reference(SIZEL{200, 150}, BMF_32BPP);
  int farCases = 0;
  for (uint64_t seed = 1; seed <= 20; ++seed)
    for (uint32_t k = 0; k < 32; ++k) {
      const std::string what = DrawRandomCase(*canvas, seed, k);
      if (k % 16 != 15) {
        EXPECT_FALSE(far(what)) << "seed " << seed << " case " << k << ": " << what;
      } else {
        farCases += far(what);
      }
    }
  EXPECT_GT(farCases, 0);
}

// Seeds are 64-bit: seeds that agree in their low 32 bits draw other cases.
TEST(RandomCases, SeedsDifferingAbove32BitsDrawOtherCases) {
  auto a = Canvas::Reference(SIZEL{200, 150}, BMF_16BPP);
  auto b = Canvas::Reference(SIZEL{200, 150}, BMF_16BPP);
  const uint64_t seeds[][2] = {{11, 11 + (1ull << 32)}, {0, 1ull << 63}, {7, ~0ull - 0xFFFFFFFFull + 7}};
  for (const auto& pair : seeds) {
    std::string whatA, whatB;
    for (uint32_t k = 0; k < 4; ++k) {
      whatA += DrawRandomCase(*a, pair[0], k) + "\n";
      whatB += DrawRandomCase(*b, pair[1], k) + "\n";
    }
    EXPECT_NE(whatA, whatB) << pair[0] << " and " << pair[1];
    EXPECT_NE(ComparePictures(a->Picture(), b->Picture()).mismatched, 0u);
  }
}

TEST(Fonts, FixedAndProportionalLayout) {
  std::string error;
  auto mono = Font::Open("DejaVuSansMono.ttf", 14, &error);
  ASSERT_TRUE(mono) << error;
  auto sans = Font::Open("DejaVuSans.ttf", 14, &error);
  ASSERT_TRUE(sans) << error;
  EXPECT_EQ(mono->pitch(), Pitch::kFixed);
  EXPECT_EQ(sans->pitch(), Pitch::kProportional);
  Font::Placement m = mono->Layout("iW", POINTL{10, 20});
  EXPECT_EQ(m.glyphs[1].position.x - m.glyphs[0].position.x, mono->charInc());
  Font::Placement s = sans->Layout("iW", POINTL{10, 20});
  Font::Placement s2 = sans->Layout("WW", POINTL{10, 20});
  // The second glyph starts after the first one's own width, so it lies further left after an i
  // than after a W.
  EXPECT_LT(s.glyphs[1].position.x, s2.glyphs[1].position.x);
  EXPECT_FALSE(Font::Open("NoSuchFont.ttf", 12, &error));
  EXPECT_NE(error.find("NoSuchFont"), std::string::npos);
}

// A source point and a target rectangle at opposite ends of the coordinate
// range lie more than 2^31 apart: no pixel of the source is under the
// visible part of the target, so nothing is drawn (computed in 32 bits the
// distance wraps and the copy lands on the screen).
TEST(Copy, SourceMoreThanTwoToThe31Away) {
  struct Case {
    RECTL dst;
    POINTL src;
  } cases[] = {
      {{-2147483646, 0, 100, 8}, {2147483600, 0}},
      {{0, -2147483646, 8, 100}, {0, 2147483600}},
      {{-2147483646, -2147483646, 100, 100}, {2147483600, 2147483600}},
      {{10, 0, 100, 8}, {-2147483600 - 40, 0}},
  };
  for (const Case& c : cases) {
    auto canvas = Canvas::Reference(SIZEL{128, 128}, BMF_32BPP);
    ASSERT_TRUE(canvas);
    Bitmap src = canvas->CreateHostBitmap(SIZEL{64, 64}, BMF_32BPP);
    ASSERT_TRUE(src.so);
    canvas->FillRects(src.so, {RECTL{0, 0, 64, 64}}, Brush::Solid(0xFFFFFF), 0xF0F0);
    canvas->Copy(nullptr, c.dst, src.so, c.src);
    Bitmap mask = canvas->CreateHostBitmap(SIZEL{64, 64}, BMF_1BPP);
    ASSERT_TRUE(mask.so);
    std::memset(mask.so->pvScan0, 0xFF, size_t(mask.so->lDelta < 0 ? -mask.so->lDelta : mask.so->lDelta) * 64);
    canvas->MaskedCopy(nullptr, c.dst, src.so, POINTL{0, 0}, mask.so, c.src, 0xCCAA);
    canvas->MaskedCopy(nullptr, c.dst, src.so, c.src, mask.so, POINTL{0, 0}, 0xCCAA);
    z9::Image p = canvas->Picture();
    for (uint32_t y = 0; y < 128; ++y)
      for (uint32_t x = 0; x < 128; ++x)
        ASSERT_EQ(p.at(x, y), 0u) << c.dst.left << "," << c.dst.top << " at " << x << "," << y;
    canvas->DeleteBitmap(&mask);
    canvas->DeleteBitmap(&src);
  }
}

}  // namespace
}  // namespace z9::frontend::test
