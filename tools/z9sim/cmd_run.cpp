// z9sim run: draws a scene through the driver on an emulated board (or on
// the software reference) and saves what the monitor shows as a PNG.
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "command.h"
#include "engine/frontend/canvas.h"
#include "engine/software_calls.h"
#include "engine/frontend/scenes.h"
#include "options.h"
#include "world.h"

namespace {

using z9::frontend::Canvas;

void Usage(FILE* out) {
  std::fprintf(out,
               "usage: z9sim run SCENE [--mode WxHxBPP@HZ] [--chip A|B|C] [--reference]\n"
               "                 [--out FILE.png] [--summary]\n\n"
               "Draws SCENE through the front end and writes the picture (default\n"
               "out/SCENE.png). With --reference the scene is drawn entirely by the\n"
               "engine's software routines on a plain bitmap of the mode's size and\n"
               "depth; otherwise the driver draws it on a board of the chosen chip\n"
               "(default B) and the picture is the board's scan-out. The default mode\n"
               "is 800x600x32@60. --summary prints what the driver did: drawing calls by\n"
               "entry point, engine commands and kicks, and calls it handed back to\n"
               "the engine's software routines.\n\n"
               "A scene of several frames writes one picture per frame, FILE-1.png,\n"
               "FILE-2.png... (default out/SCENE-1.png...), and prints what each shows.\n"
               "The pointer scene sets one pointer shape per frame: arrows and\n"
               "crosshairs at the marked positions, corners and edges go to the\n"
               "hardware pointer where the mode has one; the colour arrow and the\n"
               "64-row arrow are declined by the driver and drawn by the front end onto\n"
               "the picture. The reference shows no pointer.\n\nscenes:\n");
  // Lists the scenes from the front end's own table, so a scene added there shows up here without
  // an edit.
  for (const z9::frontend::Scene& s : z9::frontend::Scenes())
    std::fprintf(out, "  %-10s %s\n", s.name, s.summary);
}

const char* ChipName(z9::miniport::Chip chip) {
  switch (chip) {
    case z9::miniport::Chip::A: return "A";
    case z9::miniport::Chip::B: return "B";
    case z9::miniport::Chip::C: return "C";
  }
  return "?";
}

// Indexes without a case share one label, so "other" can appear several times in a summary, once
// for each such index that was called.
const char* EntryName(ULONG index) {
  switch (index) {
    case INDEX_DrvBitBlt: return "DrvBitBlt";
    case INDEX_DrvCopyBits: return "DrvCopyBits";
    case INDEX_DrvPaint: return "DrvPaint";
    case INDEX_DrvStretchBlt: return "DrvStretchBlt";
    case INDEX_DrvTextOut: return "DrvTextOut";
    case INDEX_DrvFillPath: return "DrvFillPath";
    case INDEX_DrvStrokePath: return "DrvStrokePath";
    case INDEX_DrvLineTo: return "DrvLineTo";
    default: return "other";
  }
}

// What the driver did for the scene: drawing calls by entry point, the
// engine's commands and kicks, and the calls it handed back to the engine
// (software-routine calls beyond those the front end made itself).
void PrintSummary(const z9sim::ModeChoice& mode, z9::miniport::Chip chip, const Canvas& canvas,
                  z9::board::Board& board, const z9::eng::SoftwareCallCounts& before) {
  const Canvas::Counts& counts = canvas.counts();
  std::printf("mode %lux%lux%lu@%lu, chip %s\n", mode.width, mode.height, mode.bpp, mode.hz,
              ChipName(chip));
  std::printf("drawing calls to the driver: %lu", (unsigned long)counts.driver);
  // sep is also the flag for "something was printed": it starts as " (" and becomes ", " after the
  // first entry. The test on *sep after the loop therefore closes the parenthesis only if one was
  // opened, and a count of 0 stands alone.
  const char* sep = " (";
  for (ULONG i = 0; i < INDEX_LAST; ++i) {
    if (!counts.byEntry[i]) continue;
    std::printf("%s%s %lu", sep, EntryName(i), (unsigned long)counts.byEntry[i]);
    sep = ", ";
  }
  std::printf("%s\n", *sep == ',' ? ")" : "");
  std::printf("drawn by the engine without the driver: %lu\n", (unsigned long)counts.software);
  std::printf("engine commands: %llu, kicks: %llu, faults: %u\n",
              (unsigned long long)board.CommandsExecuted(),
              (unsigned long long)board.BatchesExecuted(), board.Faults().Total());
  z9::eng::SoftwareCallCounts after = z9::eng::SoftwareCalls();
  // The counters keep running, so the scene's share is the growth since the snapshot, less the
  // calls the front end made itself. With 10 before, 25 after and 4 by the front end, the driver
  // handed back 11.
  ULONG handedBack = after.Total() - before.Total() - counts.software;
  std::printf("fallbacks to the engine's software routines: %lu\n", (unsigned long)handedBack);
  std::printf("software routine calls in all:");
  sep = " ";
  // Unlike the fallback figure above, these differences include the front end's own calls.
  // Routines that were not called are left out, and sep again tells whether the list stayed empty.
  for (int i = 0; i < z9::eng::kSoftwareRoutines; ++i) {
    ULONG n = after.calls[i] - before.calls[i];
    if (!n) continue;
    std::printf("%s%s %lu", sep, z9::eng::SoftwareRoutineName(z9::eng::SoftwareRoutine(i)),
                (unsigned long)n);
    sep = ", ";
  }
  std::printf("%s\n", *sep == ',' ? "" : " none");
}

// 0 means that no bitmap format fits, and Run then refuses the mode with status 2. Only the
// reference path asks; on a board it is Enable that accepts or rejects the depth.
ULONG FormatForBpp(unsigned long bpp) {
  switch (bpp) {
    case 8: return BMF_8BPP;
    case 16: return BMF_16BPP;
    case 24: return BMF_24BPP;
    case 32: return BMF_32BPP;
    default: return 0;
  }
}

// Arguments and the scene name are checked before a board is started, so mistakes there return 2
// early. A missing driver gives 3 and other failures give 1.
int Run(const std::vector<std::string>& args) {
  z9::miniport::MiniportConfig config;
  z9sim::ModeChoice mode;
  bool reference = false;
  bool summary = false;
  std::string scene, out;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--help" || a == "-h") {
      Usage(stdout);
      return 0;
    } else if (a == "--reference") {
      reference = true;
    } else if (a == "--summary") {
      summary = true;
    } else if (a == "--mode" && i + 1 < args.size()) {
      if (!z9sim::ParseMode(args[++i], &mode)) {
        std::fprintf(stderr, "z9sim run: bad mode '%s' (WxHxBPP@HZ)\n", args[i].c_str());
        return 2;
      }
    } else if (a == "--chip" && i + 1 < args.size()) {
      if (!z9sim::ParseChip(args[++i], &config.chip)) {
        std::fprintf(stderr, "z9sim run: unknown chip '%s' (A, B or C)\n", args[i].c_str());
        return 2;
      }
    } else if (a == "--out" && i + 1 < args.size()) {
      out = args[++i];
    } else if (scene.empty() && !a.empty() && a[0] != '-') {
      // Only one scene is taken: a second bare word fails the scene.empty() test and is reported
      // as unexpected.
      scene = a;
    } else {
      std::fprintf(stderr, "z9sim run: unexpected argument '%s'\n", a.c_str());
      Usage(stderr);
      return 2;
    }
  }
  if (scene.empty()) {
    Usage(stderr);
    return 2;
  }
  const z9::frontend::Scene* s = z9::frontend::FindScene(scene);
  if (!s) {
    std::fprintf(stderr, "z9sim run: unknown scene '%s' (try 'z9sim run --help')\n",
                 scene.c_str());
    return 2;
  }
  if (!mode.given) mode = z9sim::ModeChoice{true, 800, 600, 32, 60};
  // The -ref suffix keeps the default reference picture from overwriting the driver's picture of
  // the same scene.
  if (out.empty()) out = "out/" + scene + (reference ? "-ref" : "") + ".png";

  std::string error;
  // Pictures are kept out here because the canvas, session and world end with their branch below,
  // while the files are written after it.
  z9::Image picture;
  std::vector<std::pair<std::string, z9::Image>> frames;  // (what it shows, picture)
  // Has to run after s->draw and while the canvas is alive. A scene without a frame function
  // yields one picture. Otherwise frame(canvas, k) is called first for each k and the picture is
  // read after it, so each description is paired with the state that call left behind.
  auto takePictures = [&](Canvas& canvas) {
    if (!s->frame) {
      picture = canvas.Picture();
      return;
    }
    for (int k = 0; k < s->frameCount; ++k) {
      std::string what = s->frame(canvas, k);
      frames.emplace_back(what, canvas.Picture());
    }
  };
  if (reference) {
    // No board or driver is started on this path, so --chip and --summary have no effect with
    // --reference.
    ULONG format = FormatForBpp(mode.bpp);
    if (!format) {
      std::fprintf(stderr, "z9sim run: no reference format for %lu bpp\n", mode.bpp);
      return 2;
    }
    auto canvas = Canvas::Reference(SIZEL{LONG(mode.width), LONG(mode.height)}, format);
    if (!canvas) {
      std::fprintf(stderr, "z9sim run: cannot make a %lux%lu reference bitmap\n", mode.width,
                   mode.height);
      return 1;
    }
    if (!s->draw(*canvas, &error)) {
      std::fprintf(stderr, "z9sim run: %s\n", error.c_str());
      return 1;
    }
    takePictures(*canvas);
  } else {
    z9::World world(config);
    if (!world.Start(&error)) {
      std::fprintf(stderr, "z9sim run: the board did not start: %s\n", error.c_str());
      return 1;
    }
    auto session = z9::DriverSession::Open(world, z9::DriverPath(), &error);
    if (!session) {
      std::fprintf(stderr, "z9sim run: no driver available: %s\n", error.c_str());
      return 3;
    }
    if (!session->Enable(ULONG(mode.width), ULONG(mode.height), ULONG(mode.bpp), ULONG(mode.hz),
                         &error)) {
      std::fprintf(stderr, "z9sim run: the driver did not enable the mode: %s\n", error.c_str());
      return 1;
    }
    // The lambda refers to world, so world must outlive the canvas. Declaring world, session and
    // canvas in this order gives that, as they are destroyed in reverse.
    auto canvas = Canvas::OnDevice(session->Device(), [&] { return world.Board().ScanOut(); });
    if (!canvas) {
      std::fprintf(stderr, "z9sim run: the driver's device has no screen surface\n");
      return 1;
    }
    // Taken after the mode is enabled and the canvas made, so software calls during setup are not
    // charged to the scene.
    const z9::eng::SoftwareCallCounts before = z9::eng::SoftwareCalls();
    if (!s->draw(*canvas, &error)) {
      std::fprintf(stderr, "z9sim run: %s\n", error.c_str());
      return 1;
    }
    takePictures(*canvas);
    // Comes after takePictures so that the drawing done for the frames of a multi-frame scene is
    // counted too.
    if (summary) PrintSummary(mode, config.chip, *canvas, world.Board(), before);
    // Faults only cause a warning; the picture is still written and the exit status stays as it
    // was.
    auto faults = world.Board().Faults();
    if (faults.Total())
      std::fprintf(stderr, "z9sim run: the board counted %u faults\n", faults.Total());
  }
  std::error_code ec;
  std::filesystem::path parent = std::filesystem::path(out).parent_path();
  // A bare file name has an empty parent and needs no directory. The error_code form does not
  // throw, and ec is not examined: if the directory is missing, WritePng fails below and reports
  // it.
  if (!parent.empty()) std::filesystem::create_directories(parent, ec);
  if (!s->frame) {
    // The name is used just as given here, with no extension added, unlike the numbered files
    // below.
    if (!z9::WritePng(picture, out, &error)) {
      std::fprintf(stderr, "z9sim run: %s\n", error.c_str());
      return 1;
    }
    std::printf("%s: %dx%d\n", out.c_str(), picture.width, picture.height);
    return 0;
  }
  // FILE.png becomes FILE-1.png, FILE-2.png...
  std::filesystem::path base(out);
  // Splits the name so that the number goes before the extension: "shots/a.png" gives "shots/a"
  // and ".png", and the first file is shots/a-1.png. A name without an extension gets .png.
  std::string stem = (base.parent_path() / base.stem()).string();
  std::string ext = base.has_extension() ? base.extension().string() : std::string(".png");
  // k counts from 0 and the file names from 1. A failed write stops the loop, leaving the files
  // already written in place.
  for (size_t k = 0; k < frames.size(); ++k) {
    std::string file = stem + "-" + std::to_string(k + 1) + ext;
    if (!z9::WritePng(frames[k].second, file, &error)) {
      std::fprintf(stderr, "z9sim run: %s\n", error.c_str());
      return 1;
    }
    std::printf("%s: %dx%d: %s\n", file.c_str(), frames[k].second.width,
                frames[k].second.height, frames[k].first.c_str());
  }
  return 0;
}

}  // namespace

Z9SIM_COMMAND(run, "run", "draw a scene and save what the monitor shows as a PNG", Run);
