// Giving the screen away and taking it back with device bitmaps in video
// memory, and enable under injected failures.
#include <cstring>

#include "board_session.h"
#include "core/pdev.h"

namespace z9test {
namespace {

// Runs the driver over an emulated board to check that the screen can be given away and taken back
// without losing device bitmaps, and that an enable cut short by a failure leaves nothing
// allocated. The handover tests share a fixture with an enabled session; the other two tests build
// their own worlds. Pictures are drawn and read back through the driver's own entry points, so the
// same comparison works whether a bitmap sits in video or system memory. Injected failures are
// global state in the engine or the miniport, so they are armed just before the call under test
// and cleared right after it.
constexpr ULONG kEngineStatus = 0x48C60;

class ScreenHandover : public ::testing::Test {
 protected:
  z9::World world{ConfigFor(z9::miniport::Chip::B)};
  std::unique_ptr<z9::DriverSession> session;
  std::string error;

  void SetUp() override {
    ASSERT_TRUE(world.Start(&error)) << error;
    session = z9::DriverSession::Open(world, z9::DriverPath(), &error);
    ASSERT_TRUE(session) << error;
    ASSERT_TRUE(session->Enable(800, 600, 32, 60, &error)) << error;
  }
  void TearDown() override {
    // The session has to close before the count, since the device and its surfaces count as
    // outstanding while it is open.
    session.reset();
    EXPECT_EQ(z9::eng::OutstandingCount(), 0u) << z9::eng::DescribeOutstanding();
    // Also runs after a test that stopped at a failed ASSERT, so an armed allocation failure
    // cannot leak into the next test.
    z9::eng::ClearAllocationFailures();
  }
  z9::eng::Device& device() { return session->Device(); }
  PDEV* pdev() { return reinterpret_cast<PDEV*>(device().dhpdev()); }

  // A device bitmap with a picture of its own (two rectangles).
  HSURF MakeBitmap(LONG w, LONG h, ULONG seed) {
    HSURF bitmap = device().CreateDeviceBitmap({w, h}, BMF_32BPP);
    if (!bitmap) return nullptr;
    SURFOBJ* so = EngLockSurface(bitmap);
    // Seeds 1 to 4 give different colours with no carry between the bytes: seed 4 gives 0x4080C0.
    EXPECT_TRUE(FillSolid(device(), so, {0, 0, w, h}, 0x102030 * seed));
    // The inner rectangle is off centre, so a shifted or flipped copy would not match. For 64 x 40
    // it covers x 3 to 31 and y 5 to 38, as the right and bottom edges are exclusive.
    EXPECT_TRUE(FillSolid(device(), so, {3, 5, w / 2, h - 1}, 0xFFFFFF ^ seed));
    EngUnlockSurface(so);
    return bitmap;
  }

  // The bitmap's pixels, read through the driver's DrvCopyBits.
  std::vector<uint32_t> Pixels(HSURF bitmap) {
    SURFOBJ* so = EngLockSurface(bitmap);
    SIZEL size = so->sizlBitmap;
    std::vector<uint32_t> pixels(size_t(size.cx) * size.cy);
    // The DIB uses the vector's own memory, with rows of cx * 4 bytes from the top down, so the
    // copy below lands straight in the returned pixels. The vector must not be resized while the
    // DIB exists.
    HBITMAP dib = EngCreateBitmap(size, size.cx * 4, BMF_32BPP, BMF_TOPDOWN, pixels.data());
    SURFOBJ* dst = EngLockSurface(reinterpret_cast<HSURF>(dib));
    RECTL rect = {0, 0, size.cx, size.cy};
    POINTL origin = {0, 0};
    EXPECT_TRUE(device().table().Get<INDEX_DrvCopyBits>()(dst, so, nullptr, nullptr, &rect, &origin));
    EngUnlockSurface(dst);
    EngDeleteSurface(reinterpret_cast<HSURF>(dib));
    EngUnlockSurface(so);
    return pixels;
  }

  SurfaceLocation LocationOf(HSURF bitmap) {
    SURFOBJ* so = EngLockSurface(bitmap);
    // dhsurf holds the driver's own record of the surface; its Location is copied out while the
    // surface is still locked.
    auto* record = reinterpret_cast<DeviceSurface*>(so->dhsurf);
    SurfaceLocation where = record->Location;
    EngUnlockSurface(so);
    return where;
  }
};

TEST_F(ScreenHandover, DeviceBitmapsMoveOutAndKeepTheirPictures) {
  HSURF a = MakeBitmap(64, 40, 1), b = MakeBitmap(100, 33, 2);
  ASSERT_TRUE(a && b);
  ASSERT_EQ(LocationOf(a), SurfaceLocation::VideoMemory);
  auto before_a = Pixels(a), before_b = Pixels(b);
  // Only the difference counts, so resets made before this point do not matter.
  uint32_t resets = world.Miniport().RequestCount(IOCTL_VIDEO_RESET_DEVICE);

  ASSERT_TRUE(device().AssertMode(z9::eng::ModeAssert::GiveAway));
  EXPECT_EQ(LocationOf(a), SurfaceLocation::SystemMemory);
  EXPECT_EQ(LocationOf(b), SurfaceLocation::SystemMemory);
  // Exactly one reset may go out, and the bitmaps have to be out of video memory by the time the
  // call returns.
  EXPECT_EQ(world.Miniport().RequestCount(IOCTL_VIDEO_RESET_DEVICE), resets + 1);
  EXPECT_EQ(pdev()->ScreenEnabled, 0u);
  // While the screen is away no device bitmap is placed in video memory.
  EXPECT_EQ(device().CreateDeviceBitmap({64, 64}, BMF_32BPP), nullptr);

  ASSERT_TRUE(device().AssertMode(z9::eng::ModeAssert::TakeBack));
  EXPECT_EQ(pdev()->ScreenEnabled, 1u);
  // The mask leaves out bits 25 and 27 to 31. Of the rest, bits 21 to 24 and bit 26 must be set
  // and bits 0 to 20 clear.
  EXPECT_EQ(world.Board().ReadRegister(kEngineStatus) & 0x05FFFFFF, 0x05E00000u);
  // Only the pictures are compared; the bitmaps may be in either kind of memory after the
  // take-back.
  EXPECT_EQ(Pixels(a), before_a);
  EXPECT_EQ(Pixels(b), before_b);
  device().DeleteDeviceBitmap(a);
  device().DeleteDeviceBitmap(b);
  EXPECT_EQ(world.Board().Faults().Total(), 0u);
}

TEST_F(ScreenHandover, ABitmapThatCannotMoveKeepsTheScreen) {
  HSURF a = MakeBitmap(64, 40, 3), b = MakeBitmap(48, 48, 4);
  ASSERT_TRUE(a && b);
  auto before_b = Pixels(b);
  uint32_t resets = world.Miniport().RequestCount(IOCTL_VIDEO_RESET_DEVICE);
  // Armed only after the bitmaps exist and b has been read, because those steps allocate too and
  // would use up the failure.
  z9::eng::FailNthAllocation(1);  // the first move finds no system memory
  EXPECT_FALSE(device().AssertMode(z9::eng::ModeAssert::GiveAway));
  z9::eng::ClearAllocationFailures();
  // A refused handover must stop before the reset, as one bitmap still has its pixels in video
  // memory.
  EXPECT_EQ(world.Miniport().RequestCount(IOCTL_VIDEO_RESET_DEVICE), resets);
  EXPECT_EQ(pdev()->ScreenEnabled, 1u);
  // One move fails and the other still goes through. Summing the two comparisons keeps the test
  // independent of the order in which the driver walks its bitmaps.
  int moved = (LocationOf(a) == SurfaceLocation::SystemMemory) +
              (LocationOf(b) == SurfaceLocation::SystemMemory);
  EXPECT_EQ(moved, 1);
  EXPECT_EQ(Pixels(b), before_b);
  device().DeleteDeviceBitmap(a);
  device().DeleteDeviceBitmap(b);
}

// A mode whose overlay unit stays on for the device's lifetime: the mode set
// of the take-back rewrites the display timing, and the overlay unit must
// make its adjustment of the new timing again: the widened display end
// without a flat panel, the 1024 adjustment on a 1024-pixel panel.
TEST(OverlayUnitHandover, TakingTheScreenBackAdjustsTheTimingAgain) {
  for (bool panel : {false, true}) {
    SCOPED_TRACE(panel ? "1024 x 768 panel" : "no panel");
    z9::miniport::MiniportConfig config = ConfigFor(z9::miniport::Chip::A);
    config.panel.active = panel;
    z9::World world(config);
    std::string error;
    ASSERT_TRUE(world.Start(&error)) << error;
    // Has to be set before Enable, which is when the driver acts on it.
    world.Board().SetSr(0x18, 0x00);  // strapping bit 7 clear: overlay unit on at enable
    auto session = z9::DriverSession::Open(world, z9::DriverPath(), &error);
    ASSERT_TRUE(session) << error;
    ASSERT_TRUE(session->Enable(1024, 768, 16, 60, &error)) << error;
    auto* pdev = reinterpret_cast<PDEV*>(session->Device().dhpdev());
    ASSERT_TRUE(pdev->StateFlags & 0x10) << "overlay unit on";
    auto& board = world.Board();
    // The display end (CR01, CR5D bit 1, CR5F bits 2-3) or its panel copy
    // (SR61, SR66 bit 1, SR67 bits 2-3), whichever the adjustment changes.
    auto adjusted = [&] {
      // Puts the value together from three registers: the low eight bits, then bit 8, then bits 9
      // and 10. With SR61 at 0x7F and the other bits clear the result is 127.
      if (panel)
        return ULONG(board.Sr(0x61)) | ULONG((board.Sr(0x66) >> 1) & 1) << 8 |
               ULONG((board.Sr(0x67) >> 2) & 3) << 9;
      return ULONG(board.Cr(0x01)) | ULONG((board.Cr(0x5D) >> 1) & 1) << 8 |
             ULONG((board.Cr(0x5F) >> 2) & 3) << 9;
    };
    // The display end is counted in units of eight pixels, less one: 1024 / 8 - 1 = 127.
    const ULONG modeValue = 1024 / 8 - 1;
    const ULONG atEnable = adjusted();
    // Without this check the final comparison would also pass if the adjustment had never been
    // made at all.
    ASSERT_GT(atEnable, modeValue) << "adjusted at enable";

    ASSERT_TRUE(session->Device().AssertMode(z9::eng::ModeAssert::GiveAway));
    ASSERT_TRUE(session->Device().AssertMode(z9::eng::ModeAssert::TakeBack));
    EXPECT_EQ(board.Cr(0x67) & 0x0C, 0x0C) << "overlay unit on again";
    EXPECT_EQ(adjusted(), atEnable);
  }
}

TEST(EnableUnderFailures, EveryFailedAllocationOrRequestGivesNullAndLeavesNothing) {
  z9::World world(ConfigFor(z9::miniport::Chip::C));
  std::string error;
  ASSERT_TRUE(world.Start(&error)) << error;
  const ULONG codes[] = {IOCTL_VIDEO_QUERY_NUM_AVAIL_MODES, IOCTL_VIDEO_QUERY_AVAIL_MODES,
                         Z9_IOCTL_QUERY_HARDWARE_INFO, Z9_IOCTL_QUERY_SHADOW_STATUS,
                         Z9_IOCTL_QUERY_COMMAND_BUFFER, IOCTL_VIDEO_QUERY_PUBLIC_ACCESS_RANGES,
                         IOCTL_VIDEO_SHARE_VIDEO_MEMORY, IOCTL_VIDEO_SET_CURRENT_MODE,
                         IOCTL_VIDEO_QUERY_CURRENT_MODE, Z9_IOCTL_ENGINE_READY,
                         IOCTL_VIDEO_SET_COLOR_REGISTERS};
  // A clean enable is measured first. Taking the difference leaves out the allocations of Open,
  // and reading it before the session closes leaves out those of the shutdown.
  ULONG attempts;
  {
    auto session = z9::DriverSession::Open(world, z9::DriverPath(), &error);
    ASSERT_TRUE(session) << error;
    ULONG start = z9::eng::AllocationAttempts();
    ASSERT_TRUE(session->Enable(640, 480, 8, 60, &error)) << error;
    attempts = z9::eng::AllocationAttempts() - start;
  }
  // The later checks expect zero, so the clean run must itself end at zero.
  ASSERT_EQ(z9::eng::OutstandingCount(), 0u) << z9::eng::DescribeOutstanding();
  for (ULONG n = 1; n <= attempts; ++n) {
    auto session = z9::DriverSession::Open(world, z9::DriverPath(), &error);
    ASSERT_TRUE(session) << error;
    // Armed after Open, so that n counts from the first allocation of Enable, the same starting
    // point as the measured run.
    z9::eng::FailNthAllocation(n);
    EXPECT_FALSE(session->Enable(640, 480, 8, 60, &error)) << "allocation " << n;
    // Cleared before the session closes, so that the cleanup itself runs without injected
    // failures.
    z9::eng::ClearAllocationFailures();
    session.reset();
    EXPECT_EQ(z9::eng::OutstandingCount(), 0u) << "allocation " << n << "\n"
                                               << z9::eng::DescribeOutstanding();
  }
  for (ULONG code : codes) {
    auto session = z9::DriverSession::Open(world, z9::DriverPath(), &error);
    ASSERT_TRUE(session) << error;
    world.Miniport().FailRequest(code, 1);
    EXPECT_FALSE(session->Enable(640, 480, 8, 60, &error)) << std::hex << code;
    // The world is shared by all rounds, so a failure left armed would spill into the next code's
    // round.
    world.Miniport().ClearFailures();
    session.reset();
    EXPECT_EQ(z9::eng::OutstandingCount(), 0u) << std::hex << code << "\n"
                                               << z9::eng::DescribeOutstanding();
  }
}

}  // namespace
}  // namespace z9test
