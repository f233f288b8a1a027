// The escapes' buffer rules: what each needs of cjIn and cjOut, what it
// sends to the miniport and what reaches the caller's output.
#include "core/display_state.h"
#include "ddraw/overlay_registers.h"
#include "ddraw/overlay_shadow.h"
#include "display_fixture.h"
#include "escape_call.h"
#include "palette/escape.h"

namespace z9test {
namespace {

// The terminating zero is left out, so Bytes("ABCD") is exactly four bytes.
std::vector<uint8_t> Bytes(const char* s) { return std::vector<uint8_t>(s, s + std::strlen(s)); }
// Low byte first, the layout of a USHORT array in a little-endian caller's memory: {6, 1} becomes
// 06 00 01 00.
std::vector<uint8_t> Words(std::initializer_list<USHORT> words) {
  std::vector<uint8_t> bytes;
  for (USHORT w : words) bytes.push_back(uint8_t(w)), bytes.push_back(uint8_t(w >> 8));
  return bytes;
}
// Control codes follow the Windows layout: device type in the upper word, function number shifted
// left by two, access and method bits zero. Dc(0x934) is 0x230000 + 0x24D0 = 0x2324D0.
constexpr ULONG Dc(ULONG function) { return 0x230000 + 4 * function; }

class EscapeTest : public DisplayFixture {
 protected:
  // The hardware information is scripted before Start, so the device comes up with it and the "60"
  // rows can read it back: 0x0D is reported as 5, without bit 3, and dword 3 comes back as 0x1234.
  // A fatal failure here keeps the test body from running without a device.
  void SetUp() override {
    DisplayFixture::SetUp();
    miniport.hardwareInfo[HwReservedArea] = 0x0D;
    miniport.hardwareInfo[3] = 0x1234;
    ASSERT_NE(Start(800, 600, 16), nullptr);
  }
};

// One row of BufferRules. cjIn is kept apart from `in` so that a row can state a length with no
// data behind it: the "null input" row passes a null pointer and claims 100 bytes.
struct Case {
  const char* name;
  ULONG iEsc;
  std::vector<uint8_t> in;
  long cjIn;  // -1: the input's size
  ULONG cjOut;
  ULONG function;  // display-control function answered with `answer`
  std::vector<uint8_t> answer;
  ULONG expected;
  ULONG sentCode;  // 0: nothing may reach the miniport
  std::vector<uint8_t> sentIn;  // checked when not empty
  std::vector<uint8_t> out;     // checked when the result is not 0
};

// All rows run in order against one device and one miniport. The order matters for the power rows:
// "get power" expects 12, 1, 4, which the earlier "set power" row stored, and the refused 16-byte
// set between them must not disturb it.
TEST_F(EscapeTest, BufferRules) {
  const ULONG none = 0;
  const std::vector<uint8_t> nothing;
  // For 0x3000 the first dword picks the sub-function and the following ones are its data. The
  // size needed and the size sent can differ: sub-function 86 refuses four data dwords, accepts
  // five, and passes on just the first two. Answers have a minimum as well: sub-function 1 accepts
  // four bytes of eight and leaves the rest at 0xCC, but refuses two; sub-function 85 refuses
  // sixteen bytes of twenty.
  const Case cases[] = {
      {"0 six bytes", 0x3000, Dwords({0}), -1, 6, 0x934, Bytes("ABCDEF"), 1, Dc(0x934), Dwords({0}), Bytes("ABCDEF")},
      {"0 four-byte output", 0x3000, Dwords({0}), -1, 4, 0x934, Bytes("ABCDEF"), 1, Dc(0x934), nothing, Bytes("ABCD")},
      {"0 short answer", 0x3000, Dwords({0}), -1, 6, 0x934, Bytes("ABCD"), 0, Dc(0x934), nothing, nothing},
      {"0 short output", 0x3000, Dwords({0}), -1, 3, 0x934, Bytes("ABCDEF"), 0, none, nothing, nothing},
      {"1 eight", 0x3000, Dwords({1}), -1, 8, 0x900, Bytes("12345678"), 1, Dc(0x900), nothing, Bytes("12345678")},
      {"1 four back", 0x3000, Dwords({1}), -1, 8, 0x900, Bytes("1234"), 1, Dc(0x900), nothing, {'1', '2', '3', '4', 0xCC, 0xCC, 0xCC, 0xCC}},
      {"1 two back", 0x3000, Dwords({1}), -1, 8, 0x900, Bytes("12"), 0, Dc(0x900), nothing, nothing},
      {"3 four", 0x3000, Dwords({3}), -1, 4, 0x935, Bytes("WXYZ"), 1, Dc(0x935), nothing, Bytes("WXYZ")},
      {"3 eight-byte output", 0x3000, Dwords({3}), -1, 8, 0x935, Bytes("WXYZ"), 0, Dc(0x935), nothing, nothing},
      {"5 short output", 0x3000, Dwords({5}), -1, 2, 0x935, Bytes("WXYZ"), 0, none, nothing, nothing},
      {"7 no output", 0x3000, Dwords({7}), -1, 0, 0x903, Bytes("WXYZ"), 0, none, nothing, nothing},
      {"7 four", 0x3000, Dwords({7}), -1, 4, 0x903, Bytes("WXYZ"), 1, Dc(0x903), nothing, Bytes("WXYZ")},
      {"18 two inputs", 0x3000, Dwords({18, 5, 6, 7}), -1, 0, 0x908, nothing, 1, Dc(0x908), Dwords({5, 6}), nothing},
      {"18 short input", 0x3000, Dwords({18, 5}), -1, 0, 0x908, nothing, 0, none, nothing, nothing},
      {"22 one input", 0x3000, Dwords({22, 9}), -1, 0, 0x90C, Bytes("ansr"), 1, Dc(0x90C), Dwords({9}), nothing},
      {"22 short input", 0x3000, Dwords({22}), -1, 0, 0x90C, nothing, 0, none, nothing, nothing},
      {"29 eighteen", 0x3000, Dwords({29}), -1, 18, 0x904, Bytes("abcdefghijklmnopqr"), 1, Dc(0x904), nothing, Bytes("abcdefghijklmnopqr")},
      {"29 output larger than answer", 0x3000, Dwords({29}), -1, 20, 0x904, Bytes("abcdefghijklmnopqr"), 0, Dc(0x904), nothing, nothing},
      {"36 memory size", 0x3000, Dwords({36}), -1, 4, 0, nothing, 1, none, nothing, Dwords({4 << 20})},
      {"43 one", 0x3000, Dwords({43, 1}), -1, 0, 0, nothing, 1, none, nothing, nothing},
      {"43 two", 0x3000, Dwords({43, 2}), -1, 0, 0, nothing, 0, none, nothing, nothing},
      {"60 reserved area", 0x3000, Dwords({60}), -1, 8, 0, nothing, 1, none, nothing, Dwords({5, 0x1234})},
      {"60 four bytes", 0x3000, Dwords({60}), -1, 4, 0, nothing, 1, none, nothing, Dwords({5})},
      {"71 no input", 0x3000, Dwords({71, 3}), -1, 4, 0x916, Bytes("q716"), 1, Dc(0x916), nothing, Bytes("q716")},
      {"83 two inputs", 0x3000, Dwords({83, 1, 2}), -1, 0, 0x928, nothing, 1, Dc(0x928), Dwords({1, 2}), nothing},
      {"85 twenty", 0x3000, Dwords({85}), -1, 20, 0x92A, Bytes("0123456789abcdefghij"), 1, Dc(0x92A), nothing, Bytes("0123456789abcdefghij")},
      {"85 sixteen back", 0x3000, Dwords({85}), -1, 20, 0x92A, Bytes("0123456789abcdef"), 0, Dc(0x92A), nothing, nothing},
      {"86 short input", 0x3000, Dwords({86, 1, 2, 3, 4}), -1, 0, 0x92B, nothing, 0, none, nothing, nothing},
      {"86 two of five inputs", 0x3000, Dwords({86, 1, 2, 3, 4, 5}), -1, 0, 0x92B, nothing, 1, Dc(0x92B), Dwords({1, 2}), nothing},
      {"92 with answer", 0x3000, Dwords({92, 1, 2}), -1, 4, 0x931, Bytes("tv92"), 1, Dc(0x931), Dwords({1, 2}), Bytes("tv92")},
      {"95 chip", 0x3000, Dwords({95}), -1, 4, 0, nothing, 1, none, nothing, Dwords({ChipVariantA})},
      {"102 eight", 0x3000, Dwords({102}), -1, 8, 0, nothing, 0xFFFFFFFF, none, nothing, std::vector<uint8_t>(8, 0xCC)},
      {"102 four", 0x3000, Dwords({102}), -1, 4, 0, nothing, 0, none, nothing, nothing},
      {"unlisted", 0x3000, Dwords({200}), -1, 4, 0, nothing, 0xFFFFFFFF, none, nothing, Dwords({0xCCCCCCCC})},
      {"no sub-function", 0x3000, {1, 0, 0}, -1, 4, 0, nothing, 0, none, nothing, nothing},
      {"null input", 0x3000, nothing, 100, 4, 0, nothing, 0, none, nothing, nothing},
      {"set power", 0x6000, Dwords({12, 1, 4}), -1, 0, 0, nothing, 1, IOCTL_VIDEO_SET_POWER_MANAGEMENT, Dwords({12, 1, 4}), nothing},
      {"set power 16", 0x6000, Dwords({12, 1, 4, 0}), -1, 0, 0, nothing, 0, none, nothing, nothing},
      {"get power: what was set", 0x6001, nothing, -1, 12, 0, nothing, 1, IOCTL_VIDEO_GET_POWER_MANAGEMENT, nothing, Dwords({12, 1, 4})},
      {"get power 16", 0x6001, nothing, -1, 16, 0, nothing, 0, none, nothing, nothing},
      {"extension acknowledge", 0x8000, Words({0}), -1, 0, 0, nothing, kExtensionAcknowledge, none, nothing, nothing},
      {"extension asks 3", 0x8000, Words({1, 3}), -1, 0, 0, nothing, 0, none, nothing, nothing},
      {"extension asks 7", 0x8000, Words({1, 7}), -1, 0, 0, nothing, 1, none, nothing, nothing},
      {"extension asks 0", 0x8000, Words({1, 0}), -1, 0, 0, nothing, 1, none, nothing, nothing},
      {"extension no word 1", 0x8000, Words({1}), -1, 0, 0, nothing, 0, none, nothing, nothing},
      {"extension no selector", 0x8000, {0}, -1, 0, 0, nothing, 0, none, nothing, nothing},
      {"extension forwarded", 0x8000, Words({6, 1}), -1, 4, 0, nothing, 1, Z9_IOCTL_EXTENSION_REQUEST, Words({6, 1}), Bytes("EXTN")},
      {"extension 3", 0x8000, Words({3}), -1, 4, 0, nothing, 0, none, nothing, nothing},
      {"extension 10", 0x8000, Words({10}), -1, 4, 0, nothing, 0, none, nothing, nothing},
      {"unknown escape", 0x1234, Dwords({0}), -1, 4, 0, nothing, 0xFFFFFFFF, none, nothing, Dwords({0xCCCCCCCC})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // What the last row scripted and sent has to go first, or a stale answer could serve this row
    // and the request count below would include earlier ones. The power state held by the miniport
    // is left alone.
    miniport.displayAnswers.clear();
    if (c.function) miniport.displayAnswers[c.function] = c.answer;
    miniport.sent.clear();
    miniport.registryWrites.clear();
    EscapeResult r = CallEscape(&screen, c.iEsc, c.in, c.cjOut, c.cjIn);
    EXPECT_EQ(r.result, c.expected);
    EXPECT_TRUE(r.guardsIntact);
    // A refusal for a bad size has to come before the request is sent. Failure can also come after
    // it: "0 short answer" expects result 0 and still one request, because the answer's length is
    // known only once the miniport has replied.
    if (c.sentCode == 0) {
      EXPECT_TRUE(miniport.sent.empty());
    } else {
      ASSERT_EQ(miniport.sent.size(), 1u);
      EXPECT_EQ(miniport.sent[0].code, c.sentCode);
      if (!c.sentIn.empty()) {
        EXPECT_EQ(miniport.sent[0].in, c.sentIn);
      }
    }
    // A short answer must not leak through: in "0 short answer" the miniport returns four bytes
    // for a six-byte buffer, and all six must still be 0xCC. A result of 0xFFFFFFFF takes the
    // other branch, so those rows list the untouched 0xCC bytes as their expected output.
    if (r.result == 0) {
      EXPECT_EQ(r.out, std::vector<uint8_t>(c.cjOut, 0xCC)) << "a failure writes no output";
    } else if (!c.out.empty()) {
      EXPECT_EQ(r.out, c.out);
    }
  }
  EXPECT_EQ(regs.unlockedAccesses, 0);
}

TEST_F(EscapeTest, UseDdcInfoIsSavedOnlyForZeroOrOne) {
  EXPECT_EQ(CallEscape(&screen, 0x3000, Dwords({43, 2}), 0).result, 0u);
  EXPECT_TRUE(miniport.registryWrites.empty());
  EXPECT_EQ(CallEscape(&screen, 0x3000, Dwords({43, 1}), 0).result, 1u);
  ASSERT_EQ(miniport.registryWrites.size(), 1u);
  EXPECT_EQ(miniport.registryWrites[0].name, u"UseDDCInfo");
  EXPECT_EQ(miniport.registryWrites[0].data, Dwords({1}));
}

TEST_F(EscapeTest, SwitchingDisplaysRefreshesTheDependentState) {
  miniport.displayAnswers[0x901] = Dwords({0x77});
  // The switch turns on the TV output and a 1024 x 768 panel.
  miniport.hardwareInfo[HwFlags] = 0x6;
  miniport.hardwareInfo[HwPanelWidth] = 1024;
  miniport.hardwareInfo[HwPanelHeight] = 768;
  miniport.hardwareInfo[HwPanelHorzCode] = 4;
  miniport.hardwareInfo[HwPanelVertCode] = 4;
  // The driver copies this register into TvBaseX when it finds the TV output newly present.
  regs.sr[0x8A] = 0x44;
  // With gamma on, a switch has to reload the whole table: 256 entries of three colours are the
  // 768 DAC writes expected below.
  pdev->AttributeFlags |= AttrGamma;
  int infoReads = miniport.Count(Z9_IOCTL_QUERY_HARDWARE_INFO);
  auto r = CallEscape(&screen, 0x3000, Dwords({2, 0}), 4);
  EXPECT_EQ(r.result, 1u);
  EXPECT_EQ(OutDword(r, 0), 0x77u);
  auto sent = miniport.SentWith(Dc(0x901));
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].in, Dwords({1})) << "0 goes out as 1; cjIn - 4 bytes";
  EXPECT_EQ(miniport.Count(Z9_IOCTL_QUERY_HARDWARE_INFO), infoReads + 1);
  // Panel code 4 gives 5:4 here, stored as numerator and denominator in the two halves. 800 pixels
  // become 1000, (1024 - 1000) / 2 is 12, and the horizontal offset is cut to a multiple of 8,
  // which leaves 8.
  EXPECT_EQ(pdev->PanelScale.Horizontal, 0x50004u);
  EXPECT_EQ(pdev->PanelScale.OffsetX, 8);
  EXPECT_EQ(pdev->TvBaseX, 0x44) << "TV output appeared: its base is read";
  EXPECT_EQ(regs.dacWrites, 768) << "gamma reloaded";

  // Three data dwords go in and two are sent on, so the length is capped at 8 bytes. With no data
  // dword at all the call is refused.
  auto withTwo = CallEscape(&screen, 0x3000, Dwords({2, 3, 4, 5}), 0);
  EXPECT_EQ(withTwo.result, 1u);
  sent = miniport.SentWith(Dc(0x901));
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[1].in, Dwords({3, 4}));
  EXPECT_EQ(CallEscape(&screen, 0x3000, Dwords({2}), 0).result, 0u);
  miniport.failures[Dc(0x901)] = 1;
  EXPECT_EQ(CallEscape(&screen, 0x3000, Dwords({2, 1}), 4).result, 0u);
  EXPECT_EQ(regs.unlockedAccesses, 0);
}

// Switching outputs and switching the TV on depend on the re-read hardware
// information: when it cannot be read the escape fails, the driver keeps its
// state, and the next call does it all.
TEST_F(EscapeTest, OutputSwitchesWhoseHardwareInformationCannotBeReadFail) {
  // The rows must stay in this order. The clean-up at the end of a pass sends 0x901 again and the
  // request log is not cleared, so with sub-function 35 first the count for 0x901 would be 3, not
  // 2.
  struct Case {
    ULONG sub;
    ULONG request;
  } cases[] = {{2, 0x901}, {35, 0x912}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sub);
    miniport.hardwareInfo[HwFlags] = 0x4;  // the switch turns the TV output on
    regs.sr[0x8A] = 0x44;
    const ULONG flagsBefore = pdev->HardwareInfo[HwFlags];
    const LONG baseBefore = pdev->TvBaseX;
    miniport.failures[Z9_IOCTL_QUERY_HARDWARE_INFO] = 1;
    auto r = CallEscape(&screen, 0x3000, Dwords({c.sub, 1}), 4);
    EXPECT_EQ(r.result, 0u);
    EXPECT_EQ(r.out, std::vector<uint8_t>(4, 0xCC));
    EXPECT_EQ(pdev->HardwareInfo[HwFlags], flagsBefore);
    EXPECT_EQ(pdev->TvBaseX, baseBefore);

    EXPECT_EQ(CallEscape(&screen, 0x3000, Dwords({c.sub, 1}), 4).result, 1u);
    EXPECT_EQ(pdev->HardwareInfo[HwFlags], 0x4u);
    EXPECT_EQ(pdev->TvBaseX, 0x44);
    // The failed attempt had already sent its switch request, and the repeat sends it again, which
    // makes two.
    EXPECT_EQ(miniport.SentWith(Dc(c.request)).size(), 2u);
    // The second pass needs the TV output absent again. Another switch makes the driver read the
    // cleared flags, and TvBaseX is zeroed by hand so that the 0x44 checked next time can only
    // come from a new read.
    miniport.hardwareInfo[HwFlags] = 0;
    regs.sr[0x8A] = 0;
    ASSERT_EQ(CallEscape(&screen, 0x3000, Dwords({2, 1}), 4).result, 1u);
    pdev->TvBaseX = 0;
  }
}

// Just one failure is scripted, so the same call succeeds when repeated: the failed save leaves
// nothing behind that blocks it.
TEST_F(EscapeTest, UseDdcInfoThatCannotBeSavedFails) {
  miniport.failures[Z9_IOCTL_WRITE_REGISTRY_VALUE] = 1;
  EXPECT_EQ(CallEscape(&screen, 0x3000, Dwords({43, 1}), 0).result, 0u);
  EXPECT_EQ(CallEscape(&screen, 0x3000, Dwords({43, 1}), 0).result, 1u);
}

// The panel is described to the miniport only, so the window can land correctly only if the escape
// reads the information again and recomputes the ratios before it places the overlay.
TEST_F(EscapeTest, PanelRequestRePlacesTheOverlayWindowWhileTheUnitIsOn) {
  miniport.hardwareInfo[HwFlags] = 0x2;
  miniport.hardwareInfo[HwPanelWidth] = 1280;
  miniport.hardwareInfo[HwPanelHeight] = 1024;
  miniport.hardwareInfo[HwPanelHorzCode] = 4;
  miniport.hardwareInfo[HwPanelVertCode] = 6;
  pdev->StateFlags |= StateOverlayUnitOn;
  ULONG* shadow = pdev->OverlayShadow;
  shadow[ShadowRequestLeft] = 100;
  shadow[ShadowRequestTop] = 40;
  shadow[ShadowDestWidth] = 320;
  shadow[ShadowDestHeight] = 240;
  shadow[ShadowSourceWidth] = 320;
  shadow[ShadowSourceHeight] = 240;
  shadow[ShadowAddress] = 0x100000;
  regs.ClearLog();
  EXPECT_EQ(CallEscape(&screen, 0x3000, Dwords({4, 1}), 0).result, 1u);
  // 800 x 600 on 1280 x 1024 at 5:4: offsets ((1280 - 1000) / 2) AND ~7 and
  // (1024 - 750) / 2.
  EXPECT_EQ(regs.Last32(RegOverlayWindowStart), int64_t((125 + 136 + 1) << 16 | (50 + 137 + 1)));
  // Width is stored less one and height as it is: 320 x 5/4 = 400 gives 399, while 240 x 5/4 = 300
  // stays 300.
  EXPECT_EQ(regs.Last32(RegOverlayWindowSize), int64_t((400 - 1) << 16 | 300));
  // The step is source size over shown size in units of 1/32768, cut to an integer: 320 / 400
  // gives 26214.
  EXPECT_EQ(regs.Last32(RegOverlayHScale), int64_t(ULONG(320.0 / 400 * 32768)));
  EXPECT_EQ(regs.Last32(RegOverlayAddress0), 0x100000);

  pdev->StateFlags &= ~StateOverlayUnitOn;
  regs.ClearLog();
  EXPECT_EQ(CallEscape(&screen, 0x3000, Dwords({6, 1}), 0).result, 1u);
  // The log was emptied above, and -1 is what Last32 gives for a register not written since.
  EXPECT_EQ(regs.Last32(RegOverlayWindowStart), -1) << "unit off: nothing programmed";
}

}  // namespace
}  // namespace z9test
