// Escapes against the real miniport: the TV position never drifts and what
// sub-function 23 reports is what the registers show; panel-mode changes
// bring the display window and PanelScale up to date even when the hardware
// information cannot be read; a request that fails never writes the
// caller's output.
#include <cstring>

#include "driver_display/escape_call.h"
#include "engine/io_device.h"
#include "linked_world.h"

namespace z9test {
namespace {

struct TvPosition {
  ULONG x, y;
  bool operator==(const TvPosition&) const = default;
};

class TvWorld : public ::testing::Test {
 protected:
  LinkedWorld w{[] {
    z9::miniport::MiniportConfig c = Chip(z9::miniport::Chip::B);
    c.tv.present = true;
    return c;
  }()};
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(w.Enable(640, 480, 16, 60, &error)) << error;
  }
  ULONG Escape(std::initializer_list<ULONG> in, ULONG cjOut) {
    return CallEscape(w.Screen(), 0x3000, Dwords(in), cjOut).result;
  }
  TvPosition Reported() {
    EscapeResult r = CallEscape(w.Screen(), 0x3000, Dwords({23}), 16);
    EXPECT_EQ(r.result, 1u);
    ULONG d[4];
    std::memcpy(d, r.out.data(), 16);
    return {d[1], d[3]};
  }
  // The position the registers put the picture at, from the base the
  // miniport programs for NTSC at 640 (0x50, 0x10).
  TvPosition Shown() {
    const uint8_t x = w.board().Sr(0x8A), y = w.board().Sr(0x89);
    return {ULONG((x - 0x50 + 40) / 4), ULONG(0x10 + 3 - y)};
  }
};

TEST_F(TvWorld, ThePositionNeverDriftsAndTheReportIsWhatTheTvShows) {
  ASSERT_EQ(w.board().Sr(0x8A), 0x50);
  ASSERT_EQ(w.board().Sr(0x89) & 0x3F, 0x10);
  struct Step {
    const char* what;
    std::initializer_list<ULONG> escape;
    ULONG cjOut;
    TvPosition after;
  } steps[] = {
      {"set (12, 5)", {24, 0, 12, 0, 5}, 0, {12, 5}},
      {"query TV standard (17)", {17}, 8, {10, 3}},
      {"set (12, 5) again", {24, 0, 12, 0, 5}, 0, {12, 5}},
      {"query TV size (81)", {81}, 8, {10, 3}},
      {"set (12, 5) once more", {24, 0, 12, 0, 5}, 0, {12, 5}},
      {"switch to the same outputs, TV kept (2)", {2, 5}, 4, {12, 5}},
      {"TV standard NTSC again (18)", {18, 1, 640}, 0, {10, 3}},
      {"set (14, 2)", {24, 0, 14, 0, 2}, 0, {14, 2}},
      {"TV output on (35)", {35, 1}, 4, {10, 3}},
      {"set (11, 4)", {24, 0, 11, 0, 4}, 0, {11, 4}},
      {"TV size 640 x 480 (92)", {92, 640, 480}, 4, {10, 3}},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    ASSERT_EQ(Escape(s.escape, s.cjOut), 1u);
    EXPECT_EQ(Reported(), s.after);
    EXPECT_EQ(Shown(), s.after);
  }
}

// Panel-mode sub-functions with the hardware information unreadable: the
// request is made, the display window and PanelScale are recomputed from the
// record the driver has, and the failure is reported.
TEST(PanelModeEscape, RecomputesTheWindowsWhenTheRereadFails) {
  z9::miniport::MiniportConfig c = Chip(z9::miniport::Chip::C);
  c.panel = {true, 1024, 768, 2, 4, 4};
  LinkedWorld w(c);
  std::string error;
  ASSERT_TRUE(w.Enable(800, 600, 16, 60, &error)) << error;
  PDEV* pdev = w.pdev();
  for (ULONG sub : {4u, 6u}) {
    SCOPED_TRACE(sub);
    pdev->PanelScale = {0x12345, 0x6789, 5, 5};
    pdev->OverlayParameters[12] |= 1;
    w.miniport().FailRequest(Z9_IOCTL_QUERY_HARDWARE_INFO, 1);
    EXPECT_EQ(CallEscape(w.Screen(), 0x3000, Dwords({sub, 2}), 0).result, 0u);
    EXPECT_EQ(pdev->OverlayParameters[12] & 1, 0) << "the display window was not reset";
    EXPECT_EQ(pdev->PanelScale.Horizontal, 0x50004u);
    EXPECT_EQ(pdev->PanelScale.Vertical, 0x50004u);
    EXPECT_EQ(pdev->PanelScale.OffsetX, 8);
    EXPECT_EQ(pdev->PanelScale.OffsetY, 9);
  }
}

// The real miniport behind a wrapper that, for chosen requests, lets the
// miniport write its answer and then reports a failure (as a miniport that
// fails part-way through would).
class FailAfterAnswer : public z9::eng::IoDevice {
 public:
  explicit FailAfterAnswer(z9::miniport::Miniport& real) : real_(real) {
    handle_ = z9::eng::RegisterIoDevice(this);
  }
  ~FailAfterAnswer() override { z9::eng::UnregisterIoDevice(handle_); }
  HANDLE handle() const { return handle_; }
  ULONG failing = 0;
  ULONG IoControl(ULONG code, void* in, ULONG inSize, void* out, ULONG outSize,
                  ULONG* returned) override {
    const ULONG status = real_.IoControl(code, in, inSize, out, outSize, returned);
    return code == failing && status == NO_ERROR ? ERROR_GEN_FAILURE : status;
  }

 private:
  z9::miniport::Miniport& real_;
  HANDLE handle_;
};

TEST(EscapeAnswers, AFailedRequestNeverWritesTheCallersOutput) {
  LinkedWorld w(Chip(z9::miniport::Chip::B));
  FailAfterAnswer wrapper(w.miniport());
  w.UseMiniportHandle(wrapper.handle());
  std::string error;
  ASSERT_TRUE(w.Enable(640, 480, 16, 60, &error)) << error;
  std::vector<uint8_t> echoLarge(4 + 1000, 7);
  echoLarge[0] = 9, echoLarge[1] = 0;
  struct Case {
    const char* what;
    ULONG escape;
    std::vector<uint8_t> in;
    ULONG cjOut;
    ULONG request;
  } cases[] = {
      {"power state (0x6001)", 0x6001, {}, 12, IOCTL_VIDEO_GET_POWER_MANAGEMENT},
      {"extension 8 (outputs)", 0x8000, {8, 0, 0, 0}, 16, Z9_IOCTL_EXTENSION_REQUEST},
      {"extension 9 (echo)", 0x8000, {9, 0, 0, 0, 1, 2, 3, 4, 5, 6}, 6, Z9_IOCTL_EXTENSION_REQUEST},
      {"extension 9, larger than the driver's own buffer", 0x8000, echoLarge, 1000,
       Z9_IOCTL_EXTENSION_REQUEST},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    wrapper.failing = c.request;
    EscapeResult failed = CallEscape(w.Screen(), c.escape, c.in, c.cjOut);
    EXPECT_EQ(failed.result, 0u);
    EXPECT_TRUE(failed.guardsIntact);
    EXPECT_EQ(failed.out, std::vector<uint8_t>(c.cjOut, 0xCC)) << "the output was written";
    wrapper.failing = 0;
    EscapeResult done = CallEscape(w.Screen(), c.escape, c.in, c.cjOut);
    EXPECT_EQ(done.result, 1u);
    EXPECT_TRUE(done.guardsIntact);
    EXPECT_NE(done.out, std::vector<uint8_t>(c.cjOut, 0xCC)) << "no answer came back";
  }
}

}  // namespace
}  // namespace z9test
