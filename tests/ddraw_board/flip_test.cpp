// Flips of the primary chain timed by the board's display, vertical blank
// and the scan line.
#include <functional>

#include "ddraw/dd_surface.h"
#include "ddraw_session.h"

namespace z9test {
namespace {

using z9::eng::DirectDrawSurface;
using z9::eng::LockedSurface;
using z9::miniport::Chip;

class FlipOnBoard : public ::testing::TestWithParam<ModeCase> {
 protected:
  DirectDrawSession s{GetParam()};
  DirectDrawSurface* front = nullptr;
  void SetUp() override {
    ASSERT_TRUE(s.ok());
    HRESULT r;
    z9::eng::SurfaceRequest request;
    request.caps = DDSCAPS_PRIMARYSURFACE;
    request.backBuffers = 1;
    front = s.dd().Create(request, &r);
    ASSERT_NE(front, nullptr) << std::hex << r;
  }
  HRESULT Fill(DirectDrawSurface* surface, ULONG colour, DWORD flags = DDBLT_WAIT) {
    DDBLTFX fx = {};
    fx.dwSize = sizeof(fx);
    fx.dwFillColor = colour;
    return s.dd().Blt(surface, nullptr, nullptr, nullptr, DDBLT_COLORFILL | flags, &fx);
  }
  HRESULT LockNow(DirectDrawSurface* surface) {
    LockedSurface l;
    HRESULT r = s.dd().Lock(surface, nullptr, 0, &l);
    if (r == DD_OK) s.dd().Unlock(surface);
    return r;
  }
  // The video-memory offset the chain's back buffer now names.
  ULONG BackOffset() { return SurfaceOffset(&front->next->local); }
};

TEST_P(FlipOnBoard, OldFrontStaysBusyUntilTheFlipHasTakenEffect) {
  const uint64_t frame = s.board().Timing().frameTicks;
  // Every poll reads the display status and so moves the board's clock:
  // each question is the first one asked after a fresh flip.
  struct Check {
    const char* what;
    std::function<HRESULT()> ask;
  } checks[] = {
      {"lock of the old front", [&] { return LockNow(front->next); }},
      {"blit into the old front", [&] { return Fill(front->next, 0x11, 0); }},
      {"CANBLT of the old front", [&] { return s.dd().GetBltStatus(front->next, DDGBS_CANBLT); }},
      {"another flip", [&] { return s.dd().Flip(front, 0); }},
      {"CANFLIP", [&] { return s.dd().GetFlipStatus(front, DDGFS_CANFLIP); }},
  };
  ULONG colour = 0x3C;
  for (const Check& c : checks) {
    SCOPED_TRACE(c.what);
    s.board().Advance(frame + 1);
    colour += 0x21;
    ASSERT_EQ(Fill(front->next, colour), DD_OK);
    const ULONG before = s.board().ScanOut().at(5, 5);
    const ULONG shownNext = BackOffset();
    ASSERT_EQ(s.dd().Flip(front, 0), DD_OK);
    EXPECT_EQ(s.board().ReadRegister(0x81C0), shownNext);
    EXPECT_EQ(s.board().ScanOut().at(5, 5), before) << "the old picture until the next retrace";
    EXPECT_EQ(c.ask(), DDERR_WASSTILLDRAWING);
    // The memory that is not leaving the screen does not wait.
    EXPECT_EQ(LockNow(front), DD_OK);
    // A frame of display time later the flip has taken effect.
    s.board().Advance(frame + 1);
    EXPECT_EQ(LockNow(front->next), DD_OK);
    EXPECT_EQ(s.dd().GetFlipStatus(front, DDGFS_ISFLIPDONE), DD_OK);
    EXPECT_NE(s.board().ScanOut().at(5, 5), before);
  }
  EXPECT_EQ(s.board().Faults().Total(), 0u);
}

TEST_P(FlipOnBoard, StatusPathEndsAFlipBeforeAFrameHasPassed) {
  // Flip near the end of the visible lines: the polls see active display,
  // the retrace and active display again well before a frame period.
  s.dd().WaitForVerticalBlank(DDWAITVB_BLOCKEND, nullptr);
  const z9::board::ResolvedTiming& t = s.board().Timing();
  s.board().Advance(t.frameTicks * (t.height - 40) / t.vTotal);
  ASSERT_EQ(s.dd().Flip(front, 0), DD_OK);
  const uint64_t flipped = s.board().Now();
  int polls = 0;
  while (s.dd().GetFlipStatus(front, DDGFS_ISFLIPDONE) != DD_OK) ASSERT_LT(++polls, 1000000);
  EXPECT_LT(s.board().Now() - flipped, t.frameTicks / 2);
}

TEST_P(FlipOnBoard, VerticalBlankWaitsAndScanLine) {
  // The retrace lasts a few lines, and the board moves its clock on at the
  // third identical status read: one question per retrace.
  BOOL inRetrace = FALSE;
  EXPECT_EQ(s.dd().WaitForVerticalBlank(DDWAITVB_BLOCKBEGIN, nullptr), DD_OK);
  EXPECT_EQ(s.dd().WaitForVerticalBlank(DDWAITVB_I_TESTVB, &inRetrace), DD_OK);
  EXPECT_TRUE(inRetrace);
  DWORD line = 0;
  EXPECT_EQ(s.dd().WaitForVerticalBlank(DDWAITVB_BLOCKBEGIN, nullptr), DD_OK);
  EXPECT_EQ(s.dd().GetScanLine(&line), DDERR_VERTICALBLANKINPROGRESS);
  EXPECT_EQ(s.dd().WaitForVerticalBlank(DDWAITVB_BLOCKEND, nullptr), DD_OK);
  EXPECT_EQ(s.dd().WaitForVerticalBlank(DDWAITVB_I_TESTVB, &inRetrace), DD_OK);
  EXPECT_FALSE(inRetrace);
  EXPECT_EQ(s.dd().WaitForVerticalBlank(DDWAITVB_BLOCKBEGINEVENT, nullptr), DDERR_UNSUPPORTED)
      << "the driver leaves the event form alone";
  // Into the visible lines: the scan line follows the beam.
  const z9::board::ResolvedTiming& t = s.board().Timing();
  s.board().Advance(t.frameTicks * (t.vTotal - t.vRetraceEnd + 100) / t.vTotal);
  ASSERT_EQ(s.dd().GetScanLine(&line), DD_OK);
  EXPECT_GT(line, 90u);
  EXPECT_LT(line, 110u);
}

INSTANTIATE_TEST_SUITE_P(Modes, FlipOnBoard,
                         ::testing::Values(ModeCase{Chip::A, 640, 480, 16, 60},
                                           ModeCase{Chip::B, 800, 600, 32, 75},
                                           ModeCase{Chip::C, 640, 480, 16, 60},
                                           ModeCase{Chip::C, 640, 480, 8, 60}),
                         [](const auto& info) {
                           return std::string(ChipLetter(info.param.chip)) + "_" +
                                  std::to_string(info.param.bpp) + "bpp";
                         });

}  // namespace
}  // namespace z9test
