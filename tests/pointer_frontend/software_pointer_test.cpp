// The software pointer: a shape the driver declines (a colour shape, one
// too large for the hardware pointer, any shape in a mode without one, any
// shape for a driver without DrvSetPointerShape) is composed onto the
// picture by the front end exactly where its hot spot says, moves with
// DrvMovePointer's calls and hides at x = -1, while the screen surface and
// the board's own pointer stay untouched; a shape the driver accepts shows
// the board's pointer only.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/driver_table.h"
#include "engine/ledger.h"
#include "engine/loader.h"
#include "frontend/fixture_driver.h"
#include "pointer_frontend/pointer_test_shapes.h"
#include "world.h"

namespace z9test {
namespace {

using z9::frontend::Bitmap;
using z9::frontend::Brush;
using z9::frontend::Canvas;

constexpr uint32_t kBands[] = {0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00,
                               0x0000FF, 0x808080, 0x3A6EA5, 0xC8A000};

// Vertical bands of the colours, 40 pixels wide, drawn through the canvas;
// returns the picture they must give.
z9::Image DrawBands(Canvas& c) {
  const LONG W = c.size().cx, H = c.size().cy;
  z9::Image expected(W, H);
  for (LONG x0 = 0, k = 0; x0 < W; x0 += 40, ++k) {
    uint32_t rgb = kBands[size_t(k) % std::size(kBands)];
    c.FillRects(nullptr, {RECTL{x0, 0, std::min<LONG>(x0 + 40, W), H}}, Brush::Solid(rgb), 0xF0F0);
    for (LONG y = 0; y < H; ++y)
      for (LONG x = x0; x < std::min<LONG>(x0 + 40, W); ++x) expected.at(x, y) = rgb;
  }
  return expected;
}

// The driver on an emulated board in 640 x 480 x 32, a canvas over its
// screen whose picture is the board's scan-out, and the band background.
struct OnBoard {
  z9::World world;
  std::unique_ptr<z9::DriverSession> session;
  std::unique_ptr<Canvas> canvas;
  z9::Image background;

  explicit OnBoard(const z9::miniport::MiniportConfig& config) : world(config) {
    std::string error;
    if (!world.Start(&error)) {
      ADD_FAILURE() << error;
      return;
    }
    session = z9::DriverSession::Open(world, z9::DriverPath(), &error);
    if (!session || !session->Enable(640, 480, 32, 60, &error)) {
      ADD_FAILURE() << error;
      return;
    }
    canvas = Canvas::OnDevice(session->Device(), [this] { return world.Board().ScanOut(); });
    if (!canvas) {
      ADD_FAILURE() << "no screen surface";
      return;
    }
    background = DrawBands(*canvas);
    canvas->Synchronize();
  }
  ~OnBoard() {
    canvas.reset();
    session.reset();
  }
};

z9::miniport::MiniportConfig Chip(z9::miniport::Chip chip) {
  z9::miniport::MiniportConfig config;
  config.chip = chip;
  return config;
}

// Sets a shape through the canvas; the bitmaps live only for the call.
ULONG SetShape(Canvas& c, const TestShape& s, LONG xHot, LONG yHot, LONG x, LONG y) {
  Bitmap mask = s.Mask(c);
  Bitmap colours;
  if (s.kind == Kind::kColour) colours = s.Colours(c);
  ULONG answer = c.SetPointerShape(mask.so, xHot, yHot, x, y, colours.so, colours.palette);
  c.DeleteBitmap(&colours);
  c.DeleteBitmap(&mask);
  return answer;
}

struct DeclinedCase {
  const char* what;
  Kind kind;
  LONG width, height, xHot, yHot, x, y;
};

const DeclinedCase kDeclined[] = {
    {"colour 32 x 32 inside", Kind::kColour, 32, 32, 5, 3, 100, 80},
    {"colour 32 x 32 at the top-left corner", Kind::kColour, 32, 32, 0, 0, 0, 0},
    {"colour 16 x 16 cut at the top and left", Kind::kColour, 16, 16, 15, 15, 2, 1},
    {"colour 24 x 24 cut at the bottom and right", Kind::kColour, 24, 24, 3, 4, 630, 470},
    {"monochrome 64 x 64 (64 rows)", Kind::kMonochrome, 64, 64, 10, 20, 600, 300},
    {"monochrome 72 x 32 (too wide)", Kind::kMonochrome, 72, 32, 0, 0, 300, 200},
    {"monochrome 20 x 20 (width not a multiple of 8)", Kind::kMonochrome, 20, 20, 7, 7, 0, 479},
};

// Before each declined shape an accepted one is on the screen: the driver
// hides it, so the board shows no pointer while the front end draws its own.
TEST(SoftwarePointer, DeclinedShapesAppearWhereTheHotSpotSays) {
  OnBoard board(Chip(z9::miniport::Chip::B));
  ASSERT_TRUE(board.canvas);
  Canvas& c = *board.canvas;
  ASSERT_EQ(Differing(board.world.Board().ScanOut(), board.background), 0u);
  uint32_t seed = 40;
  for (const DeclinedCase& d : kDeclined) {
    SCOPED_TRACE(d.what);
    TestShape hardware(Kind::kMonochrome, 32, 32, seed++);
    ASSERT_EQ(SetShape(c, hardware, 4, 4, 320, 240), ULONG(SPS_ACCEPT_NOEXCLUDE));
    ASSERT_FALSE(c.softwarePointer());

    TestShape s(d.kind, d.width, d.height, seed++);
    EXPECT_EQ(SetShape(c, s, d.xHot, d.yHot, d.x, d.y), ULONG(SPS_DECLINE));
    EXPECT_TRUE(c.softwarePointer());
    z9::Image expected = s.Over(board.background, d.x, d.y, d.xHot, d.yHot);
    ASSERT_GT(Differing(expected, board.background), 0u) << "the shape shows somewhere";
    EXPECT_EQ(Differing(c.Picture(), expected), 0u);
    EXPECT_EQ(Differing(board.world.Board().ScanOut(), board.background), 0u)
        << "the board's pointer is hidden";
    EXPECT_EQ(Differing(c.SurfacePicture(c.screen()), board.background), 0u)
        << "the screen surface is not drawn on";
  }
  EXPECT_EQ(board.world.Board().Faults().Total(), 0u);
}

TEST(SoftwarePointer, MovesAndHides) {
  OnBoard board(Chip(z9::miniport::Chip::B));
  ASSERT_TRUE(board.canvas);
  Canvas& c = *board.canvas;
  TestShape s(Kind::kColour, 32, 32, 3);
  // Set while hidden: nothing shows until the first move.
  ASSERT_EQ(SetShape(c, s, 6, 2, -1, -1), ULONG(SPS_DECLINE));
  EXPECT_TRUE(c.softwarePointer());
  EXPECT_EQ(Differing(c.Picture(), board.background), 0u);
  struct Step {
    LONG x, y;
  } steps[] = {{200, 150}, {-1, -1}, {0, 0}, {639, 479}, {-1, 100}, {10, 20}};
  for (const Step& p : steps) {
    SCOPED_TRACE(testing::Message() << "move to " << p.x << "," << p.y);
    c.MovePointer(p.x, p.y);
    z9::Image expected = p.x == -1 ? board.background : s.Over(board.background, p.x, p.y, 6, 2);
    EXPECT_EQ(Differing(c.Picture(), expected), 0u);
    EXPECT_EQ(Differing(board.world.Board().ScanOut(), board.background), 0u);
  }
  // Drawing goes on underneath: the screen changes, the pointer stays on top.
  c.FillRects(nullptr, {RECTL{0, 0, 64, 64}}, Brush::Solid(0x00FF00), 0xF0F0);
  z9::Image under = board.background;
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) under.at(x, y) = 0x00FF00;
  EXPECT_EQ(Differing(c.Picture(), s.Over(under, 10, 20, 6, 2)), 0u);
  EXPECT_EQ(Differing(c.SurfacePicture(c.screen()), under), 0u);
}

// A hardware-accepted shape replaces the software pointer: the picture is
// the scan-out as it stands, and it shows the board's pointer only.
TEST(SoftwarePointer, AcceptedShapeDrawsNoSoftwarePointer) {
  OnBoard board(Chip(z9::miniport::Chip::B));
  ASSERT_TRUE(board.canvas);
  Canvas& c = *board.canvas;
  TestShape colour(Kind::kColour, 32, 32, 11);
  ASSERT_EQ(SetShape(c, colour, 0, 0, 100, 100), ULONG(SPS_DECLINE));
  ASSERT_TRUE(c.softwarePointer());

  struct Case {
    LONG width, height, xHot, yHot, x, y;
  } cases[] = {{32, 32, 5, 3, 300, 200}, {64, 63, 0, 0, 10, 10}, {32, 32, 31, 31, 0, 0}};
  uint32_t seed = 70;
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.width << "x" << k.height << " at " << k.x << "," << k.y);
    TestShape mono(Kind::kMonochrome, k.width, k.height, seed++);
    ASSERT_EQ(SetShape(c, mono, k.xHot, k.yHot, k.x, k.y), ULONG(SPS_ACCEPT_NOEXCLUDE));
    EXPECT_FALSE(c.softwarePointer());
    z9::Image scanOut = board.world.Board().ScanOut();
    EXPECT_EQ(Differing(scanOut, mono.Over(board.background, k.x, k.y, k.xHot, k.yHot)), 0u)
        << "the board shows the shape";
    EXPECT_EQ(Differing(c.Picture(), scanOut), 0u) << "nothing composed on top";
  }
  // Moves now go to the driver.
  c.MovePointer(-1, -1);
  EXPECT_EQ(Differing(c.Picture(), board.background), 0u);
  EXPECT_EQ(Differing(board.world.Board().ScanOut(), board.background), 0u);
}

// ChipVariantC of revision 2 with a second processor has no hardware
// pointer: the driver declines every shape, the front end draws it.
TEST(SoftwarePointer, ModeWithoutHardwarePointer) {
  z9::miniport::MiniportConfig config = Chip(z9::miniport::Chip::C);
  config.revision = 2;
  config.secondProcessor = true;
  {
    OnBoard board(config);
    ASSERT_TRUE(board.canvas);
    Canvas& c = *board.canvas;
    struct Case {
      LONG width, height, xHot, yHot, x, y;
    } cases[] = {{32, 32, 0, 0, 100, 80}, {32, 32, 15, 15, 0, 0}, {64, 63, 40, 50, 639, 479}};
    uint32_t seed = 90;
    for (const Case& k : cases) {
      SCOPED_TRACE(testing::Message() << k.width << "x" << k.height << " at " << k.x << "," << k.y);
      TestShape mono(Kind::kMonochrome, k.width, k.height, seed++);
      EXPECT_EQ(SetShape(c, mono, k.xHot, k.yHot, k.x, k.y), ULONG(SPS_DECLINE));
      EXPECT_EQ(Differing(c.Picture(), mono.Over(board.background, k.x, k.y, k.xHot, k.yHot)), 0u);
      EXPECT_EQ(Differing(board.world.Board().ScanOut(), board.background), 0u);
    }
    c.MovePointer(-1, -1);
    EXPECT_EQ(Differing(c.Picture(), board.background), 0u);
    EXPECT_EQ(board.world.Board().Faults().Total(), 0u);
  }
  EXPECT_EQ(z9::eng::OutstandingCount(), 0u) << z9::eng::DescribeOutstanding();
}

// A driver without DrvSetPointerShape: the fixture driver with that entry
// taken out of its table. Moves reach the software pointer, not the
// driver's DrvMovePointer.
DRVFN g_withoutShape[INDEX_LAST];
BOOL APIENTRY EnableWithoutPointerShape(ULONG version, ULONG cj, DRVENABLEDATA* ded) {
  if (!z9::frontend::test::FixtureEnableDriver(version, cj, ded)) return FALSE;
  ULONG kept = 0;
  for (ULONG i = 0; i < ded->c && kept < INDEX_LAST; ++i)
    if (ded->pdrvfn[i].iFunc != INDEX_DrvSetPointerShape) g_withoutShape[kept++] = ded->pdrvfn[i];
  ded->c = kept;
  ded->pdrvfn = g_withoutShape;
  return TRUE;
}

std::optional<z9::eng::DriverTable> TableWithoutPointerShape() {
  z9::frontend::test::SetFixtureSetup(z9::frontend::test::FixtureSetup());
  std::string error;
  std::optional<z9::eng::DriverTable> table =
      z9::eng::EnableDriver(&EnableWithoutPointerShape, &error);
  EXPECT_TRUE(table) << error;
  return table;
}

// A device of the fixture driver in 160 x 120 x 32.
std::unique_ptr<z9::eng::Device> FixtureDevice(z9::eng::DriverTable& table) {
  auto device = std::make_unique<z9::eng::Device>(table);
  DEVMODEW dm{};
  dm.dmSize = sizeof(dm);
  dm.dmPelsWidth = 160;
  dm.dmPelsHeight = 120;
  dm.dmBitsPerPel = 32;
  dm.dmDisplayFrequency = 60;
  dm.dmFields = DM_PELSWIDTH | DM_PELSHEIGHT | DM_BITSPERPEL | DM_DISPLAYFREQUENCY;
  if (!device->EnablePdev(dm, nullptr) || !device->EnableSurface()) {
    ADD_FAILURE() << device->lastError();
    return nullptr;
  }
  return device;
}

TEST(SoftwarePointer, DriverWithoutTheEntry) {
  std::optional<z9::eng::DriverTable> table = TableWithoutPointerShape();
  ASSERT_TRUE(table);
  ASSERT_EQ(table->Get<INDEX_DrvSetPointerShape>(), nullptr);
  ASSERT_NE(table->Get<INDEX_DrvMovePointer>(), nullptr);
  {
    auto device = FixtureDevice(*table);
    ASSERT_TRUE(device);
    auto c = Canvas::OnDevice(*device);
    ASSERT_TRUE(c);
    z9::Image background = DrawBands(*c);
    z9::frontend::test::Calls() = z9::frontend::test::FixtureCalls();
    TestShape mono(Kind::kMonochrome, 32, 32, 5);
    EXPECT_EQ(SetShape(*c, mono, 9, 9, 150, 5), ULONG(SPS_DECLINE));
    EXPECT_EQ(Differing(c->Picture(), mono.Over(background, 150, 5, 9, 9)), 0u);
    c->MovePointer(40, 60);
    EXPECT_EQ(Differing(c->Picture(), mono.Over(background, 40, 60, 9, 9)), 0u);
    c->MovePointer(-1, -1);
    EXPECT_EQ(Differing(c->Picture(), background), 0u);
    EXPECT_EQ(z9::frontend::test::Calls().byIndex[INDEX_DrvMovePointer], 0);

    // The reference keeps no pointer at all.
    auto reference = Canvas::ReferenceLike(*c);
    ASSERT_TRUE(reference);
    z9::Image refBackground = DrawBands(*reference);
    EXPECT_EQ(SetShape(*reference, mono, 0, 0, 10, 10), ULONG(SPS_DECLINE));
    EXPECT_FALSE(reference->softwarePointer());
    EXPECT_EQ(Differing(reference->Picture(), refBackground), 0u);
  }
}

// Each pixel of an image three times as wide and twice as high.
z9::Image Expand(const z9::Image& in) {
  z9::Image out(in.width * 3, in.height * 2);
  for (int y = 0; y < out.height; ++y)
    for (int x = 0; x < out.width; ++x) out.at(x, y) = in.at(x / 3, y / 2);
  return out;
}

// A monitor that expands the desktop (as a flat panel does) shows the
// software pointer expanded with it.
TEST(SoftwarePointer, ExpandedPictureExpandsThePointer) {
  std::optional<z9::eng::DriverTable> table = TableWithoutPointerShape();
  ASSERT_TRUE(table);
  auto device = FixtureDevice(*table);
  ASSERT_TRUE(device);
  Canvas* self = nullptr;
  auto c = Canvas::OnDevice(*device, [&] { return Expand(self->SurfacePicture(self->screen())); });
  ASSERT_TRUE(c);
  self = c.get();
  z9::Image background = DrawBands(*c);
  TestShape colour(Kind::kColour, 32, 32, 8);
  struct Case {
    LONG xHot, yHot, x, y;
  } cases[] = {{4, 4, 60, 50}, {10, 10, 0, 0}, {0, 0, 150, 110}};
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << "at " << k.x << "," << k.y);
    EXPECT_EQ(SetShape(*c, colour, k.xHot, k.yHot, k.x, k.y), ULONG(SPS_DECLINE));
    EXPECT_EQ(Differing(c->Picture(), Expand(colour.Over(background, k.x, k.y, k.xHot, k.yHot))),
              0u);
  }
}

}  // namespace
}  // namespace z9test
