// TV position (SR89/SR8A and the saved registry values) and gamma (SR1B and
// the DAC ramp), directly and through their escapes.
#include "core/display_state.h"
#include "display_fixture.h"
#include "escape_call.h"
#include "palette/settings.h"

namespace z9test {
namespace {

// Exercises TV positioning and gamma through direct driver calls and through escapes, against
// emulated registers and a recorded registry. SetUp prepares hardware information and registers
// but does not start the driver, so each test picks its own depth or TV standard before calling
// Start. Position tests load the base from SR8A and SR89, then set and query positions relative to
// it. Gamma tests depend on AttrGamma, set either directly or by the support query, and follow a
// ramp from hardware information or escape input into the DAC and the registry. Injected failures
// show what is kept and what is undone.
class TvGammaTest : public DisplayFixture {
 protected:
  void SetUp() override {
    DisplayFixture::SetUp();
    miniport.hardwareInfo[HwFlags] = 0x4;  // TV output present
    for (ULONG i = 0; i < 256; ++i) {
      // An entry packs DAC channel 0 in bits 16-23, channel 1 in bits 8-15 and channel 2 in bits
      // 0-7. Each channel and each table follows a different formula, so swapped channels or the
      // wrong table show: entry 5 is (5, 250, 2) here and (1, 5, 250) in the other table.
      miniport.hardwareInfo[HwGamma16 + i] = i << 16 | (255 - i) << 8 | (i / 2);
      miniport.hardwareInfo[HwGamma32 + i] = (i / 3) << 16 | i << 8 | (255 - i);
    }
    regs.sr[0x89] = 0xD0;  // base 0x10 below two unrelated bits
    regs.sr[0x8A] = 0x50;
  }
  // Byte-sized writes to the sequencer port select an index without carrying data. Word writes,
  // which hold index and value together, are left out.
  std::vector<int> SequencerIndexBytes() const {
    std::vector<int> out;
    for (const auto& w : regs.writes)
      if (w.offset == 0x83C4 && w.size == 1) out.push_back(int(w.value));
    return out;
  }
};

TEST_F(TvGammaTest, LoadReadsTheBaseRegistersAndRestartsAtTenThree) {
  ASSERT_NE(Start(640, 480, 16), nullptr);
  // Only X is stored, so that one reading covers both a value that is found and a missing one,
  // which comes back as 0xFFFFFFFF.
  miniport.registryValues[u"NtscTvPositionX"] = 14;
  TvPositionReading r = ReadTvPosition(pdev);
  EXPECT_EQ(r.baseX, 0x50);
  EXPECT_EQ(r.baseY, 0x10);
  EXPECT_EQ(r.savedX, 14u);
  EXPECT_EQ(r.savedY, 0xFFFFFFFFu);
  EXPECT_EQ(regs.SrWrites(0x08), std::vector<int>{0x06});
  ASSERT_FALSE(SequencerIndexBytes().empty());
  // The last index selected is 0x08, so reading the position does not leave the sequencer pointing
  // at SR89 or SR8A.
  EXPECT_EQ(SequencerIndexBytes().back(), 0x08);

  // Values other than 10 and 3 make the restart visible. Loading does not take up the saved X of
  // 14 either: the base registers count as position (10, 3).
  pdev->TvPositionX = 30;
  pdev->TvPositionY = 1;
  LoadTvPosition(pdev);
  EXPECT_EQ(pdev->TvBaseX, 0x50);
  EXPECT_EQ(pdev->TvBaseY, 0x10);
  EXPECT_EQ(pdev->TvPositionX, 10);
  EXPECT_EQ(pdev->TvPositionY, 3);
  EXPECT_EQ(regs.unlockedAccesses, 0);
}

TEST_F(TvGammaTest, SetPositionWritesRegistersAndSavesUnderTheStandardsNames) {
  // The registers follow from the base 0x50 / 0x10 at position (10, 3): SR8A is 0x50 + 4 * (x -
  // 10) and SR89 is 0x10 - (y - 3). For (12, 7) that gives 0x58 and 0x0C. The last two rows reach
  // the limits 0xFC, 0x3F and 0x00. Standard 2 chooses its registry names by width, 800 or 640.
  struct Case {
    ULONG standard, palWidth;
    LONG x, y;
    int sr8a, sr89;
    const char16_t* nameX;
    const char16_t* nameY;
  } cases[] = {
      {0, 0, 12, 7, 0x58, 0x0C, u"NtscTvPositionX", u"NtscTvPositionY"},
      {2, 800, 0, 3, 0x28, 0x10, u"Pal8TvPositionX", u"Pal8TvPositionY"},
      {2, 640, 10, 19, 0x50, 0x00, u"Pal6TvPositionX", u"Pal6TvPositionY"},
      {0, 0, 53, -44, 0xFC, 0x3F, u"NtscTvPositionX", u"NtscTvPositionY"},
      {0, 0, -10, 3, 0x00, 0x10, u"NtscTvPositionX", u"NtscTvPositionY"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sr8a);
    miniport.hardwareInfo[HwTvStandard] = c.standard;
    miniport.hardwareInfo[HwTvWidth] = c.palWidth;
    ASSERT_NE(Start(640, 480, 16), nullptr);
    LoadTvPosition(pdev);
    regs.ClearLog();
    miniport.registryWrites.clear();
    // The set command is five dwords, 20 bytes: 24 first, x in the third dword and y in the fifth.
    auto r = CallEscape(&screen, 0x3000, Dwords({24, 0, ULONG(c.x), 0, ULONG(c.y)}), 0);
    EXPECT_EQ(r.result, 1u);
    EXPECT_EQ(regs.SrWrites(0x8A), std::vector<int>{c.sr8a});
    EXPECT_EQ(regs.SrWrites(0x89), std::vector<int>{c.sr89});
    EXPECT_EQ(regs.SrWrites(0x08), std::vector<int>{0x06});
    // Both coordinates are saved in each case, X before Y; the undo test relies on this order to
    // fail one or the other.
    ASSERT_EQ(miniport.registryWrites.size(), 2u);
    EXPECT_EQ(miniport.registryWrites[0].name, c.nameX);
    EXPECT_EQ(miniport.registryWrites[0].data, Dwords({ULONG(c.x)}));
    EXPECT_EQ(miniport.registryWrites[1].name, c.nameY);
    EXPECT_EQ(miniport.registryWrites[1].data, Dwords({ULONG(c.y)}));
    // The range query reports the new position.
    auto ranges = CallEscape(&screen, 0x3000, Dwords({23}), 16);
    EXPECT_EQ(ranges.result, 1u);
    EXPECT_EQ(ranges.out, Dwords({21, ULONG(c.x), 7, ULONG(c.y)}));
    EXPECT_EQ(regs.unlockedAccesses, 0);
    // Each case needs a newly started driver with its own TV standard. The final SetUp also leaves
    // a complete fixture for the framework's own TearDown.
    TearDown();
    SetUp();
  }
}

// Positions whose register values do not fit SR8A's eight bits or the six
// bits of SR89 that hold the base are refused before anything is written.
TEST_F(TvGammaTest, PositionsTheRegistersCannotHoldAreRefused) {
  ASSERT_NE(Start(640, 480, 16), nullptr);
  LoadTvPosition(pdev);  // base 0x50 / 0x10: x from -10 to 53, y from -44 to 19
  // The first four lie one step past a limit: x 54 needs 0x50 + 176 = 256, x -11 gives -4, y 20
  // gives -1 and y -45 gives 64. The large values overflow the arithmetic: for x 0x80000000, 4 *
  // (x - 10) wraps to -40 in 32 bits and would yield 0x28, which looks valid, so the range must be
  // tested before multiplying.
  const LONG refused[][2] = {{54, 3},    {-11, 3},     {10, 20},         {10, -45},
                             {100000, 0}, {0x20000000, 0}, {LONG(0x80000000), 0}, {0, LONG(0x7FFFFFFF)}};
  for (const auto& p : refused) {
    SCOPED_TRACE(testing::Message() << p[0] << ", " << p[1]);
    regs.ClearLog();
    miniport.registryWrites.clear();
    auto r = CallEscape(&screen, 0x3000, Dwords({24, 0, ULONG(p[0]), 0, ULONG(p[1])}), 0);
    EXPECT_EQ(r.result, 0u);
    EXPECT_TRUE(regs.writes.empty());
    EXPECT_TRUE(miniport.registryWrites.empty());
    // The query answers from the driver's kept position, so this shows that a refusal leaves that
    // unchanged too.
    EXPECT_EQ(CallEscape(&screen, 0x3000, Dwords({23}), 16).out, Dwords({21, 10, 7, 3}));
  }
}

// A position that cannot be saved is not kept: the registers go back and the
// range query still reports the old position; the next try works.
TEST_F(TvGammaTest, APositionThatCannotBeSavedIsUndone) {
  ASSERT_NE(Start(640, 480, 16), nullptr);
  LoadTvPosition(pdev);
  for (int failAt : {1, 2}) {
    SCOPED_TRACE(failAt);
    miniport.registryWrites.clear();
    miniport.failures[Z9_IOCTL_WRITE_REGISTRY_VALUE] = 0;
    // Fail the X write, or let it through and fail the Y write.
    if (failAt == 1) miniport.failures[Z9_IOCTL_WRITE_REGISTRY_VALUE] = 1;
    // failAfter lets one registry write through before failing, so the Y write fails when X has
    // already been stored.
    if (failAt == 2) miniport.failAfter[Z9_IOCTL_WRITE_REGISTRY_VALUE] = 1;
    auto r = CallEscape(&screen, 0x3000, Dwords({24, 0, 12, 0, 5}), 0);
    EXPECT_EQ(r.result, 0u);
    EXPECT_EQ(regs.sr[0x8A], 0x50);
    // The undo writes the six-bit base alone, so SR89 reads 0x10 here and not the 0xD0 that SetUp
    // put there.
    EXPECT_EQ(regs.sr[0x89], 0x10);
    EXPECT_EQ(CallEscape(&screen, 0x3000, Dwords({23}), 16).out, Dwords({21, 10, 7, 3}));
  }
  // Removes any failure still pending, so that the same request can now succeed.
  miniport.failures.clear();
  miniport.failAfter.clear();
  EXPECT_EQ(CallEscape(&screen, 0x3000, Dwords({24, 0, 12, 0, 5}), 0).result, 1u);
  EXPECT_EQ(regs.sr[0x8A], 0x58);
  EXPECT_EQ(CallEscape(&screen, 0x3000, Dwords({23}), 16).out, Dwords({21, 12, 7, 5}));
}

TEST_F(TvGammaTest, ShortTvBuffersAreRefused) {
  ASSERT_NE(Start(640, 480, 16), nullptr);
  regs.ClearLog();
  // One dword short of the 20 bytes a set needs: y is missing, and nothing may be written on the
  // strength of x alone.
  auto set = CallEscape(&screen, 0x3000, Dwords({24, 0, 12, 0}), 0);  // 16 bytes
  EXPECT_EQ(set.result, 0u);
  EXPECT_TRUE(regs.writes.empty());
  EXPECT_TRUE(miniport.registryWrites.empty());
  auto ranges = CallEscape(&screen, 0x3000, Dwords({23}), 15);
  // With 15 of the 16 bytes needed, the answer is withheld entirely: the 0xCC fill is intact, with
  // no partial result.
  EXPECT_EQ(ranges.result, 0u);
  EXPECT_TRUE(ranges.guardsIntact);
  EXPECT_EQ(ranges.out, std::vector<uint8_t>(15, 0xCC));
}

TEST_F(TvGammaTest, EnableGammaLoadsTheRampOfTheDepth) {
  struct Case {
    ULONG bpp;
    int sr1b;
    ULONG ramp;  // first hardware-information dword of the ramp, 0 for none
  } cases[] = {{8, 0x09, 0}, {16, 0x19, HwGamma16}, {32, 0x19, HwGamma32}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bpp);
    regs.sr[0x1B] = 0x01;
    ASSERT_NE(Start(640, 480, c.bpp), nullptr);
    regs.ClearLog();
    // Without AttrGamma the call returns false and leaves SR1B alone, so the attribute has to be
    // set before enabling has any effect.
    EXPECT_FALSE(EnableGamma(pdev)) << "gamma not switched on";
    EXPECT_TRUE(regs.SrWrites(0x1B).empty());
    pdev->AttributeFlags |= AttrGamma;
    regs.dacWrites = 0;
    EXPECT_TRUE(EnableGamma(pdev));
    EXPECT_EQ(regs.SrWrites(0x1B), std::vector<int>{c.sr1b});
    if (c.ramp) {
      // 256 entries of three channels each make 768 writes, so the ramp is loaded exactly once.
      EXPECT_EQ(regs.dacWrites, 768);
      for (int i = 0; i < 256; ++i) {
        ULONG e = miniport.hardwareInfo[c.ramp + i];
        ASSERT_EQ(regs.dac[i][0], e >> 16 & 0xFF) << i;
        ASSERT_EQ(regs.dac[i][1], e >> 8 & 0xFF) << i;
        ASSERT_EQ(regs.dac[i][2], e & 0xFF) << i;
      }
    } else {
      EXPECT_EQ(regs.dacWrites, 0);
    }
    EXPECT_TRUE(DisableGamma(pdev));
    // Disabling takes away the bits that enabling added and returns SR1B to its starting value.
    EXPECT_EQ(regs.sr[0x1B], 0x01);
    EXPECT_EQ(regs.unlockedAccesses, 0);
    TearDown();
    SetUp();
  }
}

TEST_F(TvGammaTest, QueryForTheGammaEscapeSwitchesGammaOnOnce) {
  ASSERT_NE(Start(640, 480, 16), nullptr);
  // Start may read the hardware information itself, so the query's own re-read is counted from
  // here.
  int infoReads = miniport.Count(Z9_IOCTL_QUERY_HARDWARE_INFO);
  // Asking whether the gamma escape is supported is also what turns it on: the query requests
  // support from the miniport, reads the hardware information again, sets AttrGamma and loads the
  // ramp.
  auto first = CallEscape(&screen, QUERYESCSUPPORT, Dwords({0x3002}), 4);
  EXPECT_EQ(first.result, 1u);
  EXPECT_EQ(OutDword(first, 0), 1u);
  EXPECT_TRUE(pdev->AttributeFlags & AttrGamma);
  EXPECT_EQ(miniport.Count(Z9_IOCTL_ENABLE_GAMMA_SUPPORT), 1);
  EXPECT_EQ(miniport.Count(Z9_IOCTL_QUERY_HARDWARE_INFO), infoReads + 1);
  EXPECT_EQ(regs.dacWrites, 768);

  auto second = CallEscape(&screen, QUERYESCSUPPORT, Dwords({0x3002}), 8);
  EXPECT_EQ(second.result, 1u);
  EXPECT_EQ(second.out, std::vector<uint8_t>(8, 0xCC)) << "only a 4-byte output is answered";
  // The count stays at 1 because gamma is already on; repeated queries do not go back to the
  // miniport.
  EXPECT_EQ(miniport.Count(Z9_IOCTL_ENABLE_GAMMA_SUPPORT), 1);

  EXPECT_EQ(CallEscape(&screen, QUERYESCSUPPORT, Dwords({0x3000}), 0).result, 1u);
  EXPECT_EQ(CallEscape(&screen, QUERYESCSUPPORT, Dwords({0x6000}), 0).result, 0xFFFFFFFFu);
  // Three bytes are too few for the dword that names an escape, so the query reports no support
  // even though they begin like 0x3002 in little-endian order.
  EXPECT_EQ(CallEscape(&screen, QUERYESCSUPPORT, {0x02, 0x30, 0}, 0).result, 0xFFFFFFFFu);
}

TEST_F(TvGammaTest, RefusedGammaSupportLeavesGammaOff) {
  ASSERT_NE(Start(640, 480, 16), nullptr);
  miniport.failures[Z9_IOCTL_ENABLE_GAMMA_SUPPORT] = 1;
  // A refusal by the miniport is reported as an unsupported escape, 0xFFFFFFFF. That differs from
  // the 0 returned when support is given but the ramps cannot be read.
  EXPECT_EQ(CallEscape(&screen, QUERYESCSUPPORT, Dwords({0x3002}), 4).result, 0xFFFFFFFFu);
  EXPECT_FALSE(pdev->AttributeFlags & AttrGamma);
  EXPECT_EQ(regs.dacWrites, 0);
}

// Without gamma support the gamma escape neither reads nor writes the DAC.
TEST_F(TvGammaTest, TheGammaEscapeFailsWithoutGammaSupport) {
  ASSERT_NE(Start(640, 480, 16), nullptr);
  miniport.failures[Z9_IOCTL_ENABLE_GAMMA_SUPPORT] = 1;
  EXPECT_EQ(CallEscape(&screen, QUERYESCSUPPORT, Dwords({0x3002}), 4).result, 0xFFFFFFFFu);
  auto read = CallEscape(&screen, 0x3002, Dwords({0}), 1024);
  EXPECT_EQ(read.result, 0u);
  EXPECT_EQ(read.out, std::vector<uint8_t>(1024, 0xCC));
  std::vector<uint8_t> write = Dwords({1, 0});
  // A full write is 1032 bytes: two header dwords, the command and the save flag, then 256 ramp
  // dwords. The size is right here, so the refusal comes from the missing support.
  write.resize(1032, 0x20);
  regs.dacWrites = 0;
  EXPECT_EQ(CallEscape(&screen, 0x3002, write, 0).result, 0u);
  EXPECT_EQ(regs.dacWrites, 0);
}

// The hardware information cannot be re-read after gamma support was given:
// the query fails, gamma stays off, and the next query switches it on.
TEST_F(TvGammaTest, AGammaQueryWhoseRampsCannotBeReadFailsAndIsTriedAgain) {
  ASSERT_NE(Start(640, 480, 16), nullptr);
  // Set after Start so that the single failure falls on the query's re-read and not on the
  // driver's start.
  miniport.failures[Z9_IOCTL_QUERY_HARDWARE_INFO] = 1;
  auto first = CallEscape(&screen, QUERYESCSUPPORT, Dwords({0x3002}), 4);
  EXPECT_EQ(first.result, 0u);
  EXPECT_EQ(first.out, std::vector<uint8_t>(4, 0xCC));
  EXPECT_FALSE(pdev->AttributeFlags & AttrGamma);
  EXPECT_EQ(regs.dacWrites, 0);
  EXPECT_EQ(CallEscape(&screen, 0x3002, Dwords({0}), 1024).result, 0u);

  auto second = CallEscape(&screen, QUERYESCSUPPORT, Dwords({0x3002}), 4);
  EXPECT_EQ(second.result, 1u);
  EXPECT_TRUE(pdev->AttributeFlags & AttrGamma);
  // The failed query left AttrGamma clear, so the retry runs the whole sequence again, including
  // the request to the miniport.
  EXPECT_EQ(miniport.Count(Z9_IOCTL_ENABLE_GAMMA_SUPPORT), 2);
  EXPECT_EQ(regs.dacWrites, 768);
  // The 16 bpp table has 5 in this channel of entry 5; the 32 bpp table would give 5 / 3 = 1.
  EXPECT_EQ(regs.dac[5][0], 5) << "the ramp of the hardware information";
}

// A ramp that cannot be saved is refused and not shown.
TEST_F(TvGammaTest, AGammaRampThatCannotBeSavedIsNotShown) {
  ASSERT_NE(Start(640, 480, 32), nullptr);
  pdev->AttributeFlags |= AttrGamma;
  std::vector<uint8_t> write = Dwords({1, 1});
  write.resize(1032, 0x20);
  miniport.failures[Z9_IOCTL_WRITE_REGISTRY_VALUE] = 1;
  regs.dacWrites = 0;
  EXPECT_EQ(CallEscape(&screen, 0x3002, write, 0).result, 0u);
  // Saving comes before loading the DAC, so a failed save leaves the displayed colours untouched.
  // The one failure is then used up, and the identical call below succeeds.
  EXPECT_EQ(regs.dacWrites, 0);
  EXPECT_EQ(CallEscape(&screen, 0x3002, write, 0).result, 1u);
  EXPECT_EQ(regs.dacWrites, 768);
}

TEST_F(TvGammaTest, GammaEscapeReadsAndWritesTheDac) {
  ASSERT_NE(Start(640, 480, 16), nullptr);
  pdev->AttributeFlags |= AttrGamma;
  // Fills the DAC directly with different values per channel, so the read must pack them in the
  // right order: entry 10 comes back as 0x0A07F5.
  for (int i = 0; i < 256; ++i) regs.dac[i][0] = uint8_t(i), regs.dac[i][1] = 7, regs.dac[i][2] = uint8_t(~i);
  auto read = CallEscape(&screen, 0x3002, Dwords({0}), 1024);
  EXPECT_EQ(read.result, 1u);
  for (ULONG i = 0; i < 256; ++i) ASSERT_EQ(OutDword(read, i), i << 16 | 7 << 8 | (~i & 0xFF)) << i;
  // One byte short of 256 dwords refuses the whole read; the buffer is not filled as far as it
  // goes.
  auto shortRead = CallEscape(&screen, 0x3002, Dwords({0}), 1023);
  EXPECT_EQ(shortRead.result, 0u);
  EXPECT_EQ(shortRead.out, std::vector<uint8_t>(1023, 0xCC));

  std::vector<uint8_t> write = Dwords({1, 1});
  for (ULONG i = 0; i < 256; ++i) {
    auto e = Dwords({(255 - i) << 16 | i << 8 | 0x40});
    write.insert(write.end(), e.begin(), e.end());
  }
  regs.dacWrites = 0;
  EXPECT_EQ(CallEscape(&screen, 0x3002, write, 0).result, 1u);
  EXPECT_EQ(regs.dacWrites, 768);
  EXPECT_EQ(regs.dac[10][0], 245);
  EXPECT_EQ(regs.dac[10][1], 10);
  EXPECT_EQ(regs.dac[10][2], 0x40);
  ASSERT_EQ(miniport.registryWrites.size(), 1u);
  // The registry name depends on the depth, and the stored data is the 1024-byte ramp without the
  // 8-byte header.
  EXPECT_EQ(miniport.registryWrites[0].name, u"GammaFor16BppModes");
  EXPECT_EQ(miniport.registryWrites[0].data, std::vector<uint8_t>(write.begin() + 8, write.end()));

  // Without the save flag nothing is stored; a short ramp is refused.
  std::vector<uint8_t> noSave = write;
  // Byte 4 is the low byte of the second dword, so this clears the save flag and leaves the ramp
  // as it was.
  noSave[4] = 0;
  EXPECT_EQ(CallEscape(&screen, 0x3002, noSave, 0).result, 1u);
  EXPECT_EQ(miniport.registryWrites.size(), 1u);
  regs.dacWrites = 0;
  // The buffer still holds all 1032 bytes but its length is given as 1031, so the refusal rests on
  // the stated size.
  EXPECT_EQ(CallEscape(&screen, 0x3002, write, 0, 1031).result, 0u);
  EXPECT_EQ(regs.dacWrites, 0);
  // Commands other than 0 and 1 fail, as does an input too short to hold the command dword.
  EXPECT_EQ(CallEscape(&screen, 0x3002, Dwords({2}), 0).result, 0u);
  EXPECT_EQ(CallEscape(&screen, 0x3002, {0, 0}, 0).result, 0u);
  EXPECT_EQ(regs.unlockedAccesses, 0);
}

TEST_F(TvGammaTest, GammaRampIsNotSavedAtEightBitsPerPixel) {
  ASSERT_NE(Start(640, 480, 8), nullptr);
  pdev->AttributeFlags |= AttrGamma;
  std::vector<uint8_t> write = Dwords({1, 1});
  write.resize(1032, 0x20);
  // The save flag is set and the call succeeds, yet nothing is stored at this depth, so a result
  // of 1 does not by itself mean the ramp was saved.
  EXPECT_EQ(CallEscape(&screen, 0x3002, write, 0).result, 1u);
  EXPECT_TRUE(miniport.registryWrites.empty());
}

}  // namespace
}  // namespace z9test
