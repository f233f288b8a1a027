// Requests no client should make: rectangles outside or inverted, huge
// sizes, formats nobody knows, blits the engine cannot make, flips outside a
// chain. Each gets its error, nothing is written outside a surface and the
// board counts no fault.
#include <climits>
#include <cstring>

#include "ddraw/dd_surface.h"
#include "ddraw_session.h"

namespace z9test {
namespace {

using z9::eng::DirectDrawSurface;
using z9::miniport::Chip;

// Folds the first 4 MB of video memory (4u << 20 bytes) into one number, byte by byte, by XOR and
// then multiplication by an odd constant. Both steps are reversible modulo 2^64, so a single
// changed byte always changes the sum. A write beyond those 4 MB would not show here.
uint64_t Checksum(z9::board::Board& board) {
  const uint8_t* p = board.VideoMemory();
  uint64_t sum = 1469598103934665603ull;
  for (size_t i = 0; i < 4u << 20; ++i) sum = (sum ^ p[i]) * 1099511628211ull;
  return sum;
}

// Gives each test a fresh session and two 64 x 32 textures, a and b, to aim bad requests at. The
// limits in the tables below follow from that size.
class Hostile : public ::testing::TestWithParam<ModeCase> {
 protected:
  DirectDrawSession s{GetParam()};
  DirectDrawSurface* a = nullptr;
  DirectDrawSurface* b = nullptr;
  void SetUp() override {
    ASSERT_TRUE(s.ok());
    HRESULT r;
    // Texture surfaces lie in video memory in both layouts.
    a = MakeSurface(s.dd(), DDSCAPS_TEXTURE, 64, 32, &r);
    b = MakeSurface(s.dd(), DDSCAPS_TEXTURE, 64, 32, &r);
    // A fatal failure in SetUp keeps the test body from running, so the tests use a and b without
    // checking them again.
    ASSERT_TRUE(a && b && a->inVideoMemory() && b->inVideoMemory());
  }
  // Hands one blit to the driver through CallBlt, without the runtime's own Blt and its software
  // fallback. The return value says whether the driver took the request; the HRESULT comes back
  // separately, because the tests judge it only when the driver did.
  DWORD Blt(DirectDrawSurface* dst, RECTL rd, DirectDrawSurface* src, RECTL rs, DWORD flags,
            HRESULT* result) {
    DD_BLTDATA blt = {};
    blt.lpDDDestSurface = dst ? &dst->local : nullptr;
    blt.lpDDSrcSurface = src ? &src->local : nullptr;
    blt.rDest = rd;
    blt.rSrc = rs;
    blt.dwFlags = flags;
    blt.bltFX.dwROP = 0x00CC0020;
    blt.bltFX.dwFillColor = 0x55;
    // No test expects 12345, so a callback that leaves ddRVal unwritten cannot pass for one that
    // answered.
    blt.ddRVal = 12345;
    DWORD handled = CallBlt(s.dd(), &blt);
    *result = blt.ddRVal;
    return handled;
  }
};

TEST_P(Hostile, RectanglesOutsideOrInvertedAreRefusedBeforeAnyWord) {
  const RECTL whole = {0, 0, 64, 32};
  // The edges are picked against 64 x 32: right 65 and bottom 33 are one too far, and {7, 7, 7, 9}
  // has no width. With LONG_MIN as left edge, 4 - LONG_MIN overflows a 32-bit LONG, so a check by
  // width alone would be fooled. 0x10000 and 0x10004 become 0 and 4 when cut to 16 bits, which
  // would look valid.
  const RECTL bad[] = {
      {-1, 0, 10, 10},   {0, -5, 10, 10},      {0, 0, 65, 10},         {0, 0, 10, 33},
      {10, 10, 5, 20},   {10, 10, 20, 5},      {7, 7, 7, 9},           {0, 0, LONG_MAX, 10},
      {LONG_MIN, 0, 4, 4}, {60, 0, LONG_MIN, 4}, {0, 0x10000, 4, 0x10004},
  };
  const uint64_t before = Checksum(s.board());
  CommandCapture capture(s.board());
  for (const RECTL& r : bad) {
    SCOPED_TRACE(testing::Message() << r.left << "," << r.top << "," << r.right << "," << r.bottom);
    HRESULT result;
    EXPECT_EQ(Blt(a, r, nullptr, {}, DDBLT_COLORFILL, &result), DDHAL_DRIVER_HANDLED);
    EXPECT_EQ(result, DDERR_INVALIDRECT);
    // The source is the whole 64 x 32 surface and does not match r in size, so the expected code
    // also shows that rectangles are judged before the ratio of the sizes.
    EXPECT_EQ(Blt(a, r, b, whole, DDBLT_ROP, &result), DDHAL_DRIVER_HANDLED);
    EXPECT_EQ(result, DDERR_INVALIDRECT);
    // A bad source rectangle, with a destination of the same size.
    RECTL sized = {0, 0, 10, 10};
    EXPECT_EQ(Blt(a, sized, b, r, DDBLT_ROP, &result), DDHAL_DRIVER_HANDLED);
    EXPECT_EQ(result, DDERR_INVALIDRECT);
  }
  // Two independent proofs that nothing was drawn: no command word was captured, and the memory
  // still has its old sum.
  EXPECT_TRUE(capture.Words().empty());
  EXPECT_EQ(Checksum(s.board()), before);
  // The runtime checks its client's rectangles too.
  RECTL outside = {60, 0, 70, 4};
  z9::eng::LockedSurface locked;
  EXPECT_EQ(s.dd().Lock(a, &outside, DDLOCK_WAIT, &locked), DDERR_INVALIDRECT);
  EXPECT_EQ(s.board().Faults().Total(), 0u);
}

TEST_P(Hostile, BlitsTheEngineCannotMakeAreLeftToTheRuntime) {
  HRESULT r;
  DDPIXELFORMAT rgb555 = RgbFormat(16, 0x7C00, 0x3E0, 0x1F);
  DDPIXELFORMAT rgb565 = RgbFormat(16, 0xF800, 0x7E0, 0x1F);
  auto* c555 = MakeSurface(s.dd(), DDSCAPS_TEXTURE, 32, 32, &r, &rgb555);
  auto* c565 = MakeSurface(s.dd(), DDSCAPS_TEXTURE, 32, 32, &r, &rgb565);
  ASSERT_TRUE(c555 && c565);
  DDPIXELFORMAT yuy2 = FourCCFormat(FOURCC_YUY2);
  auto* video = MakeSurface(s.dd(), DDSCAPS_TEXTURE, 32, 32, &r, &yuy2);
  ASSERT_NE(video, nullptr) << std::hex << r;
  // Every rectangle here lies inside its surface, so a refusal can only come from the kind of
  // blit. Only the handled flag is judged; the result means nothing when the driver passes the
  // request on.
  struct Case {
    const char* what;
    DirectDrawSurface *dst, *src;
    RECTL rd, rs;
    DWORD flags;
  } cases[] = {
      {"a copy without a source", a, nullptr, {0, 0, 8, 8}, {0, 0, 8, 8}, DDBLT_ROP},
      {"a 2:1 shrink", a, b, {0, 0, 8, 8}, {0, 0, 16, 16}, DDBLT_ROP},
      {"a stretch without a ROP", a, b, {0, 0, 16, 16}, {0, 0, 8, 8}, 0},
      {"5:5:5 into 5:6:5", c565, c555, {0, 0, 8, 8}, {0, 0, 8, 8}, DDBLT_ROP},
      {"YUY2 into RGB", c565, video, {0, 0, 8, 8}, {0, 0, 8, 8}, DDBLT_ROP},
      {"a destination key", a, b, {0, 0, 8, 8}, {0, 0, 8, 8}, DDBLT_KEYDESTOVERRIDE},
      {"mirroring", a, b, {0, 0, 8, 8}, {0, 0, 8, 8}, DDBLT_DDFX},
  };
  CommandCapture capture(s.board());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HRESULT result;
    EXPECT_EQ(Blt(c.dst, c.rd, c.src, c.rs, c.flags, &result), DDHAL_DRIVER_NOTHANDLED);
  }
  {
    // Another raster operation than SRCCOPY is not drawn as a copy.
    DD_BLTDATA blt = {};
    // Filled in by hand because the fixture's Blt always sets SRCCOPY as the raster operation.
    blt.lpDDDestSurface = &a->local;
    blt.lpDDSrcSurface = &b->local;
    blt.rDest = blt.rSrc = {0, 0, 8, 8};
    blt.dwFlags = DDBLT_ROP;
    blt.bltFX.dwROP = 0x00000042;  // BLACKNESS
    EXPECT_EQ(CallBlt(s.dd(), &blt), DDHAL_DRIVER_NOTHANDLED);
  }
  EXPECT_TRUE(capture.Words().empty());
  // Through the runtime the stretch is still drawn, in software.
  const ULONG software = s.dd().counts().softwareBlts;
  RECTL big = {0, 0, 64, 32}, small = {0, 0, 16, 8};
  // 16 x 8 onto 64 x 32 is a stretch of four times each way. The counter must rise by exactly one,
  // which shows that the software path did the work.
  EXPECT_EQ(s.dd().Blt(a, &big, b, &small, DDBLT_WAIT, nullptr), DD_OK);
  EXPECT_EQ(s.dd().counts().softwareBlts, software + 1);
}

TEST_P(Hostile, SurfacesOfUnknownFormatsOrImpossibleSizes) {
  PDEV* pdev = s.pdev();
  // Three separate tallies are taken once, before the loop: the driver's heap, the engine's
  // allocations and the runtime's heap. A refused surface must give back whatever it took from
  // each, and a leak in one case fails the later ones too.
  const LONG freeBefore = pdev->HeapFreeBytes;
  const size_t allocationsBefore = z9::eng::OutstandingCount();
  const DWORD heapBefore = s.dd().heapBytesUsed();
  // A size of 0xFFFFFFFF tries the arithmetic: adding 1 in 32 bits gives 0, so rounding up without
  // a check would turn a huge surface into a tiny one. The expected code depends on the layout,
  // since the two layouts report a full memory differently.
  struct Case {
    const char* what;
    DWORD caps, w, h;
    bool hasFormat;
    DDPIXELFORMAT format;
    HRESULT expected;
    bool tiledOnly = false;
  } cases[] = {
      {"an unknown FourCC", DDSCAPS_TEXTURE, 16, 16, true, FourCCFormat(FourCC("ABCD")),
       DDERR_INVALIDPIXELFORMAT},
      {"12-bit RGB", DDSCAPS_TEXTURE, 16, 16, true, RgbFormat(12, 0xF00, 0xF0, 0xF),
       DDERR_INVALIDPIXELFORMAT},
      {"RGB without a bit count", DDSCAPS_TEXTURE, 16, 16, true, RgbFormat(0, 0, 0, 0),
       DDERR_INVALIDPIXELFORMAT},
      {"4 G pixels wide", DDSCAPS_TEXTURE | DDSCAPS_VIDEOMEMORY, 0xFFFFFFFF, 16, false, {},
       pdev->TiledPrimary ? DDERR_OUTOFMEMORY : DDERR_OUTOFVIDEOMEMORY},
      {"4 G lines high", DDSCAPS_TEXTURE | DDSCAPS_VIDEOMEMORY, 16, 0xFFFFFFFF, false, {},
       pdev->TiledPrimary ? DDERR_OUTOFMEMORY : DDERR_OUTOFVIDEOMEMORY},
      // The linear layout holds such a surface; a tiled window does not.
      {"wider than a tile descriptor or a window holds", DDSCAPS_TEXTURE | DDSCAPS_VIDEOMEMORY, 4200,
       16, false, {}, DDERR_OUTOFMEMORY, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.tiledOnly && !pdev->TiledPrimary) continue;
    HRESULT r = DD_OK;
    EXPECT_EQ(MakeSurface(s.dd(), c.caps, c.w, c.h, &r, c.hasFormat ? &c.format : nullptr), nullptr);
    EXPECT_EQ(r, c.expected);
    EXPECT_EQ(pdev->HeapFreeBytes, freeBefore);
    EXPECT_EQ(z9::eng::OutstandingCount(), allocationsBefore);
    EXPECT_EQ(s.dd().heapBytesUsed(), heapBefore);
  }
}

TEST_P(Hostile, ChainsAllOrNothingAndFlipsOutsideAChain) {
  PDEV* pdev = s.pdev();
  const LONG freeBefore = pdev->HeapFreeBytes;
  const size_t allocationsBefore = z9::eng::OutstandingCount();
  HRESULT r;
  z9::eng::SurfaceRequest request;
  request.caps = DDSCAPS_PRIMARYSURFACE;
  request.backBuffers = 200;  // more than video memory holds
  // Even at 8 bits a pixel, 200 buffers of 640 x 480 need 61,440,000 bytes. The chain fails part
  // of the way or at once, and in both cases the tallies must return to where they were.
  EXPECT_EQ(s.dd().Create(request, &r), nullptr);
  EXPECT_TRUE(r == DDERR_OUTOFMEMORY || r == DDERR_OUTOFVIDEOMEMORY) << std::hex << r;
  EXPECT_EQ(pdev->HeapFreeBytes, freeBefore);
  EXPECT_EQ(z9::eng::OutstandingCount(), allocationsBefore);

  // Every surface of a list is placed, each in its own memory.
  request.backBuffers = 2;
  DirectDrawSurface* front = s.dd().Create(request, &r);
  ASSERT_NE(front, nullptr) << std::hex << r;
  const ULONG first = SurfaceOffset(&front->next->local);
  const ULONG second = SurfaceOffset(&front->next->next->local);
  EXPECT_NE(first, 0u);
  EXPECT_NE(second, 0u);
  EXPECT_NE(first, second);

  EXPECT_EQ(s.dd().Flip(a, DDFLIP_WAIT), DDERR_NOTFLIPPABLE);
  // A target beyond what the start-address register holds is refused, not
  // shown at a wrapped address.
  const uint32_t shown = s.board().ReadRegister(0x81C0);
  const FLATPTR saved = b->global.fpVidMem;
  const ULONG_PTR savedRecord = b->global.dwReserved1;
  DDSurfacePrivate bare = {};
  bare.Slot = kNoWindow;
  b->global.dwReserved1 = reinterpret_cast<ULONG_PTR>(&bare);
  b->global.fpVidMem = s.pdev()->ChipId == ChipVariantC ? 0x2000000 : 0x800000;
  DD_FLIPDATA flip = {s.dd().global(), &front->local, &b->local, 0, DD_OK, nullptr, nullptr, nullptr};
  s.board().Advance(s.board().Timing().frameTicks * 2);
  // The callback is called directly, since the runtime's Flip checks the chain itself. The two
  // frames that passed before it rule out an earlier flip as the reason for the answer.
  EXPECT_EQ(s.dd().surfaceCallbacks().Flip(&flip), DDHAL_DRIVER_HANDLED);
  EXPECT_EQ(flip.ddRVal, DDERR_INVALIDPARAMS);
  EXPECT_EQ(s.board().ReadRegister(0x81C0), shown);
  // Both fields must be put back before bare goes out of scope, or b would keep a pointer to a
  // dead stack object.
  b->global.fpVidMem = saved;
  b->global.dwReserved1 = savedRecord;
  EXPECT_EQ(s.board().Faults().Total(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Layouts, Hostile,
                         ::testing::Values(ModeCase{Chip::B, 640, 480, 16, 60},
                                           ModeCase{Chip::C, 640, 480, 32, 60},
                                           ModeCase{Chip::A, 640, 480, 8, 60}),
                         [](const auto& info) {
                           // The name is built from chip and depth alone, so a further mode needs
                           // a new pair of the two: the test framework demands unique names.
                           return std::string(ChipLetter(info.param.chip)) + "_" +
                                  std::to_string(info.param.bpp) + "bpp";
                         });

}  // namespace
}  // namespace z9test
