// OverlayRequest: limits, bandwidth verdicts, FIFO values and window sizes.
#include <gtest/gtest.h>

#include "rig.h"

namespace z9::miniport::testing {
namespace {

// Zero-filled, so a field that is not put reads as 0, and a fresh request is command 0. Put16
// stores the low byte first and does not check the offset; 42 is the last one that fits.
struct Request {
  uint8_t bytes[44] = {};
  void Put16(uint32_t offset, uint32_t v) {
    bytes[offset] = v & 0xFF;
    bytes[offset + 1] = (v >> 8) & 0xFF;
  }
};

// The three commands the driver sends at DirectDraw enable, from one buffer.
Answer EnableSequence(Rig& rig, const VIDEO_MODE_INFORMATION& mode, uint32_t overlayBits,
                      uint32_t srcW, uint32_t srcH, uint32_t dstW, uint32_t dstH) {
  // The buffer is not cleared between commands, so values put for one command are still present in
  // the next unless overwritten. Offset 0x02, for example, holds the screen depth for command 1
  // and the overlay depth for command 2.
  Request r;
  r.Put16(0x00, 0);
  r.Put16(0x0C, 0x8A25);
  r.Put16(0x0E, 125);
  r.Put16(0x10, 1);
  r.Put16(0x12, 1);
  EXPECT_EQ(rig.Send(Z9_IOCTL_OVERLAY_REQUEST, r.bytes, 44, 112).status, 0u);
  r.Put16(0x00, 1);
  r.Put16(0x02, mode.BitsPerPlane);
  r.Put16(0x04, 100);
  // Valid only after a mode set, so callers set the mode first. The same word is expected back at
  // 0x40 of the final answer.
  r.Put16(0x06, rig.miniport.BlankLengthWord());
  r.Put16(0x16, mode.VisScreenWidth);
  r.Put16(0x1E, mode.VisScreenHeight);
  r.Put16(0x24, mode.Frequency);
  EXPECT_EQ(rig.Send(Z9_IOCTL_OVERLAY_REQUEST, r.bytes, 44, 112).status, 0u);
  r.Put16(0x00, 2);
  r.Put16(0x02, overlayBits);
  r.Put16(0x08, 2);
  r.Put16(0x14, srcW);
  r.Put16(0x18, srcW);
  r.Put16(0x1A, dstW);
  r.Put16(0x1C, srcH);
  r.Put16(0x20, srcH);
  r.Put16(0x22, dstH);
  return rig.Send(Z9_IOCTL_OVERLAY_REQUEST, r.bytes, 44, 112);
}

struct VerdictCase {
  Chip chip;
  uint32_t w, h, bpp, hz;
  uint32_t srcW, srcH, dstW, dstH;
  bool accepted;
};

class OverlayVerdict : public ::testing::TestWithParam<VerdictCase> {};

TEST_P(OverlayVerdict, FollowsTheBandwidthModel) {
  const VerdictCase& c = GetParam();
  MiniportConfig config = ConfigFor(c.chip);
  config.memoryBytes = 16u << 20;
  Rig rig(config);
  int index = rig.FindMode(c.w, c.h, c.bpp, c.hz);
  ASSERT_GE(index, 0);
  ASSERT_EQ(rig.SetMode(index), 0u);
  Answer a = EnableSequence(rig, rig.miniport.Modes()[index], 16, c.srcW, c.srcH, c.dstW, c.dstH);
  ASSERT_EQ(a.status, 0u);
  ASSERT_EQ(a.returned, 112u);
  uint16_t verdict = a.Word16(0x36);
  // Dword takes an index of 32-bit words while Word16 takes a byte offset, hence the division by
  // 4.
  uint32_t needed = a.Dword(0x38 / 4), available = a.Dword(0x3C / 4);
  EXPECT_EQ(verdict == 1000, c.accepted) << "needed " << needed << " available " << available;
  EXPECT_EQ(needed <= available, c.accepted);
  if (!c.accepted) {
    // A refusal reports the share of the need that can be met, in thousandths: 600 available
    // against 800 needed gives 750. It stays below 1000, so it cannot be mistaken for acceptance.
    EXPECT_EQ(verdict, available * 1000 / needed);
  }
  // The pixel clock in the model is the one programmed for the mode.
  const DisplayTiming& t = rig.board.timings.back();
  uint32_t pixelMHz = (t.pixelClockKHz + 500) / 1000;
  EXPECT_NEAR(double(a.Word16(0x32)), double(pixelMHz), pixelMHz * 0.01 + 1);
  uint32_t bytesPerPixel = c.bpp / 8;
  // Two bytes per pixel for the 16-bit overlay, scaled up only when the source is larger than the
  // destination. At a 65 MHz clock, 1280x960 shown at 320x240 costs 130 * 4 * 4 = 2080, plus 260
  // for the 32 bpp screen; enlarging leaves the overlay at 130. Each step multiplies before it
  // divides, to lose less to truncation.
  uint64_t overlay = uint64_t{a.Word16(0x32)} * 2;
  if (c.srcW > c.dstW) overlay = overlay * c.srcW / c.dstW;
  if (c.srcH > c.dstH) overlay = overlay * c.srcH / c.dstH;
  EXPECT_EQ(needed, a.Word16(0x32) * bytesPerPixel + overlay);
  EXPECT_NE(a.Dword(0x4C / 4), 0u);  // FIFO setting
  EXPECT_EQ(a.Word16(0x40), rig.miniport.BlankLengthWord());
}

// The last two cases share chip and mode and differ only in overlay sizes, so the index is added
// to keep the test names unique.
INSTANTIATE_TEST_SUITE_P(
    Modes, OverlayVerdict,
    ::testing::Values(VerdictCase{Chip::B, 640, 480, 16, 60, 720, 240, 720, 240, true},
                      VerdictCase{Chip::A, 1024, 768, 16, 75, 720, 240, 720, 240, true},
                      VerdictCase{Chip::B, 1280, 1024, 32, 85, 720, 240, 720, 240, false},
                      VerdictCase{Chip::B, 1600, 1200, 32, 75, 720, 240, 720, 240, false},
                      // Shrinking 4:1 each way fetches 16 times the overlay.
                      VerdictCase{Chip::C, 1024, 768, 32, 60, 1280, 960, 320, 240, false},
                      VerdictCase{Chip::C, 1024, 768, 32, 60, 320, 240, 1280, 960, true}),
                         [](const auto& info) { return std::string(1, "ABC"[int(info.param.chip)]) + "_" + std::to_string(info.param.w) + "x" + std::to_string(info.param.h) + "x" + std::to_string(info.param.bpp) + "_" + std::to_string(info.param.hz) + "_" + std::to_string(info.index); });

TEST(OverlayAnswer, CarriesChipLimitsAndTheDisplayWindow) {
  struct Case {
    Chip chip;
    uint32_t limits, flags;
  } cases[] = {{Chip::A, 0x3400, 0}, {Chip::B, 0x1400, 0x100}, {Chip::C, 0x5000, 0x100}};
  for (const Case& c : cases) {
    Rig rig(ConfigFor(c.chip));
    // The window sizes checked below follow the current mode, so one must be set before the
    // request.
    ASSERT_EQ(rig.SetMode(rig.FindMode(800, 600, 16, 60)), 0u);
    Request r;  // command 0
    Answer a = rig.Send(Z9_IOCTL_OVERLAY_REQUEST, r.bytes, 44, 112);
    ASSERT_EQ(a.status, 0u);
    EXPECT_EQ(a.Dword(0), c.limits);
    EXPECT_EQ(a.Dword(2), c.flags);
    EXPECT_EQ(a.Dword(3) & 1, 1u);
    // With no active panel both size pairs equal the mode.
    EXPECT_EQ(a.Word16(0x44), 800);
    EXPECT_EQ(a.Word16(0x46), 600);
    EXPECT_EQ(a.Word16(0x48), 800);
    EXPECT_EQ(a.Word16(0x4A), 600);
  }
  MiniportConfig config = ConfigFor(Chip::C);
  config.panel.active = true;
  Rig panel(config);
  ASSERT_EQ(panel.SetMode(panel.FindMode(800, 600, 32, 60)), 0u);
  Request r;
  r.Put16(0, 1);
  Answer a = panel.Send(Z9_IOCTL_OVERLAY_REQUEST, r.bytes, 44, 112);
  // With the panel active the two pairs part: 0x44 and 0x46 give 1024x768, while 0x48 and 0x4A
  // still give the 800x600 mode.
  EXPECT_EQ(a.Word16(0x44), 1024);
  EXPECT_EQ(a.Word16(0x46), 768);
  EXPECT_EQ(a.Word16(0x48), 800);
  EXPECT_EQ(a.Word16(0x4A), 600);
  // Commands 0 to 2 are the ones used above; 3 is the first number past them and must be refused.
  r.Put16(0, 3);
  EXPECT_EQ(panel.Send(Z9_IOCTL_OVERLAY_REQUEST, r.bytes, 44, 112).status,
            ULONG(ERROR_INVALID_PARAMETER));
}

}  // namespace
}  // namespace z9::miniport::testing
