// Bad input straight into the entry points: rectangles with right < left,
// sources outside their surfaces, huge coordinates, empty clips, brushes
// the driver cannot realise. Nothing is written outside a surface, the
// board counts no fault, and the picture equals the engine's own.
#include <climits>
#include <functional>

#include "blt_rig.h"
#include "engine/xlate.h"

namespace z9test {
namespace {

using z9::eng::BrushObject;
using z9::eng::ClipObject;
using z9::eng::Region;
using z9::eng::XlateObject;
using z9::frontend::Brush;
using z9::frontend::Canvas;

// One DrvBitBlt-shaped call, made on the device's screen through the
// driver and on the reference bitmap through EngBitBlt.
struct BadCall {
  const char* name;
  RECTL target;
  POINTL from;           // used when source is set
  ULONG sourceFormat;    // 0: no host source; ~0u: the target surface itself
  std::vector<RECTL> clip;  // empty: none; {{0,0,0,0}}: an empty region
  ROP4 rop4;
  int brush;  // 0 solid, 1 hatch, 2 pattern of 5 x 5 pixels
};

class BadInput : public ::testing::TestWithParam<BadCall> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(rig.ok()) << rig.error();
    // Both surfaces get the same two rectangles before the call under test, so a later mismatch
    // comes from that call. The second rectangle puts edges into the picture; on a flat colour a
    // copy from the wrong place could go unnoticed.
    for (Canvas* k : {&rig.canvas(), &rig.reference()}) {
      k->FillRects(nullptr, {RECTL{0, 0, 640, 480}}, Brush::Solid(0x336699), 0xF0F0);
      k->FillRects(nullptr, {RECTL{100, 100, 300, 200}}, Brush::Solid(0xCC9933), 0xF0F0);
    }
  }
  BltRig rig{z9::miniport::Chip::B, 640, 480, 32};
};

// Side 0 goes through the driver and side 1 through EngBitBlt, then the two pictures are compared.
// The return values are not looked at: what counts is the pixels and the fault total.
TEST_P(BadInput, DrawsWhatTheEngineDrawsAndNothingElse) {
  const BadCall& c = GetParam();
  // The bitmap exists even when no case asks for it: 0 and ~0u are not formats, so they are
  // replaced by 32 bpp here and the bitmap stays unused.
  HostBitmap host(SIZEL{50, 40}, c.sourceFormat && c.sourceFormat != ~0u ? c.sourceFormat : BMF_32BPP);
  HostBitmap odd(SIZEL{5, 5}, BMF_32BPP);
  XlateObject mono(std::vector<ULONG>{0x000000, 0xFFFFFF});
  for (int side = 0; side < 2; ++side) {
    SURFOBJ* target = side ? rig.reference().screen() : rig.screen();
    // ~0u has to be tested first, because it is nonzero and would otherwise select the host
    // bitmap. Each side copies from its own surface, so the reference never reads the driver's
    // screen.
    SURFOBJ* source = c.sourceFormat == ~0u ? target : c.sourceFormat ? host.so : nullptr;
    XLATEOBJ* xlate = c.sourceFormat == BMF_1BPP ? mono.get() : nullptr;
    std::unique_ptr<BrushObject> brush;
    if (c.brush == 0) brush = std::make_unique<BrushObject>(0x00FF00FF, target);
    if (c.brush == 1)
      brush = std::make_unique<BrushObject>(BrushObject::Hatch{HS_CROSS, 0xFF0000, 0x00FF00}, target);
    if (c.brush == 2)
      brush = std::make_unique<BrushObject>(odd.so, nullptr, nullptr, z9::eng::HS_DDI_MAX, target);
    std::unique_ptr<ClipObject> clip;
    if (!c.clip.empty()) {
      // A first rectangle with right == 0 is the marker for a region without area, which is not
      // the same as passing no clip at all. A real clip list in the table must therefore not begin
      // with a rectangle that ends at x = 0.
      Region region = c.clip[0].right == 0 ? Region() : Region::FromRects(c.clip);
      clip = std::make_unique<ClipObject>(region, c.target);
    }
    RECTL r = c.target;
    POINTL from = c.from, org{0, 0};
    if (side == 0) {
      rig.BitBlt(target, source, nullptr, clip ? clip->get() : nullptr, xlate, r,
                 source ? &from : nullptr, brush ? brush->get() : nullptr, &org, c.rop4);
    } else {
      EngBitBlt(target, source, nullptr, clip ? clip->get() : nullptr, xlate, &r,
                source ? &from : nullptr, nullptr, brush ? brush->get() : nullptr, &org, c.rop4);
    }
  }
  // The engine may still be working on queued commands, so the pictures are compared after it has
  // finished.
  rig.device().Synchronize(nullptr);
  EXPECT_EQ(rig.Mismatches(), 0u);
  EXPECT_EQ(rig.world().Board().Faults().Total(), 0u);
}

// Both edges fit a LONG but their distance does not: kHuge - (-kHuge) = 4294967286, which reads as
// -10 when cut to 32 bits. A width taken before the rectangle is clipped to the surface would come
// out negative.
constexpr LONG kHuge = LONG_MAX - 4;

// In HostSourcePartlyOutside32 the source is 50 x 40 and starts at (-20, 30), so just target
// columns 30 to 79 and rows 10 to 19 have source pixels. HostSourcePartlyOutside4 also crosses the
// screen's right edge at 640. In HostSourceFarAway the source's right edge, kHuge + 190, no longer
// fits a LONG.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadInput,
    ::testing::Values(
        BadCall{"RightLeftOfLeft", {300, 100, 50, 200}, {}, 0, {}, 0xF0F0, 0},
        BadCall{"BottomAboveTop", {100, 300, 200, 50}, {}, 0, {}, 0x5555, 0},
        BadCall{"HugeSolidFill", {-kHuge, -kHuge, kHuge, kHuge}, {}, 0, {}, 0xF0F0, 0},
        BadCall{"HugePatternFill", {-kHuge, -kHuge, kHuge, kHuge}, {}, 0, {}, 0x5A5A, 1},
        BadCall{"HugeDestInvertClipped", {-kHuge, 10, kHuge, 20}, {}, 0, {{5, 0, 600, 15}}, 0x5555, 0},
        BadCall{"HugeCopyFromTheScreen", {-kHuge, -kHuge, kHuge, kHuge}, {-kHuge, -kHuge}, ~0u, {}, 0xCCCC, 0},
        BadCall{"ScreenSourceOutsideTheScreen", {10, 10, 200, 200}, {-100, 400}, ~0u, {}, 0x6666, 0},
        BadCall{"HostSourcePartlyOutside32", {10, 10, 200, 200}, {-20, 30}, BMF_32BPP, {}, 0xCCCC, 0},
        BadCall{"HostSourcePartlyOutside24", {10, 10, 200, 200}, {30, -15}, BMF_24BPP, {}, 0x8888, 0},
        BadCall{"HostSourcePartlyOutside1", {10, 10, 200, 200}, {-33, 5}, BMF_1BPP, {}, 0x6666, 0},
        BadCall{"HostSourcePartlyOutside4", {600, 10, 700, 90}, {45, 5}, BMF_4BPP, {}, 0xCCCC, 0},
        BadCall{"HostSourceFarAway", {10, 10, 200, 200}, {kHuge, kHuge}, BMF_8BPP, {}, 0xCCCC, 0},
        BadCall{"EmptyClipRegion", {10, 10, 200, 200}, {}, 0, {{0, 0, 0, 0}}, 0x5A5A, 1},
        BadCall{"UnrealisablePattern", {10, 10, 200, 200}, {}, 0, {{0, 0, 300, 300}}, 0xF0F0, 2}),
    [](const ::testing::TestParamInfo<BadCall>& info) { return std::string(info.param.name); });

// A device bitmap next to another: a call with huge coordinates on the
// first leaves the second as it was.
TEST(BadInputOnDeviceBitmaps, NothingIsWrittenOutsideTheTarget) {
  BltRig rig(z9::miniport::Chip::C, 640, 480, 16);
  ASSERT_TRUE(rig.ok()) << rig.error();
  SURFOBJ* a = rig.DeviceBitmap(40, 30);
  SURFOBJ* b = rig.DeviceBitmap(40, 30);
  ASSERT_TRUE(a && b);
  BrushObject fill(0x1234, b);
  ASSERT_TRUE(rig.BitBlt(b, nullptr, nullptr, nullptr, nullptr, {0, 0, 40, 30}, nullptr, fill.get(),
                         nullptr, 0xF0F0));
  // Taken once b holds its own fill and before the first oversized call on a, so stray writes show
  // up as a difference from a known colour.
  const z9::Image before = rig.canvas().SurfacePicture(b);
  BrushObject brush(0x4321, a);
  z9::eng::BrushObject hatch(BrushObject::Hatch{HS_DIAGCROSS, 0xF800, 0x07E0}, a);
  HostBitmap host(SIZEL{30, 30}, BMF_16BPP);
  // This equals the target's corner in the host copy, so bitmap pixel (x, y) pairs with host pixel
  // (x, y) although both corners are far outside. The host is 30 pixels wide, which leaves columns
  // 30 to 39 of the bitmap without a source.
  POINTL far{-kHuge, -kHuge}, org{0, 0};
  rig.BitBlt(a, nullptr, nullptr, nullptr, nullptr, {-kHuge, -kHuge, kHuge, kHuge}, nullptr,
             brush.get(), nullptr, 0xF0F0);
  rig.BitBlt(a, nullptr, nullptr, nullptr, nullptr, {-5, -5, 60, 60}, nullptr, hatch.get(), &org,
             0x5A5A);
  rig.BitBlt(a, host.so, nullptr, nullptr, nullptr, {-kHuge, -kHuge, kHuge, kHuge}, &far, nullptr,
             nullptr, 0xCCCC);
  // Source and target are the same bitmap, shifted: pixel (x, y) reads (x + 10, y + 10), so
  // columns from 30 on would read past the right edge at 40.
  rig.BitBlt(a, a, nullptr, nullptr, nullptr, {-10, -10, 100, 100}, &org, nullptr, nullptr, 0x6666);
  rig.BitBlt(a, b, nullptr, nullptr, nullptr, {10, 10, 100, 100}, &org, nullptr, nullptr, 0xCCCC);
  EXPECT_EQ(rig.canvas().SurfacePicture(b).pixels, before.pixels);
  EXPECT_EQ(rig.world().Board().Faults().Total(), 0u);
}

}  // namespace
}  // namespace z9test
