// Command words of the fills, the destination-only ROPs and the copies,
// word for word.
#include "blt_rig.h"
#include "engine/software_calls.h"

namespace z9test {
namespace {

using z9::eng::BrushObject;
using z9::eng::ClipObject;
using z9::eng::Region;

// Packs x into the low half and y into the high half: Pt(10, 20) is 0x0014000A. x is not masked,
// so it must stay below 65536.
constexpr uint32_t Pt(uint32_t x, uint32_t y) { return x | y << 16; }

// A running total. Tests compare it before and after a call to learn whether the driver handed
// that call to the engine.
ULONG SoftwareCallTotal() { return z9::eng::SoftwareCalls().Total(); }

class Commands32 : public ::testing::Test {
 protected:
  // Discards whatever was traced before the test body, so the first take in a test holds only its
  // own commands. A failed rig ends the test here, before the body runs.
  void SetUp() override {
    ASSERT_TRUE(rig.ok()) << rig.error();
    rig.TakeBatches();
  }
  BltRig rig{z9::miniport::Chip::B, 640, 480, 32};
};

TEST_F(Commands32, SolidFillOfTheScreenIsFourWords) {
  BrushObject brush(0x123456, rig.screen());
  // Both bytes of the ROP4 are equal, so no mask is involved. The rectangle from (10, 20) to (40,
  // 60) travels as its corner and its size, 30 by 40.
  ASSERT_TRUE(rig.BitBlt(rig.screen(), nullptr, nullptr, nullptr, nullptr, {10, 20, 40, 60},
                         nullptr, brush.get(), nullptr, 0xF0F0));
  std::vector<Batch> batches = rig.TakeBatches();
  ASSERT_EQ(batches.size(), 1u);
  EXPECT_EQ(Words(batches[0].words), Words({0x4BCC8000, 0x123456, Pt(10, 20), Pt(30, 40)}));
  ASSERT_EQ(batches[0].decoded.size(), 1u);
  EXPECT_EQ(batches[0].decoded[0], "rect x+ y+ rop CC dst global src none fg 0x00123456 : (10,20) 30x40");
}

TEST_F(Commands32, SolidFillOfADeviceBitmapIsSixWords) {
  SURFOBJ* bitmap = rig.DeviceBitmap(64, 32);
  ASSERT_NE(bitmap, nullptr);
  // A bitmap away from the screen needs two more words, its base and its descriptor, between the
  // header and the colour.
  const uint32_t base = rig.BaseOf(bitmap), descriptor = rig.DescriptorOf(bitmap);
  EXPECT_NE(base, 0u);
  // Drops anything sent while the bitmap was being made.
  rig.TakeBatches();
  BrushObject brush(0xABCDEF, bitmap);
  ASSERT_TRUE(rig.BitBlt(bitmap, nullptr, nullptr, nullptr, nullptr, {1, 2, 9, 12}, nullptr,
                         brush.get(), nullptr, 0xF0F0));
  EXPECT_EQ(Words(rig.TakeWords()),
            Words({0x4BCC8C00, base, descriptor, 0xABCDEF, Pt(1, 2), Pt(8, 10)}));
}

// Fills through the fill worker: clipped PATCOPY, other pattern ROPs and
// the destination-only ROPs, by clip kind.
struct FillCase {
  const char* name;
  ROP4 rop4;
  std::vector<RECTL> clip;  // empty: no clip object
  // The words of all batches joined together. An empty list means that nothing may be sent.
  std::vector<uint32_t> words;
};

class FillWords : public Commands32, public ::testing::WithParamInterface<FillCase> {};

TEST_P(FillWords, AsListed) {
  const FillCase& c = GetParam();
  BrushObject brush(0x00FF8040, rig.screen());
  const RECTL target{100, 50, 200, 150};
  std::unique_ptr<ClipObject> clip;
  // The clip object also receives the target as its bounds. With an empty list the driver gets a
  // null clip instead.
  if (!c.clip.empty()) clip = std::make_unique<ClipObject>(Region::FromRects(c.clip), target);
  const ULONG before = SoftwareCallTotal();
  // The call must report success even in the cases where nothing is drawn.
  ASSERT_TRUE(rig.BitBlt(rig.screen(), nullptr, nullptr, clip ? clip->get() : nullptr, nullptr,
                         target, nullptr, brush.get(), nullptr, c.rop4));
  EXPECT_EQ(Words(rig.TakeWords()), Words(c.words));
  // Together with an empty word list, an unchanged total proves that the driver itself found
  // nothing to do.
  EXPECT_EQ(SoftwareCallTotal(), before) << "the call went to the engine";
}

// In the case with two clip rectangles, {0, 0, 120, 60} meets the target (100, 50)-(200, 150) in
// 20 by 10 pixels at (100, 50), and the other does so at (180, 140). Each piece is a full command
// with its own header and colour. The ROPs that ignore the brush send no colour word, so their
// commands have three words.
INSTANTIATE_TEST_SUITE_P(
    Cases, FillWords,
    ::testing::Values(
        // PATCOPY travels as SRCCOPY with the colour word as the source.
        FillCase{"PatCopyRectClip", 0xF0F0, {{150, 0, 400, 100}},
                 {0x4BCC8000, 0x00FF8040, Pt(150, 50), Pt(50, 50)}},
        FillCase{"PatInvert", 0x5A5A, {}, {0x4B5A8000, 0x00FF8040, Pt(100, 50), Pt(100, 100)}},
        FillCase{"PatInvertTwoClipRects",
                 0x5A5A,
                 {{0, 0, 120, 60}, {180, 140, 640, 480}},
                 {0x4B5A8000, 0x00FF8040, Pt(100, 50), Pt(20, 10), 0x4B5A8000, 0x00FF8040,
                  Pt(180, 140), Pt(20, 10)}},
        FillCase{"DstInvert", 0x5555, {}, {0x4B550000, Pt(100, 50), Pt(100, 100)}},
        FillCase{"Blackness", 0x0000, {{0, 0, 110, 480}}, {0x4B000000, Pt(100, 50), Pt(10, 100)}},
        FillCase{"Whiteness", 0xFFFF, {}, {0x4BFF0000, Pt(100, 50), Pt(100, 100)}},
        FillCase{"DstUnchanged", 0xAAAA, {}, {}},
        FillCase{"ClipMissesTheTarget", 0xF0F0, {{300, 300, 400, 400}}, {}}),
    [](const ::testing::TestParamInfo<FillCase>& info) { return std::string(info.param.name); });

TEST_F(Commands32, ClassZeroAndMaskedRopsGoToTheEngine) {
  BrushObject brush(0x00FF8040, rig.screen());
  // 0xE0E0 has two equal bytes. In the other two values the bytes differ, which is what makes a
  // ROP4 depend on a mask.
  for (ROP4 rop4 : {ROP4(0xE0E0), ROP4(0xCCAA), ROP4(0xAAF0)}) {
    HostBitmap source(SIZEL{300, 300}, BMF_32BPP);
    POINTL from{0, 0};
    const ULONG before = SoftwareCallTotal();
    ASSERT_TRUE(rig.BitBlt(rig.screen(), source.so, nullptr, nullptr, nullptr, {10, 10, 50, 50},
                           &from, brush.get(), nullptr, rop4));
    EXPECT_EQ(rig.TakeWords().size(), 0u) << Hex(rop4);
    // Exactly one more engine call: the driver passes the whole operation on once and sends no
    // words of its own.
    EXPECT_EQ(SoftwareCallTotal(), before + 1) << Hex(rop4);
  }
}

// Row commands: a row of 2035 pixels is a command of 2040 words; one pixel
// more and the row is written by the CPU, with no command built.
TEST_F(Commands32, ACommandOf2040WordsIsSentAndOneOf2041NeverBuilt) {
  // Wider than both copies, so the width of the copy alone decides which path is taken.
  SURFOBJ* bitmap = rig.DeviceBitmap(2100, 2);
  ASSERT_NE(bitmap, nullptr);
  HostBitmap source(SIZEL{2100, 2}, BMF_32BPP);
  rig.TakeBatches();
  POINTL from{0, 0};
  ASSERT_TRUE(rig.BitBlt(bitmap, source.so, nullptr, nullptr, nullptr, {0, 0, 2035, 1}, &from,
                         nullptr, nullptr, 0xCCCC));
  std::vector<Batch> batches = rig.TakeBatches();
  ASSERT_EQ(batches.size(), 1u);
  // At 32 bpp each pixel is one word, so 2035 pixels leave 5 words for the rest of the command.
  // With 2036 pixels it would be 2041.
  EXPECT_EQ(batches[0].words.size(), 2040u);
  EXPECT_EQ(batches[0].words[0], 0x4BCC0C40u);
  ASSERT_TRUE(rig.BitBlt(bitmap, source.so, nullptr, nullptr, nullptr, {0, 1, 2036, 2}, &from,
                         nullptr, nullptr, 0xCCCC));
  // No batch at all is expected here, which is stricter than a batch without words.
  EXPECT_TRUE(rig.TakeBatches().empty());
  EXPECT_EQ(rig.world().Board().Faults().Total(), 0u);
}

}  // namespace
}  // namespace z9test
