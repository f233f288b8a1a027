/*
 * Fills a back buffer, flips it to the front and locks the old front, once at 16 and once at 8
 * bits a pixel. The blit counts and one pixel are only printed; the calls' results and the board's
 * fault count are judged.
 */
#include "ddraw_session.h"

namespace z9test {
namespace {

TEST(DirectDrawSmoke, FillFlipShows) {
  for (ModeCase m : {ModeCase{z9::miniport::Chip::B, 800, 600, 16, 60},
                     ModeCase{z9::miniport::Chip::B, 800, 600, 8, 60}}) {
    DirectDrawSession s(m);
    ASSERT_TRUE(s.ok());
    HRESULT r;
    z9::eng::SurfaceRequest req;
    req.caps = DDSCAPS_PRIMARYSURFACE;
    req.backBuffers = 1;
    auto* front = s.dd().Create(req, &r);
    ASSERT_NE(front, nullptr) << std::hex << r;
    DDBLTFX fx = {};
    fx.dwSize = sizeof fx;
    fx.dwFillColor = 0x1F;
    EXPECT_EQ(s.dd().Blt(front->next, nullptr, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx), DD_OK);
    EXPECT_EQ(s.dd().Flip(front, DDFLIP_WAIT), DD_OK);
    z9::eng::LockedSurface l;
    // The old front may still be on the screen, so the lock has to wait.
    EXPECT_EQ(s.dd().Lock(front->next, nullptr, DDLOCK_WAIT, &l), DD_OK);
    s.dd().Unlock(front->next);
    std::printf("driver %u software %u retries %u\n", s.dd().counts().driverBlts, s.dd().counts().softwareBlts, s.dd().counts().retries);
    z9::Image pic = s.board().ScanOut();
    std::printf("pixel %06X\n", pic.at(10, 10));
    EXPECT_EQ(s.board().Faults().Total(), 0u);
  }
}

}  // namespace
}  // namespace z9test
