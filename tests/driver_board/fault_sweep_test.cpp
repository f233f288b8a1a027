// Fault sweep: one whole device life on the emulated board (enable, the
// mode list, device bitmaps, random drawing, palette, every escape, handing
// the screen over and taking it back, a mode reset, disable), run once
// cleanly and then once per allocation and once per miniport request of
// that run, with exactly that one failing. After every run: nothing left
// allocated, no surface, no mapped view, no board fault; the picture equals
// the reference while every step so far has succeeded; and every step that
// reports success gives the answer of the clean run as long as all steps
// before it did the same.
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "board_session.h"
#include "engine/frontend/canvas.h"
#include "engine/frontend/picture.h"
#include "engine/frontend/scenes.h"
#include "palette/escape.h"

namespace z9test {
namespace {

using z9::frontend::Canvas;

struct SweepConfig {
  const char* name;
  z9::miniport::MiniportConfig miniport;
  ULONG width, height, bpp;
  ULONG resetWidth, resetHeight, resetBpp;
};

void PrintTo(const SweepConfig& config, std::ostream* os) { *os << config.name; }

z9::miniport::MiniportConfig Config(z9::miniport::Chip chip, bool panel, bool tv, bool second) {
  z9::miniport::MiniportConfig c;
  c.chip = chip;
  c.panel.active = panel;
  c.tv.present = tv;
  c.secondProcessor = second;
  return c;
}

const SweepConfig kConfigs[] = {
    {"A-8bpp", Config(z9::miniport::Chip::A, false, false, false), 640, 480, 8, 800, 600, 16},
    // The mode fills the 1024 x 768 panel, so the scan-out is the screen.
    {"B-16bpp-panel", Config(z9::miniport::Chip::B, true, false, false), 1024, 768, 16, 640, 480, 32},
    {"C-32bpp-tv-2cpu", Config(z9::miniport::Chip::C, false, true, true), 640, 480, 32, 640, 480, 8},
};

constexpr uint32_t kRandomCases = 4;
constexpr uint64_t kSeed = 77;

// One step of the life: its name, whether it reported success, its answer.
struct Step {
  std::string name;
  bool ok = false;
  std::vector<uint8_t> answer;
};

enum class Inject { None, Allocation, Request };

struct LifeRun {
  std::vector<Step> steps;
  ULONG allocations = 0;   // allocation attempts the life made
  uint64_t requests = 0;   // miniport requests the life made
  std::string failedIn;    // the step during which the injected failure fired
  bool fired = false;
  z9::Image drawn;         // the screen after drawing
  bool drawnTaken = false, drawnMatches = false;
  z9::Image picture;       // and after the hand-over, with the bitmaps copied
  bool pictureTaken = false, pictureMatches = false;
  ULONG leftAllocations = 0, leftSurfaces = 0;
  size_t leftViews = 0;
  uint32_t boardFaults = 0;
  ULONG failedRequest = 0;  // the request code that failed, for Inject::Request
};

std::vector<uint8_t> Bytes(std::initializer_list<ULONG> dwords) {
  std::vector<uint8_t> out;
  for (ULONG d : dwords)
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(d >> (8 * i)));
  return out;
}

struct EscapeCall {
  const char* name;
  ULONG iEsc;
  std::vector<uint8_t> in;
  ULONG outSize;
};

std::vector<EscapeCall> Escapes() {
  std::vector<uint8_t> ramp = Bytes({1, 0});
  for (ULONG i = 0; i < 256; ++i) {
    auto e = Bytes({i << 16 | (255 - i) << 8 | i / 2});
    ramp.insert(ramp.end(), e.begin(), e.end());
  }
  std::vector<uint8_t> savedRamp = ramp;
  savedRamp[4] = 1;
  return {
      {"support display control", QUERYESCSUPPORT, Bytes({kEscapeDisplayControl}), 4},
      {"support gamma", QUERYESCSUPPORT, Bytes({kEscapeGamma}), 4},
      {"display devices", kEscapeDisplayControl, Bytes({0}), 6},
      {"display state", kEscapeDisplayControl, Bytes({1}), 8},
      {"switch outputs", kEscapeDisplayControl, Bytes({2, 1}), 4},
      {"panel mode", kEscapeDisplayControl, Bytes({3}), 4},
      {"tv query", kEscapeDisplayControl, Bytes({17}), 8},
      {"tv ranges", kEscapeDisplayControl, Bytes({23}), 16},
      {"tv position", kEscapeDisplayControl, Bytes({24, 0, 12, 0, 5}), 0},
      {"tv ranges again", kEscapeDisplayControl, Bytes({23}), 16},
      {"memory size", kEscapeDisplayControl, Bytes({36}), 4},
      {"use ddc", kEscapeDisplayControl, Bytes({43, 1}), 0},
      {"reserved area", kEscapeDisplayControl, Bytes({60}), 8},
      {"chip", kEscapeDisplayControl, Bytes({95}), 4},
      {"gamma read", kEscapeGamma, Bytes({0}), 1024},
      {"gamma write", kEscapeGamma, ramp, 0},
      {"gamma write and save", kEscapeGamma, savedRamp, 0},
      {"gamma read again", kEscapeGamma, Bytes({0}), 1024},
      {"power state", kEscapeGetPower, {}, 12},
      {"power on", kEscapeSetPower, Bytes({12, 1, 1}), 0},
      {"extension hello", kEscapeExtension, {0, 0}, 0},
      {"extension support", kEscapeExtension, {1, 0, 5, 0}, 0},
  };
}

// Runs one life. The failure is armed right after the driver is loaded.
// references: the pictures after drawing and after the copies, or null.
LifeRun Live(const SweepConfig& config, Inject inject, ULONG n, const z9::Image* references) {
  LifeRun run;
  z9::World world(config.miniport);
  std::string error;
  if (!world.Start(&error)) {
    ADD_FAILURE() << error;
    return run;
  }
  const ULONG surfacesBefore = z9::eng::LiveSurfaceCount();
  auto session = z9::DriverSession::Open(world, z9::DriverPath(), &error);
  if (!session) {
    ADD_FAILURE() << error;
    return run;
  }
  const ULONG allocationsBefore = z9::eng::AllocationAttempts();
  const uint64_t requestsBefore = world.Miniport().TotalRequests();
  const ULONG injectedBefore = z9::eng::InjectedFailures();
  if (inject == Inject::Allocation) z9::eng::FailNthAllocation(n);
  if (inject == Inject::Request) world.Miniport().FailNthRequest(n);

  // Which step the failure fired in: the first step after which the
  // injection counts have moved.
  auto step = [&](const std::string& name, bool ok, std::vector<uint8_t> answer = {}) {
    run.steps.push_back({name, ok, std::move(answer)});
    if (run.fired || inject == Inject::None) return;
    const bool fired = inject == Inject::Allocation
                           ? z9::eng::InjectedFailures() != injectedBefore
                           : world.Miniport().TotalRequests() - requestsBefore >= n;
    if (fired) {
      run.fired = true;
      run.failedIn = name;
    }
  };
  auto allOk = [&] {
    for (const Step& s : run.steps)
      if (!s.ok) return false;
    return true;
  };

  const bool enabled = session->Enable(config.width, config.height, config.bpp, 60, &error);
  step("enable", enabled);
  if (enabled) {
    std::vector<DEVMODEW> modes = session->Modes();
    std::vector<uint8_t> modeBytes(reinterpret_cast<const uint8_t*>(modes.data()),
                                   reinterpret_cast<const uint8_t*>(modes.data() + modes.size()));
    step("modes", !modes.empty(), modeBytes);

    auto canvas = Canvas::OnDevice(session->Device(), [&] { return world.Board().ScanOut(); });
    step("canvas", canvas != nullptr);
    if (canvas) {
      if (config.bpp == 8) {
        std::vector<ULONG> colours;
        for (ULONG i = 0; i < 40; ++i) colours.push_back(i * 0x060503 + 0x102030);
        step("palette", canvas->SetPalette(100, colours));
      }
      // Device bitmaps, drawn into and copied to the screen, so that the
      // hand-over must move them and bring their pictures back.
      z9::frontend::Bitmap bitmaps[2] = {canvas->CreateDeviceBitmap({90, 60}),
                                   canvas->CreateDeviceBitmap({48, 128})};
      for (int i = 0; i < 2; ++i) {
        SIZEL size = bitmaps[i].so ? bitmaps[i].so->sizlBitmap : SIZEL{0, 0};
        if (!bitmaps[i].so) continue;
        canvas->FillRects(bitmaps[i].so, {{0, 0, size.cx, size.cy}}, z9::frontend::Brush::Solid(0x3060A0 + i),
                          0xF0F0);
        canvas->FillRects(bitmaps[i].so, {{5, 7, size.cx / 2, size.cy - 3}},
                          z9::frontend::Brush::Hatched(HS_DIAGCROSS, 0xFFFF00, 0x000080), 0xF0F0);
      }
      // A drawing call that reports failure has drawn nothing defined.
      step("device bitmaps", bitmaps[0].so && bitmaps[1].so && canvas->counts().failed == 0);
      for (uint32_t k = 0; k < kRandomCases; ++k)
        z9::frontend::DrawRandomCase(*canvas, kSeed, k);
      step("drawing", canvas->counts().failed == 0);
      canvas->MovePointer(-1, -1);
      run.drawn = canvas->Picture();
      run.drawnTaken = allOk();
      if (run.drawnTaken && references)
        run.drawnMatches = z9::frontend::ComparePictures(references[0], run.drawn).mismatched == 0;

      const bool away = session->Device().AssertMode(z9::eng::ModeAssert::GiveAway);
      step("give away", away);
      bool back = false;
      if (away) {
        back = session->Device().AssertMode(z9::eng::ModeAssert::TakeBack);
        step("take back", back);
      }
      if (!away || back) {
        for (int i = 0; i < 2; ++i)
          if (bitmaps[i].so)
            canvas->Copy(canvas->screen(), {10 + 100 * i, 300, 10 + 100 * i + 48, 360}, bitmaps[i].so,
                         {0, 0});
        step("copies", canvas->counts().failed == 0);
        canvas->MovePointer(-1, -1);
        run.picture = canvas->Picture();
        run.pictureTaken = allOk();
        if (run.pictureTaken && references)
          run.pictureMatches = z9::frontend::ComparePictures(references[1], run.picture).mismatched == 0;
      }
      for (const EscapeCall& e : Escapes()) {
        std::vector<uint8_t> in = e.in;
        std::vector<uint8_t> out(e.outSize, 0xCC);
        ULONG result = canvas->Escape(e.iEsc, ULONG(in.size()), in.empty() ? nullptr : in.data(),
                                      e.outSize, out.empty() ? nullptr : out.data());
        // 0 is a failure, 0xFFFFFFFF an unsupported escape; the answer is
        // the result beside the output.
        std::vector<uint8_t> answer = Bytes({result});
        answer.insert(answer.end(), out.begin(), out.end());
        step(e.name, result != 0 && result != kEscapeUnsupported, answer);
      }

      for (auto& b : bitmaps) canvas->DeleteBitmap(&b);
    }
    canvas.reset();

    // A mode change: the new PDEV is enabled, reset from the old one, the
    // old one disabled, then the new surface enabled.
    z9::eng::Device next(session->Device().table());
    DEVMODEW mode = {};
    mode.dmSize = sizeof(DEVMODEW);
    mode.dmPelsWidth = config.resetWidth;
    mode.dmPelsHeight = config.resetHeight;
    mode.dmBitsPerPel = config.resetBpp;
    mode.dmDisplayFrequency = 60;
    const bool pdevOk = next.EnablePdev(mode, world.MiniportHandle());
    step("reset: new pdev", pdevOk);
    if (pdevOk) {
      step("reset", next.ResetFrom(session->Device()));
      session->Device().DisableSurface();
      session->Device().DisablePdev();
      step("reset: new surface", next.EnableSurface());
      next.DisableSurface();
      next.DisablePdev();
    }
  }
  session.reset();
  step("disable", true);

  z9::eng::ClearAllocationFailures();
  world.Miniport().ClearFailures();
  run.allocations = z9::eng::AllocationAttempts() - allocationsBefore;
  run.requests = world.Miniport().TotalRequests() - requestsBefore;
  run.leftAllocations = z9::eng::OutstandingCount();
  run.leftSurfaces = z9::eng::LiveSurfaceCount() - surfacesBefore;
  run.leftViews = world.Board().ViewCount();
  run.failedRequest = world.Miniport().InjectedCode();
  run.boardFaults = world.Board().Faults().Total();
  return run;
}

// Steps that reported success while every step before them matched the
// clean run, yet answered differently from it.
std::vector<std::string> WrongSuccesses(const LifeRun& clean, const LifeRun& run) {
  std::vector<std::string> wrong;
  for (size_t i = 0; i < run.steps.size() && i < clean.steps.size(); ++i) {
    const Step& s = run.steps[i];
    const Step& c = clean.steps[i];
    if (s.name != c.name) break;
    if (s.ok && (!c.ok || s.answer != c.answer)) wrong.push_back(s.name);
    if (s.ok != c.ok || s.answer != c.answer) break;
  }
  return wrong;
}

struct Tally {
  int cases = 0, leaks = 0, viewsLeft = 0, faults = 0, wrongSuccesses = 0, mismatches = 0;
};

class FaultSweep : public ::testing::TestWithParam<SweepConfig> {};

TEST_P(FaultSweep, EveryFailureLeavesNothingBehindAndNoFalseSuccess) {
  const SweepConfig& config = GetParam();
  const LifeRun clean = Live(config, Inject::None, 0, nullptr);
  ASSERT_FALSE(clean.steps.empty());
  for (const Step& s : clean.steps) ASSERT_TRUE(s.ok) << "clean run: " << s.name;
  ASSERT_TRUE(clean.pictureTaken);
  ASSERT_EQ(clean.leftAllocations, 0u) << z9::eng::DescribeOutstanding();
  ASSERT_EQ(clean.boardFaults, 0u);

  // The reference: the same drawing on a plain bitmap in software.
  z9::Image references[2];
  {
    z9::World world(config.miniport);
    std::string error;
    ASSERT_TRUE(world.Start(&error)) << error;
    auto session = z9::DriverSession::Open(world, z9::DriverPath(), &error);
    ASSERT_TRUE(session && session->Enable(config.width, config.height, config.bpp, 60, &error)) << error;
    auto device = Canvas::OnDevice(session->Device(), [&] { return world.Board().ScanOut(); });
    auto canvas = Canvas::ReferenceLike(*device);
    if (config.bpp == 8) {
      std::vector<ULONG> colours;
      for (ULONG i = 0; i < 40; ++i) colours.push_back(i * 0x060503 + 0x102030);
      canvas->SetPalette(100, colours);
    }
    z9::frontend::Bitmap bitmaps[2] = {canvas->CreateHostBitmap({90, 60}, canvas->format()),
                                 canvas->CreateHostBitmap({48, 128}, canvas->format())};
    for (int i = 0; i < 2; ++i) {
      SIZEL size = bitmaps[i].so->sizlBitmap;
      canvas->FillRects(bitmaps[i].so, {{0, 0, size.cx, size.cy}}, z9::frontend::Brush::Solid(0x3060A0 + i), 0xF0F0);
      canvas->FillRects(bitmaps[i].so, {{5, 7, size.cx / 2, size.cy - 3}},
                        z9::frontend::Brush::Hatched(HS_DIAGCROSS, 0xFFFF00, 0x000080), 0xF0F0);
    }
    for (uint32_t k = 0; k < kRandomCases; ++k) z9::frontend::DrawRandomCase(*canvas, kSeed, k);
    references[0] = canvas->Picture();
    for (int i = 0; i < 2; ++i)
      canvas->Copy(canvas->screen(), {10 + 100 * i, 300, 10 + 100 * i + 48, 360}, bitmaps[i].so, {0, 0});
    references[1] = canvas->Picture();
    for (z9::Image& r : references)
      if (config.bpp == 8) z9::frontend::CutToDacWidth(&r, int(world.Board().Mode().dacBits));
    for (auto& b : bitmaps) canvas->DeleteBitmap(&b);
  }
  ASSERT_EQ(z9::frontend::ComparePictures(references[0], clean.drawn).mismatched, 0u)
      << "the clean run draws the reference picture";
  ASSERT_EQ(z9::frontend::ComparePictures(references[1], clean.picture).mismatched, 0u)
      << "the clean run keeps its device bitmaps over the hand-over";

  std::map<std::string, Tally> table;  // by the step the failure hit
  auto account = [&](const LifeRun& run, const std::string& what) {
    Tally& t = table[run.fired ? run.failedIn : "(not reached)"];
    ++t.cases;
    if (run.leftAllocations || run.leftSurfaces) {
      ++t.leaks;
      ADD_FAILURE() << what << ": left " << run.leftAllocations << " allocations, " << run.leftSurfaces
                    << " surfaces\n"
                    << z9::eng::DescribeOutstanding();
    }
    if (run.leftViews) {
      ++t.viewsLeft;
      // A view stays mapped only when the miniport refused to take it back:
      // the driver has nothing else to release it with (docs/miniport.md).
      const bool refusedRelease = run.failedRequest == IOCTL_VIDEO_UNSHARE_VIDEO_MEMORY ||
                                  run.failedRequest == IOCTL_VIDEO_FREE_PUBLIC_ACCESS_RANGES;
      if (!refusedRelease) ADD_FAILURE() << what << ": " << run.leftViews << " views left mapped";
    }
    if (run.boardFaults) {
      ++t.faults;
      ADD_FAILURE() << what << ": " << run.boardFaults << " board faults";
    }
    for (const std::string& step : WrongSuccesses(clean, run)) {
      ++t.wrongSuccesses;
      ADD_FAILURE() << what << ": '" << step << "' reported success with another answer";
    }
    if ((run.drawnTaken && !run.drawnMatches) || (run.pictureTaken && !run.pictureMatches)) {
      ++t.mismatches;
      ADD_FAILURE() << what << ": the picture differs from the reference"
                    << (run.drawnTaken && !run.drawnMatches ? " after drawing" : " after the hand-over");
      if (std::getenv("Z9_SWEEP_PNG")) {
        z9::frontend::WriteComparisonPngs("/tmp/sweep-" + what, references[0], run.drawn, nullptr);
        z9::frontend::WriteComparisonPngs("/tmp/sweep-final-" + what, references[1], run.picture, nullptr);
      }
    }
  };
  for (ULONG n = 1; n <= clean.allocations; ++n) {
    LifeRun run = Live(config, Inject::Allocation, n, references);
    account(run, "allocation " + std::to_string(n));
  }
  for (uint64_t n = 1; n <= clean.requests; ++n) {
    LifeRun run = Live(config, Inject::Request, ULONG(n), references);
    account(run, "request " + std::to_string(n));
  }
  std::printf("%s: %lu allocations, %llu requests\n", config.name, (unsigned long)clean.allocations,
              (unsigned long long)clean.requests);
  std::printf("  %-28s %6s %6s %6s %6s %6s %6s\n", "failure during", "cases", "leaks", "views", "faults",
              "wrong", "picture");
  for (const auto& [phase, t] : table)
    std::printf("  %-28s %6d %6d %6d %6d %6d %6d\n", phase.c_str(), t.cases, t.leaks, t.viewsLeft, t.faults,
                t.wrongSuccesses, t.mismatches);
}

INSTANTIATE_TEST_SUITE_P(Configurations, FaultSweep, ::testing::ValuesIn(kConfigs),
                         [](const testing::TestParamInfo<SweepConfig>& info) {
                           std::string name = info.param.name;
                           for (char& c : name)
                             if (c == '-') c = '_';
                           return name;
                         });

}  // namespace
}  // namespace z9test
