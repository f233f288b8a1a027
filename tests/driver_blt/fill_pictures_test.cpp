// Fills through the driver and the board against the software reference,
// pixel for pixel: every ROP of the fill classes with solid, hatched,
// patterned and dithered brushes, brush origins and clip kinds, at each
// depth.
#include "blt_rig.h"
#include "engine/frontend/icons.h"

namespace z9test {
namespace {

using z9::eng::Region;
using z9::frontend::Bitmap;
using z9::frontend::Brush;
using z9::frontend::Canvas;

struct Depth {
  ULONG bpp;
  z9::miniport::Chip chip;
};

class FillPictures : public ::testing::TestWithParam<Depth> {
 protected:
  void SetUp() override { ASSERT_TRUE(rig.ok()) << rig.error(); }
  // Draws on both canvases.
  template <typename F>
  void Both(F draw) {
    // Both canvases get the same calls in the same order; a drawing made on one alone would show
    // as a mismatch.
    draw(rig.canvas());
    draw(rig.reference());
  }
  BltRig rig{GetParam().chip, 640, 480, GetParam().bpp};
};

// Each hex digit is 0, 5, A or F, which is the mark of a ROP that does not read the source. Of the
// sixteen such codes only 0xAA, which leaves the destination as it is, is absent.
const ULONG kFillRops[] = {0x00, 0x55, 0xFF, 0x05, 0x0A, 0x0F, 0x50, 0x5A,
                           0x5F, 0xA0, 0xA5, 0xAF, 0xF0, 0xF5, 0xFA};

// A clip as large as the drawing area, a smaller one that cuts its edges, and a region of five
// separate rectangles.
std::vector<Region> Clips() {
  const std::vector<RECTL> many = {{10, 10, 60, 90},    {70, 5, 75, 200}, {100, 100, 300, 110},
                                   {120, 130, 320, 240}, {0, 220, 50, 240}};
  return {Region(RECTL{0, 0, 320, 240}), Region(RECTL{30, 20, 250, 200}), Region::FromRects(many)};
}

TEST_P(FillPictures, EveryFillRopWithEveryBrushKindMatchesTheReference) {
  Canvas& c = rig.canvas();
  // Two colours are laid down first, so that ROPs which read the destination meet different
  // values.
  Both([](Canvas& k) {
    k.FillRects(nullptr, {RECTL{0, 0, 320, 240}}, Brush::Solid(0x204060), 0xF0F0);
    k.FillRects(nullptr, {RECTL{40, 30, 200, 150}}, Brush::Solid(0xC08020), 0xF0F0);
  });
  const ULONG formats[] = {BMF_1BPP, BMF_4BPP, BMF_8BPP, BMF_16BPP, BMF_24BPP, BMF_32BPP};
  // Patterns are kept per canvas, first index 0 for the device and 1 for the reference, because
  // each bitmap is made and later deleted by its own canvas.
  std::vector<Bitmap> patterns[2];
  for (int side = 0; side < 2; ++side) {
    Canvas& k = side ? rig.reference() : c;
    for (ULONG f : formats) {
      Bitmap b = k.CreateHostBitmap(SIZEL{8, 8}, f);
      z9::frontend::FillPattern(k, b, z9::frontend::PatternKind::kBricks);
      patterns[side].push_back(b);
    }
  }
  std::vector<Region> clips = Clips();
  int step = 0;
  for (ULONG rop : kFillRops) {
    // Kinds 0 to 3 are solid, two hatches and dithered; 4 to 9 are the six pattern depths. step
    // runs on across ROPs, and since ten kinds do not divide by three clips, a kind meets another
    // clip at the next ROP.
    for (int kind = 0; kind < 4 + 6; ++kind, ++step) {
      const Region& clip = clips[size_t(step) % clips.size()];
      // Step 0 gives {-10, -10, 10, 0}, wholly above the screen; step 1 gives {27, 13, 60, 30}.
      RECTL r{(step * 37) % 250 - 10, (step * 23) % 180 - 10, 0, 0};
      r.right = r.left + 20 + (step * 13) % 120;
      r.bottom = r.top + 10 + (step * 7) % 90;
      // Origins run from -5 to 5 and from -6 to 6, so negative ones are covered too.
      POINTL org{step % 11 - 5, (step * 3) % 13 - 6};
      for (int side = 0; side < 2; ++side) {
        Canvas& k = side ? rig.reference() : c;
        Brush b = kind == 0   ? Brush::Solid(0x10 * ULONG(step) + 0x345678)
                  : kind == 1 ? Brush::Hatched(HS_DIAGCROSS, 0xFF0000, 0x00FF00)
                  : kind == 2 ? Brush::Hatched(HS_CROSS, 0x0000FF, 0xFFFFFF)
                  : kind == 3 ? Brush::Dithered(0x3080C0 + ULONG(step))
                              : Brush::Patterned(patterns[side][size_t(kind - 4)].so,
                                                 patterns[side][size_t(kind - 4)].palette);
        // The ROP is copied into both bytes, 0x5A becoming 0x5A5A, so no mask is needed.
        k.FillRects(nullptr, {r}, b, rop | rop << 8, &clip, org);
      }
    }
    // Compared once for every ten fills. The drawing is never cleared between ROPs, so a mismatch
    // would carry over into later ones; the test therefore stops at the first.
    ASSERT_EQ(rig.Mismatches(), 0u) << "rop " << Hex(rop);
  }
  EXPECT_EQ(rig.world().Board().Faults().Total(), 0u);
  for (int side = 0; side < 2; ++side)
    for (Bitmap& b : patterns[side]) (side ? rig.reference() : c).DeleteBitmap(&b);
}

INSTANTIATE_TEST_SUITE_P(Depths, FillPictures,
                         ::testing::Values(Depth{8, z9::miniport::Chip::A},
                                           Depth{16, z9::miniport::Chip::B},
                                           Depth{32, z9::miniport::Chip::C}),
                         [](const ::testing::TestParamInfo<Depth>& info) {
                           return std::to_string(info.param.bpp) + "bpp";
                         });

}  // namespace
}  // namespace z9test
