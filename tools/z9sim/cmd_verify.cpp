// z9sim verify: draws the same calls through the driver on an emulated
// board and on the software reference, and compares the pictures.
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "command.h"
#include "entry_counts.h"
#include "engine/frontend/canvas.h"
#include "engine/frontend/picture.h"
#include "engine/frontend/scenes.h"
#include "ddraw_scene.h"
#include "driver_world.h"
#include "options.h"
#include "world.h"

namespace {

using z9::frontend::Canvas;

constexpr const char* kName = "verify";

constexpr const char* kFooter =
    "Draws a scene, or N seeded random cases (each a background and one\n"
    "operation), through the driver on a board and on the software reference,\n"
    "and compares what the monitor shows with the reference bitmap. --case K\n"
    "replays case K of the N only. A mismatch prints the case, its operation\n"
    "and the first differing pixel and writes DIR/verify-NAME-expected.png,\n"
    "-actual.png and -diff.png (NAME is the scene, or seed-S-case-K; DIR is\n"
    "--out, default out, created when missing). The board runs in its\n"
    "checking mode: the line before the last is 'races: R', the CPU accesses to\n"
    "video memory the engine was still working on. The last line is\n"
    "'mismatched pixels: K'; the exit status is 0 only when K and R are 0, 1\n"
    "when pixels differ or a race was seen, 2 for bad arguments and 3 when no\n"
    "driver is available.";

struct VerifyOptions {
  std::string scene, outDir = "out";
  z9sim::ModeChoice mode;
  z9::miniport::Chip chip = z9::miniport::Chip::B;
  uint64_t random = 0, seed = 1, only = 0;
  bool randomGiven = false, caseGiven = false;
};

int Verify(const VerifyOptions& o) {
  using z9sim::Fail;
  const z9::frontend::Scene* s = nullptr;
  if (o.randomGiven == !o.scene.empty())
    return Fail(kName, z9sim::kExitUsage,
                "name a SCENE or give --random N, not both (try 'z9sim verify --help')");
  if (o.scene == z9sim::kDirectDrawScene && !o.randomGiven)
    return z9sim::VerifyDirectDraw(kName, o.chip, o.mode, o.outDir);
  if (!o.scene.empty() && !(s = z9::frontend::FindScene(o.scene)))
    return Fail(kName, z9sim::kExitUsage,
                "unknown scene '" + o.scene + "' (try 'z9sim run --help')");
  if (o.caseGiven && !o.randomGiven)
    return Fail(kName, z9sim::kExitUsage, "--case needs --random N");
  if (o.caseGiven && o.only >= o.random)
    return Fail(kName, z9sim::kExitUsage,
                "--case: case " + std::to_string(o.only) + " is not among the " +
                    std::to_string(o.random) + " cases (0 to " + std::to_string(o.random - 1) + ")");
  const std::string& outDir = o.outDir;
  const uint64_t seed = o.seed;

  std::string error;
  z9sim::DriverWorld w;
  if (int status = z9sim::OpenDriverWorld(kName, o.chip, o.mode, &w)) return status;
  z9::World& world = *w.world;
  auto device = Canvas::OnDevice(w.session->Device(), [&] { return world.Board().ScanOut(); });
  if (!device) return Fail(kName, z9sim::kExitFailure, "the driver's device has no screen surface");
  auto reference = Canvas::ReferenceLike(*device);
  if (!reference) return Fail(kName, z9sim::kExitFailure, "cannot make the reference bitmap");

  uint64_t mismatched = 0;
  auto check = [&](const std::string& name, const std::string& what) {
    // The pointer is not part of the compared picture.
    device->MovePointer(-1, -1);
    z9::Image expected = reference->Picture();
    // At 8 bpp the palette reaches the monitor through the DAC at its width.
    if (reference->format() == BMF_8BPP)
      z9::frontend::CutToDacWidth(&expected, int(world.Board().Mode().dacBits));
    z9::Image actual = device->Picture();
    z9::frontend::Comparison c = z9::frontend::ComparePictures(expected, actual);
    if (!c.mismatched) return;
    mismatched += c.mismatched;
    if (c.sizesDiffer)
      std::printf("%s: %s: pictures of %dx%d and %dx%d\n", name.c_str(), what.c_str(),
                  expected.width, expected.height, actual.width, actual.height);
    else
      std::printf("%s: %s: %llu pixels differ, first at (%d, %d): expected %06X, actual %06X\n",
                  name.c_str(), what.c_str(), (unsigned long long)c.mismatched, c.x, c.y,
                  c.expected, c.actual);
    std::string prefix = outDir + "/verify-" + name;
    if (!z9sim::MakeFolders(outDir, &error) ||
        !z9::frontend::WriteComparisonPngs(prefix, expected, actual, &error))
      Fail(kName, 0, error);
  };

  if (s) {
    if (!s->draw(*device, &error) || !s->draw(*reference, &error))
      return Fail(kName, z9sim::kExitFailure, error);
    check(o.scene, "scene " + o.scene);
  } else {
    for (uint64_t k = o.caseGiven ? o.only : 0; k < (o.caseGiven ? o.only + 1 : o.random); ++k) {
      std::string what = z9::frontend::DrawRandomCase(*device, seed, uint32_t(k));
      z9::frontend::DrawRandomCase(*reference, seed, uint32_t(k));
      check("seed-" + std::to_string(seed) + "-case-" + std::to_string(k), what);
    }
  }
  z9sim::PrintEntryCounts(device->counts());
  std::printf("calls handed to the driver: %lu, drawn by the engine: %lu\n",
              (unsigned long)device->counts().driver, (unsigned long)device->counts().software);
  auto faults = world.Board().Faults();
  if (faults.Total() - faults.races)
    std::printf("board faults: %u\n", faults.Total() - faults.races);
  // The board runs in its checking mode: CPU accesses to video memory the
  // engine was still working on.
  std::printf("races: %u\n", faults.races);
  std::printf("mismatched pixels: %llu\n", (unsigned long long)mismatched);
  return mismatched || faults.races ? 1 : 0;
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
  z9sim::AddModeOption(app, &o->mode);
  z9sim::AddChipOption(app, &o->chip);
  z9sim::AddOutOption(app, &o->outDir, "folder for the pictures of a mismatch")
      ->type_name("DIR")
      ->default_str("out");
  app.add_option("--out-dir", o->outDir)->group("");  // the former name of --out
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
