// Which surfaces the driver takes and where it puts them.
#include <cstring>

#include "ddraw/dd_surface.h"
#include "ddraw_session.h"

namespace z9test {
namespace {

using z9::eng::DirectDrawSurface;
using z9::miniport::Chip;

// What the driver made of a request: whether it handled it, its result, and the bit count left in
// the descriptor. The order of the fields matters, since the table fills them by position.
struct Judged {
  DWORD handled;
  HRESULT result;
  DWORD bitCount;
};

// Asks the driver's callback directly, without creating anything. The 1 marks the format as
// different from the primary's. ddRVal starts as DDERR_GENERIC, so a DD_OK must come from the
// driver. The bit count is read after the call because the driver may write it: a YUY2 request
// comes back with 16.
Judged CanCreate(DirectDrawSession& s, DWORD caps, const DDPIXELFORMAT& format, DWORD descFlags) {
  DDSURFACEDESC desc = {};
  desc.dwSize = sizeof(desc);
  desc.dwFlags = descFlags;
  desc.ddsCaps.dwCaps = caps;
  desc.ddpfPixelFormat = format;
  DD_CANCREATESURFACEDATA data = {s.dd().global(), &desc, 1, DDERR_GENERIC, nullptr};
  DWORD handled = s.dd().callbacks().CanCreateSurface(&data);
  return {handled, data.ddRVal, desc.ddpfPixelFormat.dwRGBBitCount};
}

TEST(DirectDrawSurfaces, OverlayFormatsPerChip) {
  // A format with neither a FourCC nor any flag. The 8-bit mode refuses it as an overlay, while
  // the 16-bit mode leaves it to the runtime.
  DDPIXELFORMAT none = {};
  none.dwSize = sizeof(none);
  DDPIXELFORMAT palette = none;
  palette.dwFlags = DDPF_PALETTEINDEXED8 | DDPF_RGB;
  palette.dwRGBBitCount = 8;
  struct Case {
    Chip chip;
    ULONG bpp;
    DWORD caps;
    DDPIXELFORMAT format;
    DWORD descFlags;
    Judged expected;
  } cases[] = {
      {Chip::B, 16, DDSCAPS_OFFSCREENPLAIN, FourCCFormat(FOURCC_YUY2), 0, {0, DD_OK, 0}},
      {Chip::B, 16, DDSCAPS_OVERLAY, FourCCFormat(FOURCC_YUY2), 0, {1, DD_OK, 16}},
      {Chip::B, 16, DDSCAPS_OVERLAY, FourCCFormat(FOURCC_UYVY), 0, {1, DDERR_INVALIDPIXELFORMAT, 0}},
      {Chip::C, 16, DDSCAPS_OVERLAY, FourCCFormat(FOURCC_UYVY), 0, {1, DD_OK, 16}},
      {Chip::A, 16, DDSCAPS_OVERLAY, FourCCFormat(FOURCC_Y211), 0, {1, DD_OK, 8}},
      {Chip::C, 16, DDSCAPS_OVERLAY, FourCCFormat(FOURCC_Y211), 0, {1, DDERR_INVALIDPIXELFORMAT, 0}},
      {Chip::B, 16, DDSCAPS_OVERLAY, FourCCFormat(FourCC("ABCD")), 0, {1, DDERR_INVALIDPIXELFORMAT, 0}},
      {Chip::B, 16, DDSCAPS_OVERLAY, palette, 0, {1, DDERR_INVALIDPIXELFORMAT, 8}},
      {Chip::B, 16, DDSCAPS_OVERLAY, RgbFormat(16, 0xF800, 0x7E0, 0x1F), 0, {1, DD_OK, 16}},
      {Chip::B, 16, DDSCAPS_OVERLAY, RgbFormat(16, 0x7C00, 0x3E0, 0x1F), 0, {1, DD_OK, 16}},
      {Chip::B, 16, DDSCAPS_OVERLAY, RgbFormat(16, 0xF00, 0xF0, 0xF), 0, {0, DD_OK, 16}},
      {Chip::B, 32, DDSCAPS_OVERLAY, RgbFormat(32, 0xFF0000, 0xFF00, 0xFF), 0, {1, DD_OK, 32}},
      {Chip::B, 16, DDSCAPS_OVERLAY, RgbFormat(12, 0xF00, 0xF0, 0xF), 0, {1, DDERR_INVALIDPIXELFORMAT, 12}},
      {Chip::B, 8, DDSCAPS_OVERLAY, none, 0, {1, DDERR_INVALIDPIXELFORMAT, 0}},
      {Chip::B, 16, DDSCAPS_OVERLAY, none, 0, {0, DD_OK, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << ChipLetter(c.chip) << " " << c.bpp << " fourcc " << std::hex
                                    << c.format.dwFourCC << " bits " << c.format.dwRGBBitCount);
    // Chip and depth belong to the mode, so each row needs a session of its own.
    DirectDrawSession s({c.chip, 640, 480, c.bpp, 60});
    ASSERT_TRUE(s.ok());
    Judged j = CanCreate(s, c.caps, c.format, c.descFlags);
    EXPECT_EQ(j.handled, c.expected.handled);
    EXPECT_EQ(j.result, c.expected.result);
    // A zero in the table means that the bit count is not judged.
    if (c.expected.bitCount) {
      EXPECT_EQ(j.bitCount, c.expected.bitCount);
    }
  }
}

TEST(DirectDrawSurfaces, TiledOverlayLiesInTheLinearViewAndNeedsNoWindow) {
  DirectDrawSession s({Chip::C, 640, 480, 32, 60});
  ASSERT_TRUE(s.ok());
  HRESULT r;
  DDPIXELFORMAT yuy2 = FourCCFormat(FOURCC_YUY2);
  DirectDrawSurface* overlay = MakeSurface(s.dd(), DDSCAPS_OVERLAY, 100, 30, &r, &yuy2);
  ASSERT_NE(overlay, nullptr) << std::hex << r;
  auto* priv = reinterpret_cast<const DDSurfacePrivate*>(overlay->global.dwReserved1);
  ASSERT_NE(priv->Node, nullptr);
  // 100 pixels become 128 of two bytes: 64 screen pixels of four bytes.
  EXPECT_EQ(priv->Node->Width, 64u);
  // The height is rounded up as well, from 30 lines to 32.
  EXPECT_EQ(priv->Node->Height, 32u);
  // The surface's address is its heap offset moved down by 0x2000000. The subtraction is unsigned,
  // so a smaller offset wraps round to a high value.
  EXPECT_EQ(overlay->global.fpVidMem, priv->Node->Offset - 0x2000000u);
  EXPECT_EQ(priv->Slot, kNoWindow);
  EXPECT_EQ(ULONG(overlay->global.lPitch), priv->Node->Stride);
  z9::eng::LockedSurface locked;
  ASSERT_EQ(s.dd().Lock(overlay, nullptr, DDLOCK_WAIT, &locked), DD_OK);
  // Checked while the lock is held: even then the overlay takes up no aperture slot.
  EXPECT_EQ(s.pdev()->ApertureSlots.OwnedSlots, 0);
  // The client's view reaches its memory linearly.
  const uint8_t bytes[4] = {0x10, 0x80, 0xEB, 0x80};
  // Writing to row 1 and not row 0 tests the pitch along with the base address: the bytes must
  // turn up exactly one stride after the start of the node.
  z9::eng::WriteSurfaceRow(locked, 1, bytes, 4);
  EXPECT_EQ(std::memcmp(s.board().VideoMemory() + priv->Node->Offset + priv->Node->Stride, bytes, 4), 0);
  EXPECT_EQ(s.dd().Unlock(overlay), DD_OK);

  // A 16-bit RGB surface in a 32-bit tiled mode is measured in screen
  // pixels too, so its window shows all of its bytes.
  DDPIXELFORMAT rgb565 = RgbFormat(16, 0xF800, 0x7E0, 0x1F);
  // 96 pixels of two bytes are 192 bytes, which need two tiles of 128, so the stride is 256.
  // Unlike the overlay, this surface does get a window slot.
  DirectDrawSurface* narrow = MakeSurface(s.dd(), DDSCAPS_OFFSCREENPLAIN, 96, 16, &r, &rgb565);
  ASSERT_NE(narrow, nullptr);
  auto* np = reinterpret_cast<const DDSurfacePrivate*>(narrow->global.dwReserved1);
  EXPECT_EQ(np->Node->Stride, 256u);  // 192 bytes, in whole 128-byte tiles
  EXPECT_EQ(np->Slot, 3u);
}

}  // namespace
}  // namespace z9test
