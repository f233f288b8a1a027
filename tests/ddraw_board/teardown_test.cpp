// DirectDraw across a mode switch and at its end: surfaces are lost, the
// driver's records and memory go back, GDI's screen is shown again.
#include "ddraw_session.h"

namespace z9test {
namespace {

using z9::eng::DirectDrawSurface;
using z9::miniport::Chip;

// The two cases differ in chip, size and depth. Each goes through loss, recovery and close in a
// session of its own.
TEST(DirectDrawTeardown, AcrossAssertModeAndAtTheEnd) {
  for (ModeCase m : {ModeCase{Chip::B, 640, 480, 16, 60}, ModeCase{Chip::C, 800, 600, 8, 60}}) {
    SCOPED_TRACE(m.bpp);
    DirectDrawSession s(m);
    ASSERT_TRUE(s.ok());
    PDEV* pdev = s.pdev();
    // Baseline taken with the session open but no surface made yet. Later equality therefore means
    // that whatever the surfaces allocated has been given back.
    const size_t allocations = z9::eng::OutstandingCount();
    HRESULT r;
    z9::eng::SurfaceRequest request;
    request.caps = DDSCAPS_PRIMARYSURFACE;
    request.backBuffers = 1;
    DirectDrawSurface* front = s.dd().Create(request, &r);
    DirectDrawSurface* texture = MakeSurface(s.dd(), DDSCAPS_TEXTURE, 32, 32, &r);
    ASSERT_TRUE(front && texture);
    EXPECT_GT(z9::eng::OutstandingCount(), allocations);
    DDBLTFX fx = {};
    fx.dwSize = sizeof(fx);
    fx.dwFillColor = 0x1F;
    // front->next is the single back buffer asked for above. It is filled first, then the flip
    // puts it on the monitor.
    ASSERT_EQ(s.dd().Blt(front->next, nullptr, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx), DD_OK);
    ASSERT_EQ(s.dd().Flip(front, DDFLIP_WAIT), DD_OK);
    EXPECT_NE(s.board().ReadRegister(0x81C0), 0u) << "the back buffer is on the monitor";

    ASSERT_TRUE(s.dd().AssertMode(z9::eng::ModeAssert::GiveAway));
    // Neither surface was destroyed by the test, so giving the screen away must itself free the
    // records. The surface objects stay valid as arguments, and the calls below answer that they
    // are lost.
    EXPECT_EQ(z9::eng::OutstandingCount(), allocations) << "every surface record freed";
    EXPECT_EQ(pdev->DirectDrawHeapNode, nullptr);
    z9::eng::LockedSurface locked;
    EXPECT_EQ(s.dd().Lock(texture, nullptr, DDLOCK_WAIT, &locked), DDERR_SURFACELOST);
    EXPECT_EQ(s.dd().Flip(front, DDFLIP_WAIT), DDERR_SURFACELOST);

    ASSERT_TRUE(s.dd().AssertMode(z9::eng::ModeAssert::TakeBack));
    EXPECT_TRUE(s.dd().enabled());
    EXPECT_EQ(s.board().ReadRegister(0x81C0), 0u) << "GDI's screen again";
    // Compares two truth values: the heap node must exist exactly when TiledPrimary is zero, so
    // one line serves both modes.
    EXPECT_EQ(pdev->DirectDrawHeapNode != nullptr, pdev->TiledPrimary == 0);
    // The old chain stays lost after the mode returns, so a new one is made. Its flip leaves the
    // back buffer showing, which gives the close below something to undo.
    DirectDrawSurface* again = s.dd().Create(request, &r);
    ASSERT_NE(again, nullptr) << std::hex << r;
    ASSERT_EQ(s.dd().Flip(again, DDFLIP_WAIT), DD_OK);

    // Closing DirectDraw shows GDI's screen and frees everything.
    s.CloseDirectDraw();
    EXPECT_EQ(s.board().ReadRegister(0x81C0), 0u);
    EXPECT_EQ(z9::eng::OutstandingCount(), allocations);
    EXPECT_EQ(pdev->DirectDrawHeapNode, nullptr);
    EXPECT_EQ(s.board().Faults().Total(), 0u);
  }
}

}  // namespace
}  // namespace z9test
