// The front end's rectangle through the driver and the board: corners in
// any order draw the rectangle they span; a zero width or height draws
// nothing.
#include "engine/frontend/canvas.h"
#include "linked_world.h"

namespace z9test {
namespace {

using z9::frontend::Brush;
using z9::frontend::Canvas;
using z9::frontend::Pen;

TEST(FrontEndRectangle, CornersInAnyOrderDrawTheRectangleTheySpan) {
  LinkedWorld w(Chip(z9::miniport::Chip::B));
  std::string error;
  ASSERT_TRUE(w.Enable(640, 480, 32, 60, &error)) << error;
  auto canvas = Canvas::OnDevice(w.device(), [&] { return w.board().ScanOut(); });
  ASSERT_TRUE(canvas);
  const Pen pen = Pen::Solid(0xFFFF00);
  const Brush brush = Brush::Solid(0x2060A0);
  // Each call first fills the whole 640x480 surface with colour 0, so a picture holds one
  // rectangle and nothing left from the case before. Without that, a zero-width case would still
  // show the previous rectangle and differ from blank.
  auto draw = [&](RECTL r) {
    canvas->FillRects(nullptr, {RECTL{0, 0, 640, 480}}, Brush::Solid(0), 0xF0F0);
    canvas->Rectangle(nullptr, r, pen, &brush, R2_COPYPEN);
    return canvas->Picture();
  };
  const z9::Image blank = draw(RECTL{0, 0, 0, 0});
  const z9::Image ordered = draw(RECTL{250, 10, 350, 100});
  // Guards the loop below: if Rectangle drew nothing at all, ordered would equal blank and every
  // case would pass without proving anything.
  ASSERT_NE(ordered.pixels, blank.pixels);
  struct Case {
    const char* what;
    RECTL rect;
    bool drawn;
  } cases[] = {
      {"top below bottom", {250, 100, 350, 10}, true},
      {"left right of right", {350, 10, 250, 100}, true},
      {"both swapped", {350, 100, 250, 10}, true},
      {"zero width", {250, 10, 250, 100}, false},
      {"zero height, swapped", {350, 10, 250, 10}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Whole pictures are compared, so a stray pixel outside the rectangle fails too: {350, 100,
    // 250, 10} must give exactly the picture of {250, 10, 350, 100}.
    EXPECT_EQ(draw(c.rect).pixels, c.drawn ? ordered.pixels : blank.pixels);
  }
  EXPECT_EQ(w.board().Faults().Total(), 0u);
}

}  // namespace
}  // namespace z9test
