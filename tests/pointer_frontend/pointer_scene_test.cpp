// The pointer scene through the driver on the board: every frame shows its
// shape with the hot spot on the marked position, and nothing outside the
// shape's box differs from the frame with the pointer hidden.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "engine/frontend/canvas.h"
#include "engine/frontend/scenes.h"
#include "image/image.h"
#include "world.h"

namespace z9test {
namespace {

struct FrameInfo {
  int width = 0, height = 0, xHot = 0, yHot = 0, x = 0, y = 0;
  bool hardware = false;
};

// Reads "W x H NAME, hot spot (X, Y), at (X, Y), ...: hardware pointer".
bool Parse(const std::string& what, FrameInfo* f) {
  size_t hot = what.find("hot spot (");
  size_t at = what.find("at (", hot == std::string::npos ? 0 : hot);
  if (std::sscanf(what.c_str(), "%d x %d", &f->width, &f->height) != 2) return false;
  if (hot == std::string::npos || at == std::string::npos) return false;
  if (std::sscanf(what.c_str() + hot, "hot spot (%d, %d)", &f->xHot, &f->yHot) != 2) return false;
  if (std::sscanf(what.c_str() + at, "at (%d, %d)", &f->x, &f->y) != 2) return false;
  f->hardware = what.find(": hardware pointer") != std::string::npos;
  return true;
}

TEST(PointerScene, EveryFrameShowsItsShapeAtItsPosition) {
  const z9::frontend::Scene* scene = z9::frontend::FindScene("pointer");
  ASSERT_NE(scene, nullptr);
  ASSERT_NE(scene->frame, nullptr);
  ASSERT_GT(scene->frameCount, 1);
  z9::miniport::MiniportConfig config;
  z9::World world(config);
  std::string error;
  ASSERT_TRUE(world.Start(&error)) << error;
  auto session = z9::DriverSession::Open(world, z9::DriverPath(), &error);
  ASSERT_TRUE(session) << error;
  ASSERT_TRUE(session->Enable(640, 480, 32, 60, &error)) << error;
  auto canvas = z9::frontend::Canvas::OnDevice(session->Device(),
                                               [&] { return world.Board().ScanOut(); });
  ASSERT_TRUE(canvas);
  ASSERT_TRUE(scene->draw(*canvas, &error)) << error;
  int hardware = 0, software = 0;
  for (int k = 0; k < scene->frameCount; ++k) {
    std::string what = scene->frame(*canvas, k);
    SCOPED_TRACE(what);
    FrameInfo f;
    ASSERT_TRUE(Parse(what, &f));
    z9::Image shown = canvas->Picture();
    EXPECT_EQ(f.hardware, !canvas->softwarePointer());
    (f.hardware ? hardware : software)++;
    canvas->MovePointer(-1, -1);
    z9::Image hidden = canvas->Picture();
    ASSERT_EQ(shown.width, hidden.width);
    const int left = f.x - f.xHot, top = f.y - f.yHot;
    size_t inside = 0, outside = 0;
    for (int y = 0; y < shown.height; ++y)
      for (int x = 0; x < shown.width; ++x) {
        if (shown.at(x, y) == hidden.at(x, y)) continue;
        bool in = x >= left && x < left + f.width && y >= top && y < top + f.height;
        (in ? inside : outside)++;
      }
    EXPECT_GT(inside, 0u) << "the pointer shows";
    EXPECT_EQ(outside, 0u);
    // The arrows have their tip, a black pixel, on the hot spot.
    if (what.find("arrow") != std::string::npos) {
      EXPECT_EQ(shown.at(f.x, f.y), 0x000000u);
    }
  }
  EXPECT_GT(hardware, 0);
  EXPECT_GT(software, 0);
  EXPECT_EQ(world.Board().Faults().Total(), 0u);
}

}  // namespace
}  // namespace z9test
