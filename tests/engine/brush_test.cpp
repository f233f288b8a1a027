/*
 * Checks how the engine turns brushes into driver realisations. Each test starts the fixture
 * driver with chosen capability flags and builds brushes against the locked primary surface. A
 * solid brush is settled at once, while a pattern, hatch or dithered one goes to the driver on the
 * first BRUSHOBJ_pvGetRbrush. The four words the driver stores there show what the engine passed,
 * and its call log shows how often it was asked. A brush that borrows a locked pattern surface has
 * to go before that surface is unlocked and deleted, hence the inner blocks.
 */
#include <gtest/gtest.h>

#include "ddi/winddi.h"
#include "engine/brush.h"
#include "engine/device.h"
#include "engine/pixels.h"
#include "engine/surface.h"
#include "engine/xlate.h"
#include "fixture.h"

namespace z9::eng {
namespace {

using test::FixtureDriver;
using test::Mode;

// A fixture device with its primary as the brush target.
class BrushTest : public test::EngineTest {
 protected:
  // A failed ASSERT leaves just this function, not the test, so target_ may still be null when
  // TearDown runs.
  void Start(FLONG caps) {
    driver_ = FixtureDriver::Load();
    ASSERT_TRUE(driver_.library);
    // Must come before EnablePdev, since the driver copies the flags into its DEVINFO there and a
    // later change would not reach this device.
    driver_.controls.setCaps(caps);
    device_ = std::make_unique<Device>(driver_.library->table());
    ASSERT_TRUE(device_->EnablePdev(Mode(32, 16), nullptr));
    ASSERT_TRUE(device_->EnableSurface());
    target_ = EngLockSurface(device_->primary());
  }
  // The order matters: the primary is unlocked before its device goes, and the device goes while
  // the driver code it calls is still loaded. The base class looks for leftovers last.
  void TearDown() override {
    if (target_) EngUnlockSurface(target_);
    device_.reset();
    driver_.library.reset();
    test::EngineTest::TearDown();
  }
  // The log after the lifetime entries.
  std::string Calls() const {
    std::string log = driver_.log();
    size_t at = log.find("EnableSurface;");
    // 14 is the length of "EnableSurface;". What remains are the calls made on behalf of brushes,
    // so a test can compare the whole string.
    return at == std::string::npos ? log : log.substr(at + 14);
  }

  // Declared before device_ so that, should the members be destroyed without TearDown, the library
  // still outlives the device.
  FixtureDriver driver_;
  std::unique_ptr<Device> device_;
  SURFOBJ* target_ = nullptr;
};

// An 8 x 8 8-bpp pattern whose first byte is first.
HBITMAP Pattern(BYTE first) {
  HBITMAP hbm = EngCreateBitmap(SIZEL{8, 8}, 8, BMF_8BPP, BMF_TOPDOWN, nullptr);
  SURFOBJ* pso = EngLockSurface(ToHsurf(hbm));
  // The bitmap is top-down, so this byte is the top left pixel, the one the fixture driver copies
  // into its realisation.
  static_cast<BYTE*>(pso->pvScan0)[0] = first;
  EngUnlockSurface(pso);
  return hbm;
}

TEST_F(BrushTest, SolidBrushesAreNotRealised) {
  Start(0);
  BrushObject solid(0x00112233, target_);
  EXPECT_FALSE(solid.IsPattern());
  // Null here means there is nothing to realise, and the empty log below shows that the driver was
  // not asked.
  EXPECT_EQ(BRUSHOBJ_pvGetRbrush(solid.get()), nullptr);
  EXPECT_EQ(BRUSHOBJ_ulGetBrushColor(solid.get()), 0x00112233u);
  EXPECT_EQ(Calls(), "");
}

TEST_F(BrushTest, PatternRealisedOnceThroughTheTargetsDevice) {
  Start(0);
  HBITMAP pat = Pattern(0x5A);
  SURFOBJ* pso = EngLockSurface(ToHsurf(pat));
  // The driver translates index 1 and stores the answer, so 11 coming back proves that this object
  // reached it.
  XlateObject xlate(std::vector<ULONG>{10, 11});
  {
    BrushObject brush(pso, nullptr, xlate.get(), HS_DDI_MAX, target_);
    // All ones in iSolidColor marks a brush that has no single colour.
    EXPECT_EQ(brush.bo.iSolidColor, 0xFFFFFFFFu);
    EXPECT_EQ(brush.bo.pvRbrush, nullptr);
    auto* rb = static_cast<ULONG*>(BRUSHOBJ_pvGetRbrush(brush.get()));
    ASSERT_NE(rb, nullptr);
    EXPECT_EQ(brush.bo.pvRbrush, rb);
    EXPECT_EQ(rb[0], HS_DDI_MAX);
    EXPECT_EQ(rb[1], 0x5Au);
    EXPECT_EQ(rb[2], ULONG{BMF_32BPP});
    EXPECT_EQ(rb[3], 11u);  // the brush's translation
    EXPECT_EQ(BRUSHOBJ_pvGetRbrush(brush.get()), rb);  // cached
    EXPECT_EQ(Calls(), "RealizeBrush(6);");
    // The realisation belongs to the engine until the brush goes.
    bool found = false;
    // 16 bytes are the four words the driver asks for in its realise call.
    for (const LedgerEntry& e : OutstandingAllocations()) found |= e.tag == kTagBrush && e.size == 16;
    EXPECT_TRUE(found);
  }
  for (const LedgerEntry& e : OutstandingAllocations()) EXPECT_NE(e.tag, kTagBrush);
  EngUnlockSurface(pso);
  EngDeleteSurface(ToHsurf(pat));
}

TEST_F(BrushTest, RefusedRealisationIsNotRetried) {
  Start(0);
  driver_.controls.refuseBrush(TRUE);
  HBITMAP pat = Pattern(1);
  SURFOBJ* pso = EngLockSurface(ToHsurf(pat));
  {
    BrushObject brush(pso, nullptr, nullptr, HS_DDI_MAX, target_);
    EXPECT_EQ(BRUSHOBJ_pvGetRbrush(brush.get()), nullptr);
    // The refusal is remembered: the second request gives null again without a second log entry.
    EXPECT_EQ(BRUSHOBJ_pvGetRbrush(brush.get()), nullptr);
    EXPECT_EQ(Calls(), "RealizeBrush(6);");
  }
  // A target that is not the driver's: no realisation at all.
  HBITMAP plain = EngCreateBitmap(SIZEL{8, 8}, 0, BMF_32BPP, 0, nullptr);
  // This bitmap was not associated with a device, so there is no driver to ask and the log stays
  // as it was.
  SURFOBJ* other = EngLockSurface(ToHsurf(plain));
  {
    BrushObject brush(pso, nullptr, nullptr, HS_DDI_MAX, other);
    EXPECT_EQ(BRUSHOBJ_pvGetRbrush(brush.get()), nullptr);
  }
  EXPECT_EQ(Calls(), "RealizeBrush(6);");
  EngUnlockSurface(other);
  EngDeleteSurface(ToHsurf(plain));
  EngUnlockSurface(pso);
  EngDeleteSurface(ToHsurf(pat));
}

TEST_F(BrushTest, FailedRealisationAllocationGivesNoRealisation) {
  Start(0);
  HBITMAP pat = Pattern(3);
  SURFOBJ* pso = EngLockSurface(ToHsurf(pat));
  {
    BrushObject brush(pso, nullptr, nullptr, HS_DDI_MAX, target_);
    // The failure strikes inside the driver's realise call, when it asks for its 16 bytes. It then
    // returns FALSE, and the engine must not leave a pointer in the brush.
    FailTag(kTagBrush);
    EXPECT_EQ(BRUSHOBJ_pvGetRbrush(brush.get()), nullptr);
    ClearAllocationFailures();
    EXPECT_EQ(brush.bo.pvRbrush, nullptr);
    EXPECT_EQ(InjectedFailures(), 1u);
  }
  EngUnlockSurface(pso);
  EngDeleteSurface(ToHsurf(pat));
}

TEST_F(BrushTest, HatchBrushesCarryTheirPatternAndColours) {
  Start(0);
  // Rows are one bit a pixel with the leftmost in the top bit, so 0x08 is column 4.
  struct Case {
    ULONG style;
    BYTE rows[8];
  } cases[] = {
      {HS_HORIZONTAL, {0, 0, 0, 0xFF, 0, 0, 0, 0}},
      {HS_VERTICAL, {0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08}},
      {HS_FDIAGONAL, {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01}},
      {HS_BDIAGONAL, {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80}},
      {HS_CROSS, {0x08, 0x08, 0x08, 0xFF, 0x08, 0x08, 0x08, 0x08}},
      {HS_DIAGCROSS, {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81}},
  };
  for (const Case& c : cases) {
    BrushObject brush(BrushObject::Hatch{c.style, 0x00FF0000, 0x000000FF}, target_);
    ASSERT_TRUE(brush.valid);
    ASSERT_NE(brush.pattern, nullptr);
    EXPECT_EQ(brush.pattern->iBitmapFormat, ULONG{BMF_1BPP});
    for (int r = 0; r < 8; ++r) EXPECT_EQ(ScanLine(brush.pattern, r)[0], c.rows[r]) << c.style << " row " << r;
    // Set bits take the hatch colour, the first of the two, and clear bits take the background.
    EXPECT_EQ(XLATEOBJ_iXlate(brush.xlate, 1), 0x00FF0000u);
    EXPECT_EQ(XLATEOBJ_iXlate(brush.xlate, 0), 0x000000FFu);
    auto* rb = static_cast<ULONG*>(BRUSHOBJ_pvGetRbrush(brush.get()));
    ASSERT_NE(rb, nullptr);
    // A hatch passes its own style number to the driver, where a plain pattern passes HS_DDI_MAX.
    EXPECT_EQ(rb[0], c.style);
    EXPECT_EQ(rb[3], 0x00FF0000u);
  }
}

TEST_F(BrushTest, DitherOnRealize) {
  Start(GCAPS_DITHERONREALIZE | GCAPS_COLOR_DITHER);
  BrushObject brush(BrushObject::Dither{0x00804020, 7}, target_);
  EXPECT_TRUE(brush.IsPattern());
  // The engine keeps the driver's dither cell for its own drawing.
  ASSERT_NE(brush.pattern, nullptr);
  // The cell starts at the colour's low byte, 0x20, and counts up, so pixel 1 of row 0 is 0x21.
  EXPECT_EQ(ReadPixel(brush.pattern, 1, 0), 0x21u);
  auto* rb = static_cast<ULONG*>(BRUSHOBJ_pvGetRbrush(brush.get()));
  ASSERT_NE(rb, nullptr);
  // The colour travels in the hatch word beside the RB_DITHERCOLOR flag, so the driver can dither
  // for itself.
  EXPECT_EQ(rb[0], RB_DITHERCOLOR | 0x804020);
  EXPECT_EQ(rb[1], 0xFFFFFFFFu);  // no pattern surface passed
  // DitherColor comes first, for the engine's own cell, and is called even though the driver
  // dithers again on realising.
  EXPECT_EQ(Calls(), "DitherColor(" + std::to_string(DM_DEFAULT) + ");RealizeBrush(" +
                         std::to_string(RB_DITHERCOLOR | 0x804020) + ");");
}

TEST_F(BrushTest, DitherThroughDrvDitherColor) {
  Start(GCAPS_COLOR_DITHER);
  BrushObject brush(BrushObject::Dither{0x00804020, 7}, target_);
  EXPECT_TRUE(brush.IsPattern());
  ASSERT_NE(brush.pattern, nullptr);
  EXPECT_EQ(brush.pattern->iBitmapFormat, ULONG{BMF_8BPP});
  EXPECT_EQ(brush.pattern->sizlBitmap.cx, 8);
  // The cell the driver wrote: index k is 0x20 + k, rows of 8.
  EXPECT_EQ(ReadPixel(brush.pattern, 0, 0), 0x20u);
  // Row 2, column 3 is index 2 * 8 + 3 = 19.
  EXPECT_EQ(ReadPixel(brush.pattern, 3, 2), 0x20u + 19);
  auto* rb = static_cast<ULONG*>(BRUSHOBJ_pvGetRbrush(brush.get()));
  ASSERT_NE(rb, nullptr);
  EXPECT_EQ(rb[0], HS_DDI_MAX);
  // Without dither on realise the cell itself is passed as the pattern, so its first pixel comes
  // back.
  EXPECT_EQ(rb[1], 0x20u);
  EXPECT_EQ(Calls(), "DitherColor(" + std::to_string(DM_DEFAULT) + ");RealizeBrush(6);");
}

TEST_F(BrushTest, NoDitheringGivesTheNearestSolid) {
  Start(0);
  // The second value, 7, is the fallback that becomes the solid colour when there is no dithering.
  BrushObject brush(BrushObject::Dither{0x00804020, 7}, target_);
  EXPECT_FALSE(brush.IsPattern());
  EXPECT_EQ(brush.bo.iSolidColor, 7u);
  EXPECT_EQ(Calls(), "");
}

// A device that keeps GCAPS_DITHERONREALIZE without GCAPS_COLOR_DITHER (the
// driver's 16 and 32 bpp modes) is not dithered.
TEST_F(BrushTest, DitherOnRealizeAloneGivesTheNearestSolid) {
  Start(GCAPS_DITHERONREALIZE);
  BrushObject brush(BrushObject::Dither{0x00804020, 0x804020}, target_);
  EXPECT_FALSE(brush.IsPattern());
  EXPECT_EQ(brush.bo.iSolidColor, 0x804020u);
  EXPECT_EQ(BRUSHOBJ_pvGetRbrush(brush.get()), nullptr);
  EXPECT_EQ(Calls(), "");
}

TEST_F(BrushTest, AllocationsAndBadArguments) {
  Start(0);
  BrushObject brush(0x1, target_);
  EXPECT_EQ(BRUSHOBJ_pvAllocRbrush(brush.get(), 0), nullptr);
  void* a = BRUSHOBJ_pvAllocRbrush(brush.get(), 32);
  void* b = BRUSHOBJ_pvAllocRbrush(brush.get(), 64);  // replaces the first
  EXPECT_TRUE(a && b);
  ULONG brushBlocks = 0;
  for (const LedgerEntry& e : OutstandingAllocations()) brushBlocks += e.tag == kTagBrush;
  // The second allocation frees the first, so a brush owns at most one block and the pointer a is
  // dead by now.
  EXPECT_EQ(brushBlocks, 1u);
  EXPECT_EQ(BRUSHOBJ_pvAllocRbrush(nullptr, 16), nullptr);
  EXPECT_EQ(BRUSHOBJ_pvGetRbrush(nullptr), nullptr);
  EXPECT_EQ(BRUSHOBJ_ulGetBrushColor(nullptr), 0xFFFFFFFFu);
  // A failed pattern allocation leaves an invalid brush, not a crash.
  FailTag(kTagSurface);
  // The hatch needs a surface for its 8 x 8 cell, and that allocation is the one made to fail.
  BrushObject hatch(BrushObject::Hatch{HS_CROSS, 1, 0}, target_);
  ClearAllocationFailures();
  EXPECT_FALSE(hatch.valid);
  EXPECT_EQ(BRUSHOBJ_pvGetRbrush(hatch.get()), nullptr);
}

}  // namespace
}  // namespace z9::eng
