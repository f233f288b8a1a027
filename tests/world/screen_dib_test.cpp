// The screen's engine bitmap describes exactly the view it lies on: every
// line it names is mapped, and its pixel (x, y) is the screen's pixel.
#include "linked_world.h"

namespace z9test {
namespace {

TEST(ScreenDib, DescribesWhatItsViewMaps) {
  using z9::miniport::Chip;
  struct Case {
    Chip chip;
    ULONG width, height, bpp;
  } cases[] = {
      {Chip::B, 1024, 768, 16}, {Chip::A, 800, 600, 32}, {Chip::C, 1024, 768, 16},
      {Chip::C, 640, 480, 32},  {Chip::B, 800, 600, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << "x" << c.bpp << " chip "
                                    << int(c.chip));
    LinkedWorld w(z9test::Chip(c.chip));
    std::string error;
    ASSERT_TRUE(w.Enable(c.width, c.height, c.bpp, 60, &error)) << error;
    PDEV* pdev = w.pdev();
    SURFOBJ* dib = pdev->ScreenDib;
    ASSERT_NE(dib, nullptr);
    ASSERT_EQ(dib->pvScan0, pdev->ScreenBase);
    const ULONG bpp = pdev->BytesPerPixel;
    ULONG mapped = pdev->VideoMemorySize;
    if (pdev->TiledPrimary) {
      EXPECT_EQ(dib->lDelta, LONG(pdev->TiledStride));
      mapped = ((c.height + 15) & ~15u) * 8192;
    } else {
      EXPECT_EQ(dib->lDelta, LONG(pdev->ScreenStride));
    }
    ASSERT_LE(uint64_t(dib->sizlBitmap.cy) * ULONG(dib->lDelta), mapped);
    ASSERT_LE(ULONG(dib->sizlBitmap.cx) * bpp, ULONG(dib->lDelta));
    EXPECT_GE(dib->sizlBitmap.cy, LONG(c.height));
    // The last line it names is there, to its last pixel.
    BYTE* last = static_cast<BYTE*>(dib->pvScan0) + (dib->sizlBitmap.cy - 1) * dib->lDelta;
    (void)READ_REGISTER_UCHAR(last);
    (void)READ_REGISTER_UCHAR(last + dib->sizlBitmap.cx * bpp - 1);
    // A screen pixel written through the primary surface reads back
    // through the bitmap.
    SURFOBJ* screen = w.Screen();
    const ULONG x = c.width - 3, y = c.height - 2;
    BYTE* viaScreen = static_cast<BYTE*>(screen->pvScan0) + LONG(y) * screen->lDelta + x * bpp;
    BYTE* viaDib = static_cast<BYTE*>(dib->pvScan0) + LONG(y) * dib->lDelta + x * bpp;
    WRITE_REGISTER_UCHAR(viaScreen, 0x5A);
    EXPECT_EQ(READ_REGISTER_UCHAR(viaDib), 0x5A);
    EXPECT_EQ(w.board().Faults().Total(), 0u);
  }
}

}  // namespace
}  // namespace z9test
