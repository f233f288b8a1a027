// z9sim run: draws a scene through the driver on an emulated board (or on
// the software reference) and saves what the monitor shows as a PNG.
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "command.h"
#include "entry_counts.h"
#include "engine/frontend/canvas.h"
#include "engine/software_calls.h"
#include "engine/frontend/picture.h"
#include "engine/frontend/scenes.h"
#include "ddraw_scene.h"
#include "driver_world.h"
#include "options.h"
#include "world.h"

namespace {

using z9::frontend::Canvas;

// Draws one scene on a Canvas and writes it as one PNG, or as one per frame when the scene has a
// frame function. After handing DirectDraw scenes to their own routine, Run picks a canvas: a
// software reference bitmap, or the driver's device, whose picture is the board's scan-out. Both
// go through the same draw and takePictures steps, which keeps their pictures comparable. Pictures
// are held in memory while the canvas and its board exist and are written only once drawing has
// succeeded.
constexpr const char* kName = "run";

constexpr const char* kFooter =
    "Draws SCENE through the front end and writes the picture (default\n"
    "out/SCENE.png, out/SCENE-ref.png with --reference); missing folders are\n"
    "created. With --reference the scene is drawn entirely by the engine's\n"
    "software routines on a plain bitmap of the mode's size and depth (at\n"
    "8 bpp with the palette the driver sets, shown through the board's DAC, so\n"
    "that it compares with the driver's picture as it stands);\n"
    "otherwise the driver draws it on a board of the chosen chip and the\n"
    "picture is the board's scan-out. --summary prints what the driver did:\n"
    "drawing calls by entry point, engine commands and kicks, and calls it\n"
    "handed back to the engine's software routines.\n\n"
    "A scene of several frames writes one picture per frame, FILE-1.png,\n"
    "FILE-2.png... (default out/SCENE-1.png...), and prints what each shows.\n"
    "The pointer scene sets one pointer shape per frame: arrows and\n"
    "crosshairs at the marked positions, corners and edges go to the\n"
    "hardware pointer where the mode has one; the colour arrow and the\n"
    "64-row arrow are declined by the driver and drawn by the front end onto\n"
    "the picture. The reference shows no pointer.";

// The scene table supplies most lines, so a scene added there is listed without a change here. The
// DirectDraw and video entries come from constants of their own and are appended by hand.
std::string SceneList() {
  std::string text = "scenes:";
  for (const z9::frontend::Scene& s : z9::frontend::Scenes())
    text += std::string("\n  ") + s.name + "  " + s.summary;
  text += std::string("\n  ") + z9sim::kDirectDrawScene + "  " + z9sim::kDirectDrawSummary;
  text += std::string("\n  video  ") + z9sim::kVideoSummary;
  return text;
}

// What the driver did for the scene: drawing calls by entry point, the
// engine's commands and kicks, and the calls it handed back to the engine
// (software-routine calls beyond those the front end made itself).
void PrintSummary(const z9sim::ModeChoice& mode, z9::miniport::Chip chip, const Canvas& canvas,
                  z9::board::Board& board, const z9::eng::SoftwareCallCounts& before) {
  const Canvas::Counts& counts = canvas.counts();
  std::printf("mode %s, chip %s\n", mode.Name().c_str(), z9sim::ChipName(chip));
  std::printf("drawing calls to the driver: %lu", (unsigned long)counts.driver);
  // The separator doubles as a flag: it turns into ", " after the first entry printed, so the test
  // after the loop closes the parenthesis only if one was opened.
  const char* sep = " (";
  for (ULONG i = 0; i < INDEX_LAST; ++i) {
    if (!counts.byEntry[i]) continue;
    std::printf("%s%s %lu", sep, z9sim::EntryName(i), (unsigned long)counts.byEntry[i]);
    sep = ", ";
  }
  std::printf("%s\n", *sep == ',' ? ")" : "");
  z9sim::PrintEntryCounts(counts);
  std::printf("drawn by the engine without the driver: %lu\n", (unsigned long)counts.software);
  std::printf("engine commands: %llu, kicks: %llu, faults: %u\n",
              (unsigned long long)board.CommandsExecuted(),
              (unsigned long long)board.BatchesExecuted(), board.Faults().Total());
  z9::eng::SoftwareCallCounts after = z9::eng::SoftwareCalls();
  // The counters keep running from before the scene, so the snapshot is subtracted, and so are the
  // calls the front end made itself. With 10 before, 25 after and 4 by the front end, 11 were
  // handed back.
  ULONG handedBack = after.Total() - before.Total() - counts.software;
  std::printf("fallbacks to the engine's software routines: %lu\n", (unsigned long)handedBack);
  std::printf("software routine calls in all:");
  // Same device as above: a separator still unchanged after the loop means no routine was called,
  // and " none" is printed.
  sep = " ";
  for (int i = 0; i < z9::eng::kSoftwareRoutines; ++i) {
    ULONG n = after.calls[i] - before.calls[i];
    if (!n) continue;
    std::printf("%s%s %lu", sep, z9::eng::SoftwareRoutineName(z9::eng::SoftwareRoutine(i)),
                (unsigned long)n);
    sep = ", ";
  }
  std::printf("%s\n", *sep == ',' ? "" : " none");
}

// Returns 0 for a depth without a bitmap format. The BMF values used here are nonzero, so Run can
// take 0 as the error.
ULONG FormatForBpp(unsigned long bpp) {
  switch (bpp) {
    case 8: return BMF_8BPP;
    case 16: return BMF_16BPP;
    case 24: return BMF_24BPP;
    case 32: return BMF_32BPP;
    default: return 0;
  }
}

struct RunOptions {
  std::string scene, out;
  z9sim::ModeChoice mode;
  z9::miniport::Chip chip = z9::miniport::Chip::B;
  bool reference = false, summary = false;
};

// Takes its options by value because it fills in the default output name itself.
int Run(RunOptions o) {
  using z9sim::Fail;
  // Tested before the table lookup, which would report these names as unknown. The default name is
  // worked out in the call because o.out has not been filled in yet.
  if (z9sim::IsDirectDrawScene(o.scene))
    return z9sim::RunDirectDrawScene(
        kName, o.scene, o.chip, o.mode, o.reference,
        o.out.empty() ? "out/" + o.scene + (o.reference ? "-ref" : "") + ".png" : o.out);
  const z9::frontend::Scene* s = z9::frontend::FindScene(o.scene);
  if (!s)
    return Fail(kName, z9sim::kExitUsage,
                "unknown scene '" + o.scene + "' (try 'z9sim run --help')");
  // Scene "pointer" gives out/pointer.png, or out/pointer-ref.png with --reference, so the two do
  // not overwrite each other.
  if (o.out.empty()) o.out = "out/" + o.scene + (o.reference ? "-ref" : "") + ".png";
  std::string error;
  if (!z9sim::MakeParentFolders(o.out, &error)) return Fail(kName, z9sim::kExitFailure, error);

  z9::Image picture;
  std::vector<std::pair<std::string, z9::Image>> frames;  // (what it shows, picture)
  // The starting value of 8 means no cutting; only the 8-bpp reference branch changes it.
  int dacBits = 8;  // an 8-bpp reference is shown through the board's DAC
  // Captures dacBits by reference, so it sees the value that branch sets after this point.
  auto shown = [&](Canvas& canvas) {
    z9::Image p = canvas.Picture();
    if (dacBits < 8) z9::frontend::CutToDacWidth(&p, dacBits);
    return p;
  };
  // Call it after the scene's draw. For a scene with frames, frame k is put on the canvas first
  // and the picture taken next; all frames share one canvas, so they have to run in order.
  auto takePictures = [&](Canvas& canvas) {
    if (!s->frame) {
      picture = shown(canvas);
      return;
    }
    for (int k = 0; k < s->frameCount; ++k) {
      std::string what = s->frame(canvas, k);
      frames.emplace_back(what, shown(canvas));
    }
  };
  if (o.reference) {
    ULONG format = FormatForBpp(o.mode.bpp);
    if (!format)
      return Fail(kName, z9sim::kExitUsage,
                  "no reference format for " + std::to_string(o.mode.bpp) + " bpp (8, 16, 24 or 32)");
    std::unique_ptr<Canvas> canvas;
    z9sim::DriverWorld w;
    if (format == BMF_8BPP) {
      // The palette is the one the driver sets, so that the reference and
      // the driver's picture compare as they stand.
      if (int status = z9sim::OpenDriverWorld(kName, o.chip, o.mode, &w)) return status;
      // The driver is opened here for its palette and DAC width; the scene itself is drawn on the
      // reference canvas made from this device.
      auto device = Canvas::OnDevice(w.session->Device(), [&] { return w.world->Board().ScanOut(); });
      if (!device) return Fail(kName, z9sim::kExitFailure, "the driver's device has no screen surface");
      canvas = Canvas::ReferenceLike(*device);
      dacBits = int(w.world->Board().Mode().dacBits);
    } else {
      // The other depths need no palette, so this path works without opening a driver.
      canvas = Canvas::Reference(SIZEL{LONG(o.mode.width), LONG(o.mode.height)}, format);
    }
    if (!canvas)
      return Fail(kName, z9sim::kExitFailure, "cannot make a reference bitmap of " + o.mode.Name());
    if (!s->draw(*canvas, &error)) return Fail(kName, z9sim::kExitFailure, error);
    takePictures(*canvas);
  } else {
    z9sim::DriverWorld w;
    if (int status = z9sim::OpenDriverWorld(kName, o.chip, o.mode, &w)) return status;
    z9::World& world = *w.world;
    // The closure is how the canvas gets its picture: a fresh scan-out at each request. It refers
    // to the world, so w is declared first and outlives the canvas.
    auto canvas = Canvas::OnDevice(w.session->Device(), [&] { return world.Board().ScanOut(); });
    if (!canvas) return Fail(kName, z9sim::kExitFailure, "the driver's device has no screen surface");
    // Taken after the driver and canvas are set up, so that software calls made during the set-up
    // do not count for the scene.
    const z9::eng::SoftwareCallCounts before = z9::eng::SoftwareCalls();
    if (!s->draw(*canvas, &error)) return Fail(kName, z9sim::kExitFailure, error);
    takePictures(*canvas);
    // Comes after takePictures so that calls made while the frames were drawn are included.
    if (o.summary) PrintSummary(o.mode, o.chip, *canvas, world.Board(), before);
    auto faults = world.Board().Faults();
    // Only a warning: Fail is used for its message and its result is dropped, so the pictures are
    // still written and the run can end with 0.
    if (faults.Total())
      Fail(kName, 0, "the board counted " + std::to_string(faults.Total()) + " faults");
  }
  if (!s->frame) {
    if (!z9::WritePng(picture, o.out, &error)) return Fail(kName, z9sim::kExitFailure, error);
    std::printf("%s: %dx%d\n", o.out.c_str(), picture.width, picture.height);
    return 0;
  }
  // FILE.png becomes FILE-1.png, FILE-2.png...
  std::filesystem::path base(o.out);
  // The folder has to be joined on again because stem() drops it. "out/pointer.png" gives
  // "out/pointer", and the files become out/pointer-1.png, out/pointer-2.png and so on; a name
  // without an extension gets .png.
  std::string stem = (base.parent_path() / base.stem()).string();
  std::string ext = base.has_extension() ? base.extension().string() : std::string(".png");
  for (size_t k = 0; k < frames.size(); ++k) {
    std::string file = stem + "-" + std::to_string(k + 1) + ext;
    // A failure part of the way through leaves the frames already written in place.
    if (!z9::WritePng(frames[k].second, file, &error)) return Fail(kName, z9sim::kExitFailure, error);
    std::printf("%s: %dx%d: %s\n", file.c_str(), frames[k].second.width,
                frames[k].second.height, frames[k].first.c_str());
  }
  return 0;
}

z9sim::CommandRun Define(CLI::App& app) {
  auto o = std::make_shared<RunOptions>();
  app.add_option("SCENE", o->scene, "the scene to draw (listed below)")->required();
  z9sim::AddModeOption(app, &o->mode);
  z9sim::AddChipOption(app, &o->chip);
  z9sim::AddFlag(app, "--reference", &o->reference, "draw with the engine's software routines only");
  z9sim::AddFlag(app, "--summary", &o->summary, "print what the driver did");
  z9sim::AddOutOption(app, &o->out, "the picture to write (default out/SCENE.png)");
  // The scene list is joined to the help text when the command is defined, so SceneList must work
  // without a board or driver.
  app.footer(std::string(kFooter) + "\n\n" + SceneList());
  return [o] { return Run(*o); };
}

}  // namespace

Z9SIM_COMMAND(run, "run", "draw a scene and save what the monitor shows as a PNG", Define);
