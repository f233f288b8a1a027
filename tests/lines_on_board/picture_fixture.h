// Text, lines and paths drawn through the driver on a board and on the
// software reference: the pictures must match, the board must count no
// fault, and the calls must have reached the engine's 2D unit.
#pragma once

#include <functional>
#include <memory>

#include "driver_board/board_session.h"
#include "engine/frontend/canvas.h"
#include "engine/frontend/picture.h"

namespace z9test {

class OnBoard : public ::testing::TestWithParam<ULONG> {
 protected:
  std::unique_ptr<z9::World> world;
  std::unique_ptr<z9::DriverSession> session;
  std::unique_ptr<z9::frontend::Canvas> device, reference;

  void SetUp() override {
    world = std::make_unique<z9::World>(ConfigFor(z9::miniport::Chip::B));
    std::string error;
    ASSERT_TRUE(world->Start(&error)) << error;
    session = z9::DriverSession::Open(*world, z9::DriverPath(), &error);
    ASSERT_TRUE(session) << error;
    ASSERT_TRUE(session->Enable(640, 480, GetParam(), 60, &error)) << error;
    device = z9::frontend::Canvas::OnDevice(session->Device(),
                                            [this] { return world->Board().ScanOut(); });
    ASSERT_TRUE(device);
    reference = z9::frontend::Canvas::ReferenceLike(*device);
    ASSERT_TRUE(reference);
    for (auto* c : {device.get(), reference.get()})
      c->FillRects(nullptr, {RECTL{0, 0, 640, 480}}, z9::frontend::Brush::Solid(0x204060),
                   0xF0F0);
  }
  void TearDown() override {
    device.reset();
    reference.reset();
    session.reset();
    world.reset();
  }

  struct Drawn {
    uint64_t mismatched;
    uint64_t commands;  // engine commands the driver's side sent
    ULONG software;     // calls the front end gave to the software
  };
  // Draws on both canvases and compares what they show.
  Drawn Draw(const std::function<void(z9::frontend::Canvas&)>& draw) {
    uint64_t commands = world->Board().CommandsExecuted();
    ULONG software = device->counts().software;
    draw(*device);
    draw(*reference);
    device->Synchronize();
    z9::Image expected = reference->Picture();
    if (reference->format() == BMF_8BPP)
      z9::frontend::CutToDacWidth(&expected, int(world->Board().Mode().dacBits));
    z9::Image actual = device->Picture();
    z9::frontend::Comparison c = z9::frontend::ComparePictures(expected, actual);
    if (c.mismatched) {
      std::string error, prefix = ::testing::TempDir() + "lines-on-board-" +
                                  ::testing::UnitTest::GetInstance()->current_test_info()->name();
      z9::frontend::WriteComparisonPngs(prefix, expected, actual, &error);
      ADD_FAILURE() << c.mismatched << " pixels differ, first at (" << c.x << ", " << c.y
                    << "): expected " << std::hex << c.expected << ", actual " << c.actual
                    << "; pictures at " << prefix;
    }
    EXPECT_EQ(world->Board().Faults().Total(), 0u);
    return Drawn{c.mismatched, world->Board().CommandsExecuted() - commands,
                 device->counts().software - software};
  }
};

inline POINTFIX Px(LONG x, LONG y) { return POINTFIX{x * 16, y * 16}; }

}  // namespace z9test
