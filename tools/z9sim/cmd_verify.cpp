// z9sim verify: draws the same calls through the driver on an emulated
// board and on the software reference, and compares the pictures.
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <cstdlib>
#include <memory>

#include "command.h"
#include "engine/frontend/canvas.h"
#include "engine/frontend/picture.h"
#include "engine/frontend/scenes.h"
#include "options.h"
#include "world.h"

namespace {

using z9::frontend::Canvas;

void Usage(FILE* out) {
  std::fprintf(out,
               "usage: z9sim verify SCENE [options]\n"
               "       z9sim verify --random N --seed S [--case K] [options]\n\n"
               "options: [--mode WxHxBPP@HZ] [--chip A|B|C] [--out-dir DIR]\n\n"
               "Draws a scene, or N seeded random cases (each a background and one\n"
               "operation), through the driver on a board (default chip B, mode\n"
               "640x480x32@60) and on the software reference, and compares what the\n"
               "monitor shows with the reference bitmap. --case K replays case K only.\n"
               "A mismatch prints the case, its operation and the first differing\n"
               "pixel and writes DIR/NAME-expected.png, -actual.png and -diff.png\n"
               "(DIR defaults to out). The board runs in its checking mode and the\n"
               "line before the last is 'races: R', the CPU accesses to video memory\n"
               "the engine was still working on. The last line is 'mismatched pixels: K';\n"
               "the exit status is 0 only when K and R are 0, 1 when pixels differ or a\n"
               "race was seen, 2 for bad\n"
               "arguments and 3 when no driver is available.\n");
}

bool ParseCount(const std::string& text, unsigned long* value) {
  char* end = nullptr;
  *value = std::strtoul(text.c_str(), &end, 10);
  return !text.empty() && end && *end == '\0';
}

int Verify(const std::vector<std::string>& args) {
  z9::miniport::MiniportConfig config;
  z9sim::ModeChoice mode;
  std::string scene, outDir = "out";
  unsigned long random = 0, seed = 1, only = 0;
  bool randomGiven = false, caseGiven = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    bool next = i + 1 < args.size();
    if (a == "--help" || a == "-h") {
      Usage(stdout);
      return 0;
    } else if (a == "--mode" && next) {
      if (!z9sim::ParseMode(args[++i], &mode)) {
        std::fprintf(stderr, "z9sim verify: bad mode '%s' (WxHxBPP@HZ)\n", args[i].c_str());
        return 2;
      }
    } else if (a == "--chip" && next) {
      if (!z9sim::ParseChip(args[++i], &config.chip)) {
        std::fprintf(stderr, "z9sim verify: unknown chip '%s' (A, B or C)\n", args[i].c_str());
        return 2;
      }
    } else if (a == "--random" && next && ParseCount(args[i + 1], &random)) {
      randomGiven = true;
      ++i;
    } else if (a == "--seed" && next && ParseCount(args[i + 1], &seed)) {
      ++i;
    } else if (a == "--case" && next && ParseCount(args[i + 1], &only)) {
      caseGiven = true;
      ++i;
    } else if (a == "--out-dir" && next) {
      outDir = args[++i];
    } else if (scene.empty() && !randomGiven && !a.empty() && a[0] != '-') {
      scene = a;
    } else {
      std::fprintf(stderr, "z9sim verify: unexpected argument '%s'\n", a.c_str());
      Usage(stderr);
      return 2;
    }
  }
  const z9::frontend::Scene* s = nullptr;
  if (randomGiven == !scene.empty()) {
    Usage(stderr);
    return 2;
  }
  if (!scene.empty() && !(s = z9::frontend::FindScene(scene))) {
    std::fprintf(stderr, "z9sim verify: unknown scene '%s'\n", scene.c_str());
    return 2;
  }
  if (caseGiven && only >= random) {
    std::fprintf(stderr, "z9sim verify: case %lu is not among the %lu cases\n", only, random);
    return 2;
  }
  if (!mode.given) mode = z9sim::ModeChoice{true, 640, 480, 32, 60};

  std::string error;
  z9::World world(config);
  if (!world.Start(&error)) {
    std::fprintf(stderr, "z9sim verify: the board did not start: %s\n", error.c_str());
    return 1;
  }
  auto session = z9::DriverSession::Open(world, z9::DriverPath(), &error);
  if (!session) {
    std::fprintf(stderr, "z9sim verify: no driver available: %s\n", error.c_str());
    return 3;
  }
  if (!session->Enable(ULONG(mode.width), ULONG(mode.height), ULONG(mode.bpp), ULONG(mode.hz),
                       &error)) {
    std::fprintf(stderr, "z9sim verify: the driver did not enable the mode: %s\n",
                 error.c_str());
    return 1;
  }
  auto device = Canvas::OnDevice(session->Device(), [&] { return world.Board().ScanOut(); });
  if (!device) {
    std::fprintf(stderr, "z9sim verify: the driver's device has no screen surface\n");
    return 1;
  }
  auto reference = Canvas::ReferenceLike(*device);
  if (!reference) {
    std::fprintf(stderr, "z9sim verify: cannot make the reference bitmap\n");
    return 1;
  }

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
    std::error_code ec;
    std::filesystem::create_directories(outDir, ec);
    std::string prefix = outDir + "/verify-" + name;
    if (!z9::frontend::WriteComparisonPngs(prefix, expected, actual, &error))
      std::fprintf(stderr, "z9sim verify: %s\n", error.c_str());
  };

  if (s) {
    if (!s->draw(*device, &error) || !s->draw(*reference, &error)) {
      std::fprintf(stderr, "z9sim verify: %s\n", error.c_str());
      return 1;
    }
    check(scene, "scene " + scene);
  } else {
    for (unsigned long k = caseGiven ? only : 0; k < (caseGiven ? only + 1 : random); ++k) {
      std::string what = z9::frontend::DrawRandomCase(*device, uint32_t(seed), uint32_t(k));
      z9::frontend::DrawRandomCase(*reference, uint32_t(seed), uint32_t(k));
      check("seed-" + std::to_string(seed) + "-case-" + std::to_string(k), what);
    }
  }
  std::printf("calls handed to the driver: %lu, drawn by the engine: %lu\n",
              (unsigned long)device->counts().driver, (unsigned long)device->counts().software);
  auto faults = world.Board().Faults();
  if (faults.Total() - faults.races) std::printf("board faults: %u\n", faults.Total() - faults.races);
  // The board runs in its checking mode: CPU accesses to video memory the
  // engine was still working on.
  std::printf("races: %u\n", faults.races);
  std::printf("mismatched pixels: %llu\n", (unsigned long long)mismatched);
  return mismatched || faults.races ? 1 : 0;
}

}  // namespace

Z9SIM_COMMAND(verify, "verify", "compare the driver's picture with the software reference",
              Verify);
