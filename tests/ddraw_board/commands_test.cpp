// The command words of DirectDraw blits, word for word, as the board's
// engine received them.
#include "ddraw_session.h"

namespace z9test {
namespace {

using z9::miniport::Chip;
using Words = std::vector<uint32_t>;

class BltWords : public ::testing::Test {
 protected:
  // 8 bpp is the linear layout; a 16-bit texture surface lies in the heap.
  DirectDrawSession s{ModeCase{Chip::B, 640, 480, 8, 60}};
};

TEST_F(BltWords, ColourFillOfALinear16BitSurface) {
  ASSERT_TRUE(s.ok());
  HRESULT r;
  DDPIXELFORMAT f = RgbFormat(16, 0xF800, 0x7E0, 0x1F);
  auto* surface = MakeSurface(s.dd(), DDSCAPS_TEXTURE | DDSCAPS_VIDEOMEMORY, 1024, 100, &r, &f);
  ASSERT_NE(surface, nullptr) << std::hex << r;
  EXPECT_EQ(surface->global.lPitch, 2048);
  // The surface as it lies at offset 0x100000 with 2048-byte lines.
  surface->global.fpVidMem = 0x100000;
  DD_BLTDATA blt = {};
  blt.lpDDDestSurface = &surface->local;
  blt.rDest = {10, 20, 110, 70};
  blt.dwFlags = DDBLT_COLORFILL;
  blt.bltFX.dwFillColor = 0x1234;
  CommandCapture capture(s.board());
  EXPECT_EQ(CallBlt(s.dd(), &blt), DDHAL_DRIVER_HANDLED);
  EXPECT_EQ(blt.ddRVal, DD_OK);
  EXPECT_EQ(capture.Words(), (Words{0x4BCC8C00, 0x100000, 0x10100400, 0x1234, 0x0014000A, 0x00320064}));
  EXPECT_EQ(s.board().Faults().Total(), 0u);
}

TEST_F(BltWords, CopiesWithinOneSurfaceRunAgainstTheOverlap) {
  ASSERT_TRUE(s.ok());
  HRESULT r;
  auto* surface = MakeSurface(s.dd(), DDSCAPS_TEXTURE, 64, 32, &r);
  ASSERT_NE(surface, nullptr) << std::hex << r;
  const ULONG base = ULONG(surface->global.fpVidMem);
  const ULONG descriptor = 0x10080000 | ULONG(surface->global.lPitch);
  struct Case {
    RECTL dst;
    RECTL src;
    Words expected;
  } cases[] = {
      // Destination after the source: from the last pixels, no direction bits.
      {{8, 0, 24, 16}, {0, 0, 16, 16},
       {0x48CC0D40, base, descriptor, base, descriptor, 0x000F000F, 0x000F0017, 0x00100010}},
      // Destination before the source: the points as given.
      {{0, 0, 16, 16}, {8, 0, 24, 16},
       {0x4BCC0D40, base, descriptor, base, descriptor, 0x00000008, 0x00000000, 0x00100010}},
      // One line down and to the left: still from the bottom.
      {{0, 1, 16, 17}, {4, 0, 20, 16},
       {0x48CC0D40, base, descriptor, base, descriptor, 0x000F0013, 0x0010000F, 0x00100010}},
      // Apart: increasing directions.
      {{40, 16, 56, 32}, {0, 0, 16, 16},
       {0x4BCC0D40, base, descriptor, base, descriptor, 0x00000000, 0x00100028, 0x00100010}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "to " << c.dst.left << "," << c.dst.top);
    DD_BLTDATA blt = {};
    blt.lpDDDestSurface = &surface->local;
    blt.lpDDSrcSurface = &surface->local;
    blt.rDest = c.dst;
    blt.rSrc = c.src;
    blt.dwFlags = DDBLT_ROP;
    blt.bltFX.dwROP = 0x00CC0020;
    CommandCapture capture(s.board());
    EXPECT_EQ(CallBlt(s.dd(), &blt), DDHAL_DRIVER_HANDLED);
    EXPECT_EQ(capture.Words(), c.expected);
  }
  EXPECT_EQ(s.board().Faults().Total(), 0u);
}

TEST_F(BltWords, KeyedCopySendsNineWordsWithTheLowKey) {
  ASSERT_TRUE(s.ok());
  HRESULT r;
  auto* a = MakeSurface(s.dd(), DDSCAPS_TEXTURE, 32, 32, &r);
  auto* b = MakeSurface(s.dd(), DDSCAPS_TEXTURE, 32, 32, &r);
  ASSERT_TRUE(a && b);
  DD_BLTDATA blt = {};
  blt.lpDDDestSurface = &b->local;
  blt.lpDDSrcSurface = &a->local;
  blt.rDest = {4, 2, 20, 10};
  blt.rSrc = {1, 3, 17, 11};
  blt.dwFlags = DDBLT_KEYSRCOVERRIDE;
  blt.bltFX.ddckSrcColorkey = {0x5A, 0x7F};
  CommandCapture capture(s.board());
  EXPECT_EQ(CallBlt(s.dd(), &blt), DDHAL_DRIVER_HANDLED);
  const ULONG da = 0x10080000 | ULONG(a->global.lPitch), db = 0x10080000 | ULONG(b->global.lPitch);
  EXPECT_EQ(capture.Words(), (Words{0x4BCC8F40, ULONG(a->global.fpVidMem), da, ULONG(b->global.fpVidMem),
                                    db, 0x5A, 0x00030001, 0x00020004, 0x00080010}));
}

TEST(BltWordsTiled, TiledSurfacesCarryTheirTileFormatAndNodeOffset) {
  for (ULONG bpp : {16u, 32u}) {
    SCOPED_TRACE(bpp);
    DirectDrawSession s(ModeCase{Chip::B, 640, 480, bpp, 60});
    ASSERT_TRUE(s.ok());
    HRESULT r;
    auto* surface = MakeSurface(s.dd(), DDSCAPS_OFFSCREENPLAIN, 100, 20, &r);
    ASSERT_NE(surface, nullptr) << std::hex << r;
    // Every tiled surface names window 3 until it is locked: the engine
    // takes its offset from the allocation.
    EXPECT_EQ(surface->global.fpVidMem, 0x3000000u);
    auto* priv = reinterpret_cast<const OffscreenNode* const*>(surface->global.dwReserved1);
    const OffscreenNode* node = priv[0];
    DD_BLTDATA blt = {};
    blt.lpDDDestSurface = &surface->local;
    blt.rDest = {0, 0, 100, 20};
    blt.dwFlags = DDBLT_COLORFILL;
    blt.bltFX.dwFillColor = 7;
    CommandCapture capture(s.board());
    EXPECT_EQ(CallBlt(s.dd(), &blt), DDHAL_DRIVER_HANDLED);
    const ULONG format = bpp == 16 ? 0x12100000 : 0x13200000;
    EXPECT_EQ(capture.Words(), (Words{0x4BCC8C00, node->AlignedOffset,
                                      format | (node->Stride / (bpp / 8)), 7, 0, 0x00140064}));
    EXPECT_EQ(s.board().Faults().Total(), 0u);
  }
}

}  // namespace
}  // namespace z9test
