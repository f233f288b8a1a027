// Copies, uploads, downloads, mask ROPs and stretches through the driver
// and the board against the software reference, pixel for pixel.
#include "blt_rig.h"
#include "engine/frontend/icons.h"

namespace z9test {
namespace {

using z9::eng::Region;
using z9::frontend::Bitmap;
using z9::frontend::Brush;
using z9::frontend::Canvas;
using z9::frontend::RowOrder;

// One test parameter: a colour depth tied to the chip that runs it. The suite runs three fixed
// pairs, so a failure at one depth may belong to its chip instead.
struct Depth {
  ULONG bpp;
  z9::miniport::Chip chip;
};

// Each test sends the same calls to the driver's canvas and to the software reference, then
// compares the results. Drawing on only one side makes every later comparison in that test fail.
class TransferPictures : public ::testing::TestWithParam<Depth> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(rig.ok()) << rig.error();
    Both([](Canvas& k) {
      k.FillRects(nullptr, {RECTL{0, 0, 640, 480}}, Brush::Solid(0x204060), 0xF0F0);
      // Overlapping coloured rectangles give the ROPs that read the destination something varied
      // to work on. The product is masked to 24 bits: i = 1 gives 0x2060A0E0, drawn as 0x60A0E0.
      // The last rectangle ends exactly at the right edge, 550 + 90 = 640.
      for (int i = 0; i < 12; ++i)
        k.FillRects(nullptr, {RECTL{i * 50, i * 30, i * 50 + 90, i * 30 + 70}},
                    Brush::Solid(0x10305070u * ULONG(i + 1) & 0xFFFFFF), 0xF0F0);
    });
  }
  void TearDown() override { EXPECT_EQ(rig.world().Board().Faults().Total(), 0u); }
  // The callable runs twice, so it must not advance a counter or change its captures, or the two
  // canvases would get different calls.
  template <typename F>
  void Both(F draw) {
    draw(rig.canvas());
    draw(rig.reference());
  }
  // A host bitmap with pixels of many values, made once and drawn from by
  // both canvases.
  Bitmap Host(SIZEL size, ULONG format, RowOrder order) {
    Bitmap b = rig.canvas().CreateHostBitmap(size, format, nullptr, order);
    // Diagonal bands of white cut through a gradient: x = 0, y = 0 gives 0 and so white, while x =
    // 3, y = 0 gives 1 and so 3 * 0x070503 = 0x150F09.
    for (LONG y = 0; y < size.cy; ++y)
      for (LONG x = 0; x < size.cx; ++x)
        z9::frontend::PutPixel(b, x, y, ((x / 3 + y / 2) % 3) ? ULONG(x * 0x070503 + y * 0x0B0100)
                                                              : 0xFFFFFF);
    return b;
  }
  const Canvas::Counts& counts() { return rig.canvas().counts(); }
  // Built with the fixture, before SetUp, which is why its success is checked there. Every test
  // gets a new rig.
  BltRig rig{GetParam().chip, 640, 480, GetParam().bpp};
};

const Region kComplex = Region::FromRects(std::vector<RECTL>{
    {0, 0, 300, 40}, {20, 60, 90, 200}, {120, 50, 125, 300}, {150, 100, 640, 130},
    {200, 200, 500, 480}});

TEST_P(TransferPictures, UploadsFromEveryHostFormatUnderEverySourceRop) {
  const ULONG formats[] = {BMF_1BPP, BMF_4BPP, BMF_8BPP, BMF_16BPP, BMF_24BPP, BMF_32BPP};
  // The last two ROPs also read the brush: 0xB8 keeps the destination where the source bit is 1
  // and paints the brush where it is 0; 0xE2 does the reverse.
  const ULONG rops[] = {0xCC, 0x66, 0x88, 0xEE, 0x33, 0xB8, 0xE2};
  // Runs on through all the loops, so position and source offset keep changing with format, ROP
  // and clip.
  int step = 0;
  for (ULONG format : formats) {
    for (RowOrder order : {RowOrder::kTopDown, RowOrder::kBottomUp}) {
      Bitmap src = Host(SIZEL{77, 41}, format, order);
      for (ULONG rop : rops) {
        for (int clip = 0; clip < 3; ++clip, ++step) {
          const Region one(RECTL{30, 20, 400, 300});
          const Region* region = clip == 0 ? nullptr : clip == 1 ? &one : &kComplex;
          // x runs from -7 to 552 and y from -5 to 414, so a target can cross the left or top edge
          // but not the right or bottom.
          const LONG x = (step * 53) % 560 - 7, y = (step * 31) % 420 - 5;
          const POINTL from{step % 37, step % 11};
          // The size shrinks by the source offset to keep reads inside the 77 by 41 bitmap: step
          // 11 starts at column 11 and copies 66 columns.
          const RECTL r{x, y, x + 77 - from.x, y + 41 - from.y};
          Brush brush = Brush::Solid(0x00FF00);
          Both([&](Canvas& k) {
            // Both bytes of the ROP4 hold the same ROP3, 0xCC becoming 0xCCCC, so foreground and
            // background act alike.
            k.Copy(nullptr, r, src.so, from, rop | rop << 8, region, src.palette,
                   (rop == 0xB8 || rop == 0xE2) ? &brush : nullptr);
          });
        }
        // Stops at the first mismatch, because the screen is never redrawn between cases and later
        // ROPs would build on the wrong pixels.
        ASSERT_EQ(rig.Mismatches(), 0u) << "format " << format << " rop " << Hex(rop);
      }
      rig.canvas().DeleteBitmap(&src);
    }
  }
}

TEST_P(TransferPictures, AMonochromeSourceRefusedOnALaterClipRectangleIsDrawnOnce) {
  // The second clip rectangle starts left of the first: its aligned left
  // would be negative. The whole call goes to the engine before anything
  // is drawn, so SRCINVERT is applied once.
  Bitmap src = Host(SIZEL{200, 100}, BMF_1BPP, RowOrder::kTopDown);
  // With the source starting at column 5, the second rectangle's first source byte begins at
  // target column -5. The first rectangle reads from column 45, whose byte begins at target column
  // 35.
  const Region clip = Region::FromRects(std::vector<RECTL>{{40, 0, 100, 50}, {0, 50, 100, 100}});
  const ULONG fellBefore = counts().fellBack[INDEX_DrvBitBlt];
  Both([&](Canvas& k) {
    k.Copy(nullptr, RECTL{0, 0, 100, 100}, src.so, POINTL{5, 0}, 0x6666, &clip, src.palette);
  });
  EXPECT_EQ(rig.Mismatches(), 0u);
  EXPECT_EQ(counts().fellBack[INDEX_DrvBitBlt], fellBefore + 1);
  rig.canvas().DeleteBitmap(&src);
}

TEST_P(TransferPictures, ScreenCopiesInEveryOverlapDirection) {
  // Offsets run from target to source. The first eight surround the target; {0, 60} still overlaps
  // its 140 or so rows, while {-200, 0} clears its width of at most 174.
  const POINTL offsets[] = {{-9, -7}, {0, -7}, {9, -7}, {-9, 0}, {9, 0}, {-9, 7}, {0, 7}, {9, 7},
                            {0, 60}, {-200, 0}};
  const ULONG fellBefore = counts().fellBack[INDEX_DrvBitBlt] + counts().fellBack[INDEX_DrvCopyBits];
  int step = 0;
  for (POINTL d : offsets) {
    for (ULONG rop : {0xCCu, 0x66u, 0x99u}) {
      for (int clip = 0; clip < 2; ++clip, ++step) {
        const RECTL r{250 + step % 13, 150 + step % 7, 420 + step % 5, 290};
        const POINTL from{r.left + d.x, r.top + d.y};
        Both([&](Canvas& k) { k.Copy(nullptr, r, nullptr, from, rop | rop << 8, clip ? &kComplex : nullptr); });
      }
    }
    ASSERT_EQ(rig.Mismatches(), 0u) << "offset " << d.x << "," << d.y;
  }
  // In an 8-bpp mode a copy within the screen has a trivial translation
  // too, so none of these needs the engine.
  EXPECT_EQ(counts().fellBack[INDEX_DrvBitBlt] + counts().fellBack[INDEX_DrvCopyBits], fellBefore);
}

TEST_P(TransferPictures, DeviceBitmapsToAndFromTheScreenAndEachOther) {
  Bitmap a = rig.canvas().CreateDeviceBitmap(SIZEL{150, 90});
  Bitmap b = rig.canvas().CreateDeviceBitmap(SIZEL{120, 100});
  Bitmap ra = rig.reference().CreateDeviceBitmap(SIZEL{150, 90});
  Bitmap rb = rig.reference().CreateDeviceBitmap(SIZEL{120, 100});
  ASSERT_TRUE(a.device && b.device);
  // Keeps each canvas with its own pair of bitmaps, since these are drawn into as well as read.
  auto each = [&](auto draw) {
    draw(rig.canvas(), a, b);
    draw(rig.reference(), ra, rb);
  };
  each([](Canvas& k, Bitmap& x, Bitmap& y) {
    k.FillRects(x.so, {RECTL{0, 0, 150, 90}}, Brush::Solid(0x808000), 0xF0F0);
    k.FillRects(y.so, {RECTL{0, 0, 120, 100}}, Brush::Hatched(HS_CROSS, 0xFF00FF, 0x00FFFF), 0xF0F0);
    k.Copy(x.so, RECTL{10, 5, 140, 85}, nullptr, POINTL{33, 44});
    k.Copy(y.so, RECTL{-5, 20, 100, 90}, x.so, POINTL{7, 0}, 0x6666);
    // Source and target overlap within one bitmap, the source lying 6 pixels right and 3 down.
    k.Copy(x.so, RECTL{20, 20, 100, 70}, x.so, POINTL{26, 23});
    k.Copy(nullptr, RECTL{400, 300, 550, 390}, x.so, POINTL{0, 0}, 0xCCCC, &kComplex);
    k.Copy(nullptr, RECTL{100, 300, 220, 400}, y.so, POINTL{0, 0}, 0x8888);
  });
  EXPECT_EQ(rig.Mismatches(), 0u);
  // The bitmap is compared directly as well, because ANDing it onto the screen hides its bits
  // wherever the screen holds 0.
  EXPECT_EQ(rig.canvas().SurfacePicture(b.so).pixels, rig.reference().SurfacePicture(rb.so).pixels);
  rig.canvas().DeleteBitmap(&a);
  rig.canvas().DeleteBitmap(&b);
  rig.reference().DeleteBitmap(&ra);
  rig.reference().DeleteBitmap(&rb);
}

TEST_P(TransferPictures, DownloadsIntoHostBitmapsOfEveryFormat) {
  const ULONG formats[] = {BMF_1BPP, BMF_4BPP, BMF_8BPP, BMF_16BPP, BMF_24BPP, BMF_32BPP};
  int step = 0;
  for (ULONG format : formats) {
    Bitmap host = rig.canvas().CreateHostBitmap(SIZEL{90, 50}, format);
    Bitmap refHost = rig.reference().CreateHostBitmap(SIZEL{90, 50}, format);
    // The first source rectangle starts off the screen at (-20, -10), the next at (77, 51).
    const POINTL from{(step * 97) % 600 - 20, (step * 61) % 440 - 10};
    rig.canvas().Copy(host.so, RECTL{0, 0, 90, 50}, nullptr, from);
    rig.reference().Copy(refHost.so, RECTL{0, 0, 90, 50}, nullptr, from);
    EXPECT_EQ(rig.canvas().SurfacePicture(host.so, host.palette).pixels,
              rig.reference().SurfacePicture(refHost.so, refHost.palette).pixels)
        << "format " << format;
    rig.canvas().DeleteBitmap(&host);
    rig.reference().DeleteBitmap(&refHost);
    ++step;
  }
}

TEST_P(TransferPictures, StretchesFromADeviceBitmapLeaveItInHostMemory) {
  Bitmap a = rig.canvas().CreateDeviceBitmap(SIZEL{40, 30});
  Bitmap ra = rig.reference().CreateDeviceBitmap(SIZEL{40, 30});
  ASSERT_TRUE(a.device);
  rig.canvas().Copy(a.so, RECTL{0, 0, 40, 30}, nullptr, POINTL{45, 28});
  rig.reference().Copy(ra.so, RECTL{0, 0, 40, 30}, nullptr, POINTL{45, 28});
  // The screen does not hook stretches: the engine stretches on its own,
  // reading the device bitmap through DrvCopyBits.
  rig.canvas().Stretch(nullptr, RECTL{300, 100, 420, 190}, a.so, RECTL{0, 0, 40, 30}, COLORONCOLOR,
                       &kComplex);
  rig.reference().Stretch(nullptr, RECTL{300, 100, 420, 190}, ra.so, RECTL{0, 0, 40, 30},
                          COLORONCOLOR, &kComplex);
  EXPECT_EQ(rig.Mismatches(), 0u);
  // Called as an entry point, the driver moves the bitmap to host memory
  // first and hands the engine its DIB.
  auto* record = reinterpret_cast<DeviceSurface*>(a.so->dhsurf);
  // Without this precondition the later check for system memory could pass without the driver
  // having moved anything.
  ASSERT_EQ(record->Location, SurfaceLocation::VideoMemory);
  auto stretch = rig.device().table().Get<INDEX_DrvStretchBlt>();
  RECTL d{10, 300, 90, 460}, s{0, 0, 40, 30};
  // The null arguments mean no mask, clip, colour translation, colour adjustment or halftone
  // origin. This call bypasses the canvas, so the reference has to repeat the stretch separately.
  ASSERT_TRUE(stretch(rig.screen(), a.so, nullptr, nullptr, nullptr, nullptr, nullptr, &d, &s,
                      nullptr, COLORONCOLOR));
  EXPECT_EQ(record->Location, SurfaceLocation::SystemMemory);
  rig.reference().Stretch(nullptr, d, ra.so, s, COLORONCOLOR);
  EXPECT_EQ(rig.Mismatches(), 0u);
  rig.canvas().DeleteBitmap(&a);
  rig.reference().DeleteBitmap(&ra);
}

INSTANTIATE_TEST_SUITE_P(Depths, TransferPictures,
                         ::testing::Values(Depth{8, z9::miniport::Chip::A},
                                           Depth{16, z9::miniport::Chip::C},
                                           Depth{32, z9::miniport::Chip::B}),
                         [](const ::testing::TestParamInfo<Depth>& info) {
                           // Test names must be unique within the suite, so a second chip at the
                           // same depth would need its name included here.
                           return std::to_string(info.param.bpp) + "bpp";
                         });

}  // namespace
}  // namespace z9test
