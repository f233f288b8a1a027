// z9sim verify: draws the same calls through the driver on an emulated
// board and on the software reference, and compares the pictures.
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "command.h"
#include "entry_counts.h"
#include "engine/frontend/canvas.h"
#include "engine/frontend/picture.h"
#include "engine/frontend/scenes.h"
#include "ddraw_scene.h"
#include "driver_world.h"
#include "panel_picture.h"
#include "options.h"
#include "parallel.h"
#include "progress.h"
#include "world.h"

namespace {

using z9::frontend::Canvas;

constexpr const char* kName = "verify";

constexpr const char* kFooter =
    "Draws a scene, or N seeded random cases (each a background and one\n"
    "operation), through the driver on a board and on the software reference,\n"
    "and compares what the monitor shows with the reference bitmap. Cases run\n"
    "in blocks of 25, each block on a fresh board in its own process, --jobs\n"
    "at a time (default: one per core); the findings do not depend on --jobs.\n"
    "--case K replays case K of the N only (after the cases before it in its\n"
    "block, as the full run drew them). On a terminal a progress line shows\n"
    "cases done, rate and time left. A mismatch prints the case, its operation\n"
    "and the first differing pixel and writes DIR/verify-NAME-expected.png,\n"
    "-actual.png and -diff.png (NAME is the scene, or seed-S-case-K; DIR is\n"
    "--out, default out, created when missing). The board runs in its\n"
    "checking mode: the line before the last is 'races: R', the CPU accesses to\n"
    "video memory the engine was still working on; other faults the board\n"
    "counted (refused commands, bad fetches) are printed before it. The last\n"
    "line is 'mismatched pixels: K'; the exit status is 0 only when K is 0 and\n"
    "the board counted no fault and no race, 1 otherwise, 2 for bad arguments\n"
    "and 3 when no driver is available. --panel WxH checks on a flat panel:\n"
    "the expected picture is the reference expanded and centred as the panel\n"
    "controller shows it.";

struct VerifyOptions {
  std::string scene, outDir = "out";
  z9sim::ModeChoice mode;
  z9::miniport::Chip chip = z9::miniport::Chip::B;
  uint64_t random = 0, seed = 1, only = 0, jobs = z9sim::DefaultJobs();
  bool randomGiven = false, caseGiven = false;
  uint32_t panelWidth = 0, panelHeight = 0;  // a flat panel, 0 for none
};

// Random cases run in blocks of this many, each block on a fresh board in
// its own process: what a case finds depends only on its block, never on
// the number of processes.
constexpr uint64_t kBlockCases = 25;

// What checking a scene or a block of cases found.
struct Findings {
  uint64_t mismatched = 0, driverCalls = 0, engineCalls = 0, faults = 0, races = 0;
  std::string report;  // a line per mismatch, in case order
  z9::frontend::Canvas::Counts entries;  // calls and fallbacks by entry point

  void Add(const Findings& other) {
    mismatched += other.mismatched;
    driverCalls += other.driverCalls;
    engineCalls += other.engineCalls;
    faults += other.faults;
    races += other.races;
    report += other.report;
    for (ULONG i = 0; i < INDEX_LAST; ++i) {
      entries.byEntry[i] += other.entries.byEntry[i];
      entries.fellBack[i] += other.entries.fellBack[i];
    }
  }
  // One line of counts, one of entry points (index, calls, fallbacks), then
  // the report, as a child process hands it over.
  std::string Serialise() const {
    std::string text = std::to_string(mismatched) + " " + std::to_string(driverCalls) + " " +
                       std::to_string(engineCalls) + " " + std::to_string(faults) + " " +
                       std::to_string(races) + "\n";
    for (ULONG i = 0; i < INDEX_LAST; ++i)
      if (entries.byEntry[i])
        text += std::to_string(i) + " " + std::to_string(entries.byEntry[i]) + " " +
                std::to_string(entries.fellBack[i]) + " ";
    return text + "\n" + report;
  }
  static bool Parse(const std::string& text, Findings* f) {
    size_t eol = text.find('\n');
    if (eol == std::string::npos) return false;
    size_t eol2 = text.find('\n', eol + 1);
    if (eol2 == std::string::npos) return false;
    unsigned long long v[5];
    if (std::sscanf(text.substr(0, eol).c_str(), "%llu %llu %llu %llu %llu", &v[0], &v[1], &v[2],
                    &v[3], &v[4]) != 5)
      return false;
    *f = Findings{v[0], v[1], v[2], v[3], v[4], text.substr(eol2 + 1), {}};
    std::istringstream in(text.substr(eol + 1, eol2 - eol - 1));
    unsigned long index, calls, fell;
    while (in >> index >> calls >> fell) {
      if (index >= INDEX_LAST) return false;
      f->entries.byEntry[index] = ULONG(calls);
      f->entries.fellBack[index] = ULONG(fell);
    }
    return true;
  }
};

// The board of the check: the chip, and the flat panel when one is given.
z9::miniport::MiniportConfig ConfigFor(const VerifyOptions& o) {
  z9::miniport::MiniportConfig config;
  config.chip = o.chip;
  if (o.panelWidth) {
    config.panel.active = true;
    config.panel.width = o.panelWidth;
    config.panel.height = o.panelHeight;
  }
  return config;
}

std::string CaseName(uint64_t seed, uint64_t k) {
  return "seed-" + std::to_string(seed) + "-case-" + std::to_string(k);
}

// Draws the scene, or cases [first, last), through the driver on a fresh
// world and on the reference, and compares each from case compareFrom on.
// Returns the exit status of a failure to set up or draw, else 0.
int Check(const VerifyOptions& o, const z9::frontend::Scene* scene, uint64_t first, uint64_t last,
          uint64_t compareFrom, Findings* found) {
  using z9sim::Fail;
  std::string error;
  const int panelWidth = int(o.panelWidth), panelHeight = int(o.panelHeight);
  z9sim::DriverWorld w;
  if (int status = z9sim::OpenDriverWorld(kName, ConfigFor(o), o.mode, &w)) return status;
  z9::World& world = *w.world;
  auto device = Canvas::OnDevice(w.session->Device(), [&] { return world.Board().ScanOut(); });
  if (!device) return Fail(kName, z9sim::kExitFailure, "the driver's device has no screen surface");
  auto reference = Canvas::ReferenceLike(*device);
  if (!reference) return Fail(kName, z9sim::kExitFailure, "cannot make the reference bitmap");

  auto check = [&](const std::string& name, const std::string& what) {
    // The pointer is not part of the compared picture.
    device->MovePointer(-1, -1);
    z9::Image expected = reference->Picture();
    // At 8 bpp the palette reaches the monitor through the DAC at its width.
    if (reference->format() == BMF_8BPP)
      z9::frontend::CutToDacWidth(&expected, int(world.Board().Mode().dacBits));
    // On a flat panel the monitor shows the desktop expanded and centred.
    if (panelWidth) {
      const z9::board::PanelScale scale =
          z9::board::ComputePanelScale(world.Board().Config().variant, world.Board().PanelShown(),
                                       uint32_t(expected.width), uint32_t(expected.height));
      expected = z9sim::ExpandForPanel(expected, scale, panelWidth, panelHeight);
    }
    z9::Image actual = device->Picture();
    z9::frontend::Comparison c = z9::frontend::ComparePictures(expected, actual);
    if (!c.mismatched) return;
    found->mismatched += c.mismatched;
    char line[512];
    if (c.sizesDiffer)
      std::snprintf(line, sizeof line, "%s: %s: pictures of %dx%d and %dx%d\n", name.c_str(),
                    what.c_str(), expected.width, expected.height, actual.width, actual.height);
    else
      std::snprintf(line, sizeof line,
                    "%s: %s: %llu pixels differ, first at (%d, %d): expected %06X, actual %06X\n",
                    name.c_str(), what.c_str(), (unsigned long long)c.mismatched, c.x, c.y,
                    c.expected, c.actual);
    found->report += line;
    std::string prefix = o.outDir + "/verify-" + name;
    if (!z9sim::MakeFolders(o.outDir, &error) ||
        !z9::frontend::WriteComparisonPngs(prefix, expected, actual, &error))
      Fail(kName, 0, error);
  };

  if (scene) {
    if (!scene->draw(*device, &error) || !scene->draw(*reference, &error))
      return Fail(kName, z9sim::kExitFailure, error);
    check(o.scene, "scene " + o.scene);
  } else {
    for (uint64_t k = first; k < last; ++k) {
      std::string what = z9::frontend::DrawRandomCase(*device, o.seed, uint32_t(k));
      z9::frontend::DrawRandomCase(*reference, o.seed, uint32_t(k));
      if (k >= compareFrom) check(CaseName(o.seed, k), what);
    }
  }
  found->entries = device->counts();
  found->driverCalls = device->counts().driver;
  found->engineCalls = device->counts().software;
  const z9::board::FaultCounts faults = world.Board().Faults();
  found->faults = faults.Total() - faults.races;
  found->races = faults.races;
  return 0;
}

// The random cases, block by block in child processes; findings are
// printed in case order as the blocks before them are in.
int CheckCases(const VerifyOptions& o, uint64_t first, uint64_t last, Findings* total) {
  const uint64_t cases = last - first;
  const size_t blocks = size_t((cases + kBlockCases - 1) / kBlockCases);
  std::vector<std::optional<Findings>> results(blocks);
  size_t printed = 0;
  uint64_t casesDone = 0;
  int broken = 0;
  z9sim::Progress progress("verify", cases, "cases");
  auto block = [&](size_t b) {
    uint64_t from = first + b * kBlockCases;
    return std::pair<uint64_t, uint64_t>(from, std::min(last, from + kBlockCases));
  };
  int status = z9sim::RunInProcesses(
      blocks, o.jobs,
      [&](size_t b, FILE* out) {
        Findings f;
        auto [from, to] = block(b);
        // A replayed case draws after the cases before it in its block, as
        // in a full run, so that it shows what the full run showed.
        uint64_t compareFrom = from;
        if (o.caseGiven) from -= from % kBlockCases;
        int s = Check(o, nullptr, from, to, compareFrom, &f);
        std::string text = f.Serialise();
        std::fwrite(text.data(), 1, text.size(), out);
        return s;
      },
      [&](size_t b, int s, const std::string& text) {
        Findings f;
        if (s) return;
        if (!Findings::Parse(text, &f)) {
          broken = z9sim::Fail(kName, z9sim::kExitFailure,
                               "block " + std::to_string(b) + " handed over no findings");
          return;
        }
        results[b] = f;
        auto [from, to] = block(b);
        casesDone += to - from;
        for (; printed < blocks && results[printed]; ++printed) {
          if (!results[printed]->report.empty()) {
            progress.Clear();  // the findings go above the progress line
            std::fputs(results[printed]->report.c_str(), stdout);
            std::fflush(stdout);
          }
          total->Add(*results[printed]);
          results[printed].reset();
        }
        progress.Update(casesDone);
      });
  if (status) return status;
  return broken;
}

int Verify(const VerifyOptions& o) {
  using z9sim::Fail;
  const z9::frontend::Scene* s = nullptr;
  if (o.randomGiven == !o.scene.empty())
    return Fail(kName, z9sim::kExitUsage,
                "name a SCENE or give --random N, not both (try 'z9sim verify --help')");
  if (z9sim::IsDirectDrawScene(o.scene) && !o.randomGiven)
    return z9sim::VerifyDirectDrawScene(kName, o.scene, o.chip, o.mode, o.outDir);
  if (!o.scene.empty() && !(s = z9::frontend::FindScene(o.scene)))
    return Fail(kName, z9sim::kExitUsage,
                "unknown scene '" + o.scene + "' (try 'z9sim run --help')");
  if (o.caseGiven && !o.randomGiven)
    return Fail(kName, z9sim::kExitUsage, "--case needs --random N");
  if (o.caseGiven && o.only >= o.random)
    return Fail(kName, z9sim::kExitUsage,
                "--case: case " + std::to_string(o.only) + " is not among the " +
                    std::to_string(o.random) + " cases (0 to " + std::to_string(o.random - 1) + ")");

  std::string what = std::string("chip ") + z9sim::ChipName(o.chip) + ", mode " + o.mode.Name();
  if (o.panelWidth)
    what += ", panel " + std::to_string(o.panelWidth) + "x" + std::to_string(o.panelHeight);
  Findings total;
  if (s) {
    std::printf("verify: %s, scene %s\n", what.c_str(), o.scene.c_str());
    if (int status = Check(o, s, 0, 0, 0, &total)) return status;
    std::fputs(total.report.c_str(), stdout);
  } else {
    const uint64_t first = o.caseGiven ? o.only : 0, last = o.caseGiven ? o.only + 1 : o.random;
    {
      // Set-up errors (no driver, a mode it does not list) are reported once,
      // here, rather than by every block.
      z9sim::DriverWorld probe;
      if (int status = z9sim::OpenDriverWorld(kName, ConfigFor(o), o.mode, &probe)) return status;
    }
    const unsigned jobs = unsigned(std::min<uint64_t>(o.jobs, (last - first + kBlockCases - 1) / kBlockCases));
    std::printf("verify: %s, seed %llu, cases %llu to %llu (%llu), %u process%s\n", what.c_str(),
                (unsigned long long)o.seed, (unsigned long long)first,
                (unsigned long long)(last - 1), (unsigned long long)(last - first), jobs,
                jobs == 1 ? "" : "es");
    std::fflush(stdout);
    if (int status = CheckCases(o, first, last, &total)) return status;
  }
  z9sim::PrintEntryCounts(total.entries);
  std::printf("calls handed to the driver: %llu, drawn by the engine: %llu\n",
              (unsigned long long)total.driverCalls, (unsigned long long)total.engineCalls);
  if (total.faults) std::printf("board faults: %llu\n", (unsigned long long)total.faults);
  // The board runs in its checking mode: CPU accesses to video memory the
  // engine was still working on.
  std::printf("races: %llu\n", (unsigned long long)total.races);
  std::printf("mismatched pixels: %llu\n", (unsigned long long)total.mismatched);
  // A command the board refused or a fetch it could not make is a failure
  // of the check like a wrong pixel.
  return total.mismatched || total.races || total.faults ? z9sim::kExitFailure : z9sim::kExitOk;
}

z9sim::CommandRun Define(CLI::App& app) {
  auto o = std::make_shared<VerifyOptions>();
  app.add_option("SCENE", o->scene, "the scene to check ('z9sim run --help' lists them)");
  CLI::Option* random = z9sim::AddNumberOption(app, "--random", &o->random, 1, 0xFFFFFFFFu,
                                                "check N seeded random cases instead of a scene");
  z9sim::AddNumberOption(app, "--seed", &o->seed, 0, UINT64_MAX, "seed of the random cases")
      ->type_name("S")
      ->default_str("1");
  CLI::Option* only =
      z9sim::AddNumberOption(app, "--case", &o->only, 0, 0xFFFFFFFEu, "replay case K only")
          ->type_name("K");
  z9sim::AddNumberOption(app, "--jobs", &o->jobs, 1, 1024,
                         "processes checking cases at once (default: one per core)");
  z9sim::AddModeOption(app, &o->mode);
  z9sim::AddChipOption(app, &o->chip);
  z9sim::AddOutOption(app, &o->outDir, "folder for the pictures of a mismatch")
      ->type_name("DIR")
      ->default_str("out");
  app.add_option("--out-dir", o->outDir)->group("");  // the former name of --out
  z9sim::AddSizeOption(app, "--panel", &o->panelWidth, &o->panelHeight,
                       "check on a flat panel of this size, for example 1280x1024");
  app.footer(kFooter);
  return [o, random, only] {
    o->randomGiven = random->count() > 0;
    o->caseGiven = only->count() > 0;
    return Verify(*o);
  };
}

}  // namespace

Z9SIM_COMMAND(verify, "verify", "compare the driver's picture with the software reference",
              Define);
