// The hardware pointer: installation, shape placement in the image, the
// position and start-offset registers, declines, the retrace wait before
// re-showing, stale images and RegisterLock.
#include "core/display_state.h"
#include "display_fixture.h"
#include "pointer/pointer.h"
#include "pointer_shapes.h"

namespace z9test {
namespace {

// Drives the driver's pointer calls against emulated registers and video memory and compares two
// independently computed pictures. SetUp leaves a 640x480, 16 bpp screen with the pointer
// installed and on, so a test begins with an enabled but transparent image. Shown() rebuilds the
// placement from the logged CRTC writes and decodes the image bytes through it, while
// PointerShape::Expected works from the mask and hot spot alone. The helpers see only what was
// logged since the last regs.ClearLog(), so after a clear, Shown() needs a call that writes all
// six position registers again.
class PointerTest : public DisplayFixture {
 protected:
  void SetUp() override {
    DisplayFixture::SetUp();
    // Has to be in the register before InstallPointer runs, because the mode word that the install
    // test expects is built from this value.
    regs.cr[0x45] = 0x13;  // pointer control as the mode left it, pointer on
    ASSERT_NE(Start(640, 480, 16), nullptr);
    ASSERT_TRUE(InstallPointer(pdev));
  }
  const uint8_t* Image() const { return miniport.videoMemory.data() + pdev->PointerImageOffset; }
  // Gives the last value logged for a CRTC register, or -1 if the log holds no write to it; it
  // does not read the register itself.
  int LastCr(int index) const {
    auto w = regs.CrWrites(index);
    return w.empty() ? -1 : w.back();
  }
  // CR46/CR47 hold x and CR48/CR49 hold y, high byte first; CR4E and CR4F are the first image
  // column and row shown. An x of 704, for example, is 2 in CR46 and 192 in CR47.
  PointerPlacement Placement() const {
    return {LastCr(0x46) << 8 | LastCr(0x47), LastCr(0x48) << 8 | LastCr(0x49), LastCr(0x4E),
            LastCr(0x4F)};
  }
  PointerPixels Shown() const { return DecodePointer(Image(), Placement()); }
  // Needs a CR45 write in the log: with none, LastCr gives -1, whose bit 0 is set as well.
  bool Enabled() const { return (LastCr(0x45) & 1) != 0; }
  ULONG Set(PointerShape& s, LONG xHot, LONG yHot, LONG x, LONG y, FLONG fl = SPS_CHANGE) {
    return DrvSetPointerShape(&screen, &s.mask, nullptr, nullptr, xHot, yHot, x, y, nullptr, fl);
  }
  // CRTC indices written since the log was cleared.
  std::vector<int> CrIndices() const {
    std::vector<int> out;
    for (auto [index, value] : regs.IndexedWrites(0x83D4)) out.push_back(index);
    return out;
  }
};

TEST_F(PointerTest, InstallEnablesATransparentPointerAtTheImage) {
  // The low byte is the CRTC index 0x45 and the high byte is the mode's 0x13 with enable bit 0
  // cleared, giving 0x12. Keeping the word in the off state lets the bit be added when the pointer
  // is shown.
  EXPECT_EQ(pdev->PointerModeWord, 0x1245u);
  EXPECT_EQ(pdev->PointerVisible, 1u);
  EXPECT_EQ(LastCr(0x45), 0x13);
  // The image address goes to the chip in units of 1024 bytes, which is also the image's size: 64
  // rows of 16 bytes.
  ULONG unit = pdev->PointerImageOffset / 1024;
  EXPECT_EQ(LastCr(0x4C), int(unit >> 8 & 0xFF));
  EXPECT_EQ(LastCr(0x4D), int(unit & 0xFF));
  // Each 4-byte group covers 16 pixels, two AND bytes followed by two XOR bytes. AND 1 with XOR 0
  // leaves the screen unchanged, so this fill is a fully transparent pointer.
  for (int i = 0; i < 1024; i += 4) {
    ASSERT_EQ(Image()[i], 0xFF) << i;
    ASSERT_EQ(Image()[i + 1], 0xFF) << i;
    ASSERT_EQ(Image()[i + 2], 0x00) << i;
    ASSERT_EQ(Image()[i + 3], 0x00) << i;
  }
  EXPECT_EQ(regs.unlockedAccesses, 0);
}

TEST_F(PointerTest, ShapesAppearWhereTheHotSpotSays) {
  struct Size {
    LONG w, h;
  } sizes[] = {{32, 32}, {64, 63}};
  struct Hot {
    LONG x, y;
  } hots[] = {{0, 0}, {5, 3}, {31, 31}};
  // At (0, 0) and (3, 2) the larger hot spots push the shape's origin off the top left: x 3 with
  // hot spot 5 starts at -2, so two columns must be cut. At (600, 400) a 64-pixel shape can run
  // past the right edge; neither model clips there, so the two maps still compare equal.
  struct Pos {
    LONG x, y;
  } positions[] = {{100, 80}, {0, 0}, {3, 2}, {600, 400}};
  // A new seed for each combination gives each one different pixels, so an image left over from
  // the round before cannot pass for the new one.
  uint32_t seed = 1;
  for (Size s : sizes)
    for (Hot h : hots)
      for (Pos p : positions) {
        SCOPED_TRACE(testing::Message() << s.w << "x" << s.h << " hot " << h.x << "," << h.y
                                        << " at " << p.x << "," << p.y);
        PointerShape shape(s.w, s.h, seed++);
        ASSERT_EQ(Set(shape, h.x, h.y, p.x, p.y), ULONG(SPS_ACCEPT_NOEXCLUDE));
        EXPECT_TRUE(Enabled());
        EXPECT_EQ(Shown(), shape.Expected(p.x, p.y, h.x, h.y));
        // Moving keeps the shape under the hot spot.
        DrvMovePointer(&screen, p.x + 7, p.y + 5, nullptr);
        EXPECT_EQ(Shown(), shape.Expected(p.x + 7, p.y + 5, h.x, h.y));
      }
  EXPECT_EQ(regs.unlockedAccesses, 0);
}

TEST_F(PointerTest, NarrowShapeWithHotSpotOriginFillsTheLowerRightQuarter) {
  PointerShape shape(32, 32, 7);
  ASSERT_EQ(Set(shape, 0, 0, 200, 200), ULONG(SPS_ACCEPT_NOEXCLUDE));
  // A narrow shape is laid into the image so that its hot spot falls on pixel (32, 32). The driver
  // then positions by that image point, not by the caller's hot spot of (0, 0).
  EXPECT_EQ(pdev->PointerHotX, 32);
  EXPECT_EQ(pdev->PointerHotY, 32);
  for (int row = 0; row < 64; ++row)
    for (int group = 0; group < 4; ++group) {
      const uint8_t* g = Image() + row * 16 + group * 4;
      bool shapeHere = row >= 32 && group >= 2;
      if (shapeHere) {
        // Groups 2 and 3 take mask bytes 0-1 and 2-3 of the row. The XOR plane begins 32 rows
        // further on, at 32 * 4 = 128 bytes, because the mask stores all AND rows before the XOR
        // rows.
        const uint8_t* src = shape.bits.data() + (row - 32) * shape.delta + (group - 2) * 2;
        const uint8_t* srcXor = src + 32 * shape.delta;
        EXPECT_EQ(g[0], src[0]) << row << "," << group;
        EXPECT_EQ(g[1], src[1]) << row << "," << group;
        EXPECT_EQ(g[2], srcXor[0]) << row << "," << group;
        EXPECT_EQ(g[3], srcXor[1]) << row << "," << group;
      } else {
        // ANDing the two AND bytes gives 0xFF only if both are 0xFF, and ORing the XOR bytes gives
        // 0 only if both are 0, so one comparison covers each pair.
        EXPECT_EQ(g[0] & g[1], 0xFF) << row << "," << group;
        EXPECT_EQ(g[2] | g[3], 0x00) << row << "," << group;
      }
    }
}

TEST_F(PointerTest, NarrowShapeWithHotSpotFiveThreeIsShiftedIntoGroupsOneToThree) {
  // Every shape pixel opaque black (AND 0, XOR 0) makes the fill bits plain.
  PointerShape shape(32, 32, 1);
  std::fill(shape.andPx.begin(), shape.andPx.end(), 0);
  std::fill(shape.xorPx.begin(), shape.xorPx.end(), 0);
  // The mask bits are a packed copy of the pixel vectors, so edits to andPx or xorPx reach the
  // driver only after Encode().
  shape.Encode();
  ASSERT_EQ(Set(shape, 5, 3, 200, 200), ULONG(SPS_ACCEPT_NOEXCLUDE));
  for (int row = 0; row < 64; ++row) {
    const uint8_t* r = Image() + row * 16;
    uint64_t all = 0;  // the AND words of groups 0-3, leftmost pixel first
    for (int group = 0; group < 4; ++group) all = all << 16 | (r[group * 4] << 8 | r[group * 4 + 1]);
    // With hot spot y 3 the shape starts at row 32 - 3 = 29 and its 32 rows end at row 60. Across,
    // it starts at column 32 - 5 = 27, which is 11 bits into group 1.
    if (row < 29 || row > 60) {
      EXPECT_EQ(all, 0xFFFFFFFFFFFFFFFFull) << row;
      continue;
    }
    // Group 0 transparent, then 11 transparent bits, 32 shape bits, 5
    // transparent bits.
    EXPECT_EQ(all, 0xFFFFFFE00000001Full) << std::hex << all << " row " << std::dec << row;
  }
}

// Widths 8, 24, 40 and 56 end in the middle of a 16-pixel group. PointerShape fills the rest of
// the mask row with 0x5A, so a copy that takes whole 16-bit words without masking the tail would
// show junk beside the shape.
TEST_F(PointerTest, WidthsThatAreNotMultiplesOfSixteenAreShownWhole) {
  for (LONG width : {8, 16, 24, 40, 48, 56, 64}) {
    SCOPED_TRACE(width);
    PointerShape shape(width, 20, uint32_t(width));
    // The last column opaque in every row, so losing it shows.
    for (LONG y = 0; y < 20; ++y) shape.andPx[size_t(y * width + width - 1)] = 0;
    shape.Encode();
    ASSERT_EQ(Set(shape, 5, 3, 120, 90), ULONG(SPS_ACCEPT_NOEXCLUDE));
    EXPECT_EQ(Shown(), shape.Expected(120, 90, 5, 3));
  }
}

TEST_F(PointerTest, MoveToTheTopLeftWritesStartOffsets) {
  PointerShape shape(32, 32, 3);
  ASSERT_EQ(Set(shape, 0, 0, 300, 300), ULONG(SPS_ACCEPT_NOEXCLUDE));
  // Cleared so that the index list holds the move alone, without the writes of the shape call.
  regs.ClearLog();
  DrvMovePointer(&screen, 10, 10, nullptr);
  // Position (0, 0), start offsets 22 and 22, in the register order that
  // ends with the y high byte.
  EXPECT_EQ(CrIndices(), (std::vector<int>{0x46, 0x47, 0x49, 0x4E, 0x4F, 0x48}));
  PointerPlacement p = Placement();
  EXPECT_EQ(p.x, 0);
  EXPECT_EQ(p.y, 0);
  // The image hot spot is 32, so a move to 10 puts the image origin at 10 - 32 = -22. The
  // registers take no negative position; the position is held at 0 and the first 22 columns and
  // rows are skipped instead.
  EXPECT_EQ(p.startX, 22);
  EXPECT_EQ(p.startY, 22);
}

TEST_F(PointerTest, FlatPanelMapsMovesAndStartsCutPointersOnLineOne) {
  pdev->HardwareInfo[HwFlags] |= 0x2;
  // The first two entries are scale factors, multiplier in the high word and divisor in the low
  // word: 2/1 across and 5/4 down. The last two are the offsets added after scaling, 8 and 9.
  pdev->PanelScale = {0x20001, 0x50004, 8, 9};
  PointerShape shape(64, 40, 5);
  ASSERT_EQ(Set(shape, 10, 20, 100, 100), ULONG(SPS_ACCEPT_NOEXCLUDE));
  DrvMovePointer(&screen, 100, 80, nullptr);
  PointerPlacement p = Placement();
  // The position is scaled before the hot spot is taken off, since the shape itself is not
  // stretched: x is 200 + 8 - 10 = 198 and y is 100 + 9 - 20 = 89.
  EXPECT_EQ(p.x, 100 * 2 + 8 - 10);
  EXPECT_EQ(p.y, 80 * 5 / 4 + 9 - 20);
  DrvMovePointer(&screen, 0, 0, nullptr);
  p = Placement();
  EXPECT_EQ(p.startY, 20 - 9);
  EXPECT_EQ(p.y, 1);
}

TEST_F(PointerTest, DeclinedShapesHideThePointer) {
  PointerShape narrow(32, 32, 9), tall(64, 64, 9), odd(12, 16, 9);
  PointerShape colour(32, 32, 9);
  struct Case {
    const char* what;
    SURFOBJ* mask;
    SURFOBJ* color;
    FLONG fl;
  } cases[] = {
      {"64 rows", &tall.mask, nullptr, SPS_CHANGE},
      {"width not a multiple of 8", &odd.mask, nullptr, SPS_CHANGE},
      {"colour shape", &narrow.mask, &colour.mask, SPS_CHANGE},
      {"no SPS_CHANGE", &narrow.mask, nullptr, SPS_ASYNCCHANGE},
      {"no mask", nullptr, nullptr, SPS_CHANGE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // An accepted shape comes first in each round so that the pointer is on and the decline has
    // something to hide.
    PointerShape ok(32, 32, 2);
    ASSERT_EQ(Set(ok, 0, 0, 50, 50), ULONG(SPS_ACCEPT_NOEXCLUDE));
    ASSERT_TRUE(Enabled());
    EXPECT_EQ(DrvSetPointerShape(&screen, c.mask, c.color, nullptr, 0, 0, 50, 50, nullptr, c.fl),
              ULONG(SPS_DECLINE));
    EXPECT_FALSE(Enabled());
    EXPECT_EQ(pdev->PointerVisible, 0u);
  }
  // Sets the height limit apart from the width: 64 columns are accepted with 63 rows, while the 64
  // by 64 shape above was declined.
  PointerShape wide(64, 63, 4);
  EXPECT_EQ(Set(wide, 0, 0, 50, 50), ULONG(SPS_ACCEPT_NOEXCLUDE));
}

// Positions and hot spots anywhere in the 32-bit range: the pointer lands
// where the arithmetic says, or off the screen, never wrapped onto it.
TEST_F(PointerTest, FarAwayPositionsAndHotSpotsKeepThePointerOffTheScreen) {
  // Only the right and bottom edges need testing, because decoded positions start from register
  // values and are not negative.
  auto onScreen = [&] {
    int n = 0;
    for (const auto& [at, px] : Shown()) n += at.first < 640 && at.second < 480;
    return n;
  };
  // The extreme values overflow 32 bits when the hot spot is subtracted in LONG arithmetic. The
  // last two cases equal 100 in their low 16 bits, so a position merely cut to the register width
  // would land on the screen.
  struct Case {
    LONG xHot, yHot, x, y;
  } cases[] = {
      {0, 0, LONG(0x80000000), 329},      {0, 0, 0x7FFFFFFF, 329},
      {0, 0, 100, 0x7FFFFFFF},            {0, 0, -1000000, 100},
      {0, LONG(0x80000000), 100, 100},    {0x7FFFFFFF, 0, 100, 100},
      {LONG(0x80000000), 5, 100, 100},    {5, 0x7FFFFFFF, 100, 100},
      {0, 0, 100 - 65536, 100},           {0, 0, 100, 100 + 65536},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.xHot << "," << c.yHot << " at " << c.x << "," << c.y);
    PointerShape shape(32, 32, 7);
    // An extreme hot spot is no ground for declining: the shape is accepted and the placement has
    // to cope with it.
    ASSERT_EQ(Set(shape, c.xHot, c.yHot, 50, 50), ULONG(SPS_ACCEPT_NOEXCLUDE));
    DrvMovePointer(&screen, c.x, c.y, nullptr);
    EXPECT_EQ(onScreen(), 0);
    // An ordinary move afterwards shows the shape again where it belongs.
    PointerShape plain(32, 32, 7);
    // Seed 7 again gives the same pixels as the far-away shape with another hot spot, so
    // recognising the shape by its bits alone would leave it misplaced.
    ASSERT_EQ(Set(plain, 3, 4, 200, 200), ULONG(SPS_ACCEPT_NOEXCLUDE));
    EXPECT_EQ(Shown(), plain.Expected(200, 200, 3, 4));
  }
}

TEST_F(PointerTest, MasksThatAreNotOneBitPerPixelAreDeclined) {
  for (ULONG format : {ULONG(BMF_4BPP), ULONG(BMF_8BPP), ULONG(BMF_16BPP), ULONG(BMF_32BPP), 0u, 99u}) {
    SCOPED_TRACE(format);
    PointerShape shape(32, 32, 5);
    // Only the format field changes and the bits stay a valid monochrome mask, so the decline can
    // come from nothing else. 0 and 99 stand for values outside the depths listed before them.
    shape.mask.iBitmapFormat = format;
    EXPECT_EQ(Set(shape, 0, 0, 50, 50), ULONG(SPS_DECLINE));
    EXPECT_FALSE(Enabled());
  }
}

TEST_F(PointerTest, ModeWithoutHardwarePointerDeclinesEverything) {
  pdev->AttributeFlags |= AttrNoHardwarePointer;
  // Installation still succeeds in such a mode; it is the later calls that do nothing, hides
  // included. The log is cleared afterwards so that it shows just those calls.
  ASSERT_TRUE(InstallPointer(pdev));
  regs.ClearLog();
  PointerShape shape(32, 32, 1);
  EXPECT_EQ(Set(shape, 0, 0, 10, 10), ULONG(SPS_DECLINE));
  DrvMovePointer(&screen, 20, 20, nullptr);
  DrvMovePointer(&screen, -1, -1, nullptr);
  EXPECT_TRUE(regs.writes.empty());
}

TEST_F(PointerTest, ReShowingAHiddenPointerWaitsForRetrace) {
  PointerShape shape(32, 32, 11);
  ASSERT_EQ(Set(shape, 0, 0, 100, 100), ULONG(SPS_ACCEPT_NOEXCLUDE));
  DrvMovePointer(&screen, -1, -1, nullptr);
  EXPECT_FALSE(Enabled());
  regs.clock = 0;  // active display
  regs.ClearLog();
  DrvMovePointer(&screen, 150, 120, nullptr);
  // CR45 comes last, so the pointer is switched on only once its new position is complete.
  ASSERT_EQ(CrIndices(), (std::vector<int>{0x46, 0x47, 0x49, 0x4E, 0x4F, 0x48, 0x45}));
  // retraceAtWrite runs parallel to writes; checking every entry shows that the position writes
  // wait as well, not just the one that enables the pointer.
  for (size_t i = 0; i < regs.writes.size(); ++i) EXPECT_TRUE(regs.retraceAtWrite[i]) << i;
  EXPECT_TRUE(Enabled());
  EXPECT_EQ(Shown(), shape.Expected(150, 120, 0, 0));

  // A visible pointer moves at once: six writes, no wait.
  regs.clock = 0;
  regs.ClearLog();
  DrvMovePointer(&screen, 160, 130, nullptr);
  EXPECT_EQ(regs.writes.size(), 6u);
  EXPECT_FALSE(regs.retraceAtWrite[0]);
}

TEST_F(PointerTest, SameNarrowShapeAtTheSamePlaceWritesNoPosition) {
  PointerShape shape(32, 32, 12);
  ASSERT_EQ(Set(shape, 5, 3, 100, 100), ULONG(SPS_ACCEPT_NOEXCLUDE));
  regs.ClearLog();
  ASSERT_EQ(Set(shape, 5, 3, 100, 100), ULONG(SPS_ACCEPT_NOEXCLUDE));
  // Only the show write: no position, no image rewrite.
  EXPECT_EQ(CrIndices(), std::vector<int>{0x45});
  regs.ClearLog();
  // One pixel of difference is enough to bring back the full position sequence, which also gives
  // Shown() its registers after the clear.
  ASSERT_EQ(Set(shape, 5, 3, 101, 100), ULONG(SPS_ACCEPT_NOEXCLUDE));
  EXPECT_EQ(CrIndices(), (std::vector<int>{0x46, 0x47, 0x49, 0x4E, 0x4F, 0x48, 0x45}));
  EXPECT_EQ(Shown(), shape.Expected(101, 100, 5, 3));
}

TEST_F(PointerTest, TheImageNeverKeepsAStaleShape) {
  PointerShape a(32, 32, 21);
  PointerShape b = a;  // the same AND plane, another XOR plane
  for (auto& px : b.xorPx) px ^= 1;
  // Copying a left b's mask pointing at a's bits; Encode() packs the changed XOR plane and points
  // the mask at b's own storage.
  b.Encode();
  PointerShape wide(48, 30, 22);

  ASSERT_EQ(Set(a, 4, 4, 100, 100), ULONG(SPS_ACCEPT_NOEXCLUDE));
  ASSERT_EQ(Set(b, 4, 4, 100, 100), ULONG(SPS_ACCEPT_NOEXCLUDE));
  EXPECT_EQ(Shown(), b.Expected(100, 100, 4, 4)) << "equal AND planes";
  ASSERT_EQ(Set(wide, 4, 4, 100, 100), ULONG(SPS_ACCEPT_NOEXCLUDE));
  // b was the last narrow shape set, but the wide one has overwritten the image since, so matching
  // b against the remembered narrow shape must not skip the rewrite.
  ASSERT_EQ(Set(b, 4, 4, 100, 100), ULONG(SPS_ACCEPT_NOEXCLUDE));
  EXPECT_EQ(Shown(), b.Expected(100, 100, 4, 4)) << "after a wide shape";
  RestartPointer(pdev);
  ASSERT_EQ(Set(b, 4, 4, 100, 100), ULONG(SPS_ACCEPT_NOEXCLUDE));
  EXPECT_EQ(Shown(), b.Expected(100, 100, 4, 4)) << "after re-initialisation";
  EXPECT_TRUE(Enabled());
}

TEST_F(PointerTest, HiddenShapeChangeUpdatesTheImageAndStaysHidden) {
  for (bool panel : {false, true}) {
    if (panel) pdev->HardwareInfo[HwFlags] |= 0x2, pdev->PanelScale = {0x20001, 0x20001, 0, 32};
    for (LONG width : {32, 64}) {
      SCOPED_TRACE(testing::Message() << width << (panel ? " panel" : ""));
      PointerShape shape(width, 32, uint32_t(width + panel));
      // Position (-1, -1) means hidden, yet the shape is accepted and stored, since the move below
      // brings no shape of its own. On the panel a y of -1 maps to -1 * 2 + 32 = 30, so a hide
      // looked for after scaling would be missed.
      ASSERT_EQ(Set(shape, 0, 0, -1, -1), ULONG(SPS_ACCEPT_NOEXCLUDE));
      EXPECT_FALSE(Enabled());
      EXPECT_EQ(pdev->PointerVisible, 0u);
      DrvMovePointer(&screen, 40, 40, nullptr);
      EXPECT_TRUE(Enabled());
      LONG sx = panel ? 80 : 40, sy = panel ? 80 + 32 : 40;
      EXPECT_EQ(Shown(), shape.Expected(sx, sy, 0, 0));
    }
  }
}

TEST_F(PointerTest, HotSpotsOutsideTheNarrowPlacementStayInsideTheImage) {
  // Video memory around the image holds a pattern that must survive.
  uint8_t* image = miniport.videoMemory.data() + pdev->PointerImageOffset;
  std::vector<uint8_t> before(image - 4096, image + 1024 + 4096);
  // Placing the hot spot at (32, 32) would start these shapes outside the image: 32 - 40 = -8
  // columns, or 32 + 3 = 35, which leaves only 29 columns for a width of 32. They need another
  // placement, and a stray write would hit the patterns on either side.
  struct Hot {
    LONG x, y;
  } hots[] = {{40, 0}, {0, 40}, {-3, -2}, {31, 33}, {5, 60}};
  for (Hot h : hots) {
    SCOPED_TRACE(testing::Message() << h.x << "," << h.y);
    for (LONG w : {16, 32}) {
      PointerShape shape(w, 32, uint32_t(w + h.x));
      std::memset(image - 4096, 0xC3, 4096);
      std::memset(image + 1024, 0x3C, 4096);
      ASSERT_EQ(Set(shape, h.x, h.y, 200, 200), ULONG(SPS_ACCEPT_NOEXCLUDE));
      for (int i = 0; i < 4096; ++i) {
        ASSERT_EQ(image[-1 - i], 0xC3) << "below the image at " << i;
        ASSERT_EQ(image[1024 + i], 0x3C) << "above the image at " << i;
      }
      EXPECT_EQ(Shown(), shape.Expected(200, 200, h.x, h.y));
    }
  }
}

TEST_F(PointerTest, OverlayUnitParksAHiddenPointer) {
  pdev->StateFlags |= StateOverlayUnitOn;
  DrvMovePointer(&screen, -1, -1, nullptr);
  PointerPlacement p = Placement();
  // With the overlay unit on, a hidden pointer is also moved 64 pixels past the 640x480 screen and
  // cut down to its last row, 0x3F.
  EXPECT_EQ(p.x, 640 + 64);
  EXPECT_EQ(p.y, 480 + 64);
  EXPECT_EQ(p.startY, 0x3F);
  // A narrow shape at its old place must leave the parking place.
  PointerShape shape(32, 32, 30);
  ASSERT_EQ(Set(shape, 0, 0, 100, 100), ULONG(SPS_ACCEPT_NOEXCLUDE));
  DrvMovePointer(&screen, -1, -1, nullptr);
  // Shape and position both match the previous call, but the registers now hold the parking place,
  // so the shortcut that omits the position writes must not apply here.
  ASSERT_EQ(Set(shape, 0, 0, 100, 100), ULONG(SPS_ACCEPT_NOEXCLUDE));
  EXPECT_EQ(Shown(), shape.Expected(100, 100, 0, 0));
}

TEST_F(PointerTest, OverlayUnitShapeChangeInPlaceLeavesTheParkingPlace) {
  // Hiding for the rewrite parks the pointer; the new shape must come back
  // at the position asked for, though that position did not change.
  pdev->StateFlags |= StateOverlayUnitOn;
  // Different seeds make the second call rewrite the image, which an unchanged shape would not do.
  PointerShape a(32, 32, 31), b(32, 32, 32);
  ASSERT_EQ(Set(a, 2, 2, 100, 100), ULONG(SPS_ACCEPT_NOEXCLUDE));
  ASSERT_EQ(Set(b, 2, 2, 100, 100), ULONG(SPS_ACCEPT_NOEXCLUDE));
  EXPECT_TRUE(Enabled());
  EXPECT_EQ(Shown(), b.Expected(100, 100, 2, 2));
}

TEST_F(PointerTest, RegisterWritesRunUnderRegisterLock) {
  PointerShape narrow(32, 32, 40), wide(64, 50, 41);
  // The calls take the paths for a narrow and a wide shape, a move, a hide, a re-show and a
  // restart; the only concern is whether each register access held the lock.
  Set(narrow, 3, 3, 10, 10);
  Set(wide, 3, 3, 20, 20);
  DrvMovePointer(&screen, 30, 30, nullptr);
  DrvMovePointer(&screen, -1, -1, nullptr);
  DrvMovePointer(&screen, 40, 30, nullptr);
  RestartPointer(pdev);
  EXPECT_EQ(regs.unlockedAccesses, 0) << std::hex << regs.firstUnlockedOffset;
  // The check itself sees a write made without the lock.
  WriteCR(pdev, 0x45, 0);
  EXPECT_EQ(regs.unlockedAccesses, 1);
}

}  // namespace
}  // namespace z9test
