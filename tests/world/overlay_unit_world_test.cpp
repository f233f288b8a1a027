// The overlay unit on the board: its switches are timed on the TV encoder's
// line signal after a retrace, and failed bandwidth requests at enable stop
// the exchange where they fail.
#include <cstring>
#include <vector>

#include "board/timing.h"
#include "ddraw/overlay_unit.h"
#include "engine/io_device.h"
#include "linked_world.h"

namespace z9test {
namespace {

using z9::board::TraceEvent;

struct Switch {
  uint64_t modeWrite = 0;  // CR67 (the unit switched)
  uint64_t tvWrite = 0;    // CR3D written back after it
};

// Switches the unit and records when CR67 and then CR3D were written.
template <typename Fn>
Switch Timed(z9::board::Board& board, Fn&& fn) {
  Switch s;
  board.SetRegisterTrace([&](const z9::board::RegisterTraceRecord& r) {
    if (r.event == TraceEvent::CrtcWrite && r.index == 0x67) s.modeWrite = r.tick, s.tvWrite = 0;
    if (r.event == TraceEvent::CrtcWrite && r.index == 0x3D && s.modeWrite) s.tvWrite = r.tick;
  });
  fn();
  board.SetRegisterTrace({});
  return s;
}

// With a TV output the TV control is written back on the given edge of the
// line bit (CR33 bit 7, set on odd lines), at least one line after the
// retrace the switch waited for.
void ExpectOnTvLine(z9::board::Board& board, const Switch& s, bool rising) {
  z9::board::DisplayTiming t;
  t.Set(board.Timing());
  const auto& timing = board.Timing();
  const uint64_t line = timing.frameTicks / timing.vTotal;
  ASSERT_NE(s.modeWrite, 0u);
  ASSERT_NE(s.tvWrite, 0u);
  EXPECT_TRUE(t.Sample(s.modeWrite).retrace) << "the unit switched outside retrace";
  const uint64_t retrace = t.NextRetraceStart(s.tvWrite - timing.frameTicks + 1);
  EXPECT_LE(retrace, s.tvWrite);
  EXPECT_GE(s.tvWrite - retrace, line) << "no line edge waited for";
  const z9::board::BeamState at = t.Sample(s.tvWrite);
  EXPECT_EQ(at.line & 1, rising ? 1u : 0u) << "written on the wrong edge";
  // Just after the edge: within a few register accesses of the line start.
  EXPECT_EQ(t.Sample(s.tvWrite - 100).line, at.line - 1) << "not at an edge";
}

TEST(OverlayUnitWorld, SwitchesAreTimedOnTheTvLineSignal) {
  for (ULONG bpp : {8u, 16u, 32u}) {
    SCOPED_TRACE(testing::Message() << bpp << " bpp");
    z9::miniport::MiniportConfig c = Chip(z9::miniport::Chip::B);
    c.tv.present = true;
    LinkedWorld w(c);
    std::string error;
    ASSERT_TRUE(w.Enable(640, 480, bpp, 60, &error)) << error;
    ASSERT_EQ(w.board().Cr(0x67) & 0x0C, 0) << "the unit is already on";
    const Switch on = Timed(w.board(), [&] { OverlayUnitOn(w.pdev()); });
    EXPECT_EQ(w.board().Cr(0x67) & 0x0C, 0x0C);
    ExpectOnTvLine(w.board(), on, bpp == 8);
    w.board().Advance(w.board().Timing().frameTicks / 3);
    const Switch off = Timed(w.board(), [&] { OverlayUnitOff(w.pdev()); });
    EXPECT_EQ(w.board().Cr(0x67) & 0x0C, 0);
    ExpectOnTvLine(w.board(), off, false);
  }
}

// The miniport behind a wrapper that fails the n-th overlay request and
// keeps the answers of the ones before it.
class OverlayRequests : public z9::eng::IoDevice {
 public:
  explicit OverlayRequests(z9::miniport::Miniport& real) : real_(real) {
    handle_ = z9::eng::RegisterIoDevice(this);
  }
  ~OverlayRequests() override { z9::eng::UnregisterIoDevice(handle_); }
  HANDLE handle() const { return handle_; }
  int failing = -1;  // index of the overlay request that fails
  std::vector<std::vector<uint8_t>> answers;
  ULONG IoControl(ULONG code, void* in, ULONG inSize, void* out, ULONG outSize,
                  ULONG* returned) override {
    if (code != Z9_IOCTL_OVERLAY_REQUEST) return real_.IoControl(code, in, inSize, out, outSize, returned);
    if (int(answers.size()) == failing) {
      answers.emplace_back();
      return ERROR_GEN_FAILURE;
    }
    const ULONG status = real_.IoControl(code, in, inSize, out, outSize, returned);
    const uint8_t* bytes = static_cast<uint8_t*>(out);
    answers.emplace_back(bytes, bytes + *returned);
    return status;
  }

 private:
  z9::miniport::Miniport& real_;
  HANDLE handle_;
};

TEST(OverlayUnitWorld, AFailedBandwidthRequestAtEnableStopsTheExchange) {
  for (int failing : {0, 1, 2, -1}) {
    SCOPED_TRACE(testing::Message() << "request " << failing << " fails");
    LinkedWorld w(Chip(z9::miniport::Chip::B));
    OverlayRequests requests(w.miniport());
    requests.failing = failing;
    w.UseMiniportHandle(requests.handle());
    std::string error;
    ASSERT_TRUE(w.Enable(640, 480, 16, 60, &error)) << error;
    PDEV* pdev = w.pdev();
    ASSERT_TRUE(pdev->AttributeFlags & 0x20) << "the mode has no overlay";
    const size_t sent = failing < 0 ? 3 : size_t(failing) + 1;
    ASSERT_EQ(requests.answers.size(), sent) << "requests after the failure";
    if (failing == 0) {
      EXPECT_EQ(pdev->OverlayFifoValue, 0u);
      EXPECT_EQ(pdev->OverlayRestoreValue[0], 0);
      continue;
    }
    // The parameters are those of the last request that succeeded.
    const std::vector<uint8_t>& last = requests.answers[failing < 0 ? 2 : size_t(failing) - 1];
    ASSERT_FALSE(last.empty());
    EXPECT_EQ(std::memcmp(pdev->OverlayParameters, last.data(), last.size()), 0);
    if (failing < 0) {
      ULONG fifo;
      std::memcpy(&fifo, last.data() + 0x4C, 4);
      EXPECT_EQ(pdev->OverlayFifoValue, fifo);
      EXPECT_EQ(pdev->OverlayRestoreValue[0], -1);
    } else {
      EXPECT_EQ(pdev->OverlayFifoValue, 0u);
      EXPECT_EQ(pdev->OverlayRestoreValue[0], 0);
    }
  }
}

}  // namespace
}  // namespace z9test
