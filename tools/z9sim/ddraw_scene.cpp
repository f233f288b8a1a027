/*
 * Draws DirectDraw scenes frame by frame, either writing one PNG per frame or comparing an
 * emulated board with a software model. A scene name is first turned into a recipe holding a
 * factory for the scene, whether it needs the flat panel, and whether the runtime's blit counts
 * are printed. The board path then opens a world, a driver session and two stacked canvases, while
 * the model path builds a canvas over a reference bitmap. Both canvases take the same setup and
 * frame calls, so one scene can drive either.
 */
#include "ddraw_scene.h"

#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>

#include "command.h"
#include "driver_world.h"
#include "engine/directdraw/runtime.h"
#include "engine/frontend/canvas.h"
#include "engine/frontend/ddraw_scene.h"
#include "engine/frontend/picture.h"

namespace z9sim {
namespace {

using z9::frontend::Canvas;
using z9::frontend::DirectDrawCanvas;
using z9::frontend::DirectDrawScene;
using z9::frontend::OverlayFormat;
using z9::frontend::PanelView;
using z9::frontend::VideoScene;

// A scene of frames drawn through a DirectDraw canvas.
struct FrameScene {
  // Must succeed before the first frame call; on false the callers report the string and draw
  // nothing.
  std::function<bool(DirectDrawCanvas&, std::string*)> setup;
  std::function<std::string(DirectDrawCanvas&, int)> frame;
  int frames = 0;
};

template <typename Scene, typename... Args>
FrameScene MakeFrameScene(Args... args) {
  // Both closures share this one scene, so what Setup stores is there for Frame. The scene lives
  // as long as either closure, and each MakeFrameScene call makes a separate one.
  auto scene = std::make_shared<Scene>(args...);
  return {[scene](DirectDrawCanvas& dd, std::string* error) { return scene->Setup(dd, error); },
          [scene](DirectDrawCanvas& dd, int k) { return scene->Frame(dd, k); }, Scene::kFrames};
}

// What a run needs besides the scene: the panel the monitor is (none: the
// mode's own size) and how to make the scene.
struct SceneKind {
  // A factory rather than a scene, because verification needs two independent instances, one per
  // canvas.
  std::function<FrameScene()> make;
  bool panel = false;
  bool printRuntime = false;
};

// The panel of video-panel: 1280 x 1024, expansion codes 7 and 8, which
// double a 640 x 480 desktop and centre it 32 lines down.
z9::miniport::MiniportConfig PanelConfig(z9::miniport::Chip chip) {
  z9::miniport::MiniportConfig config;
  config.chip = chip;
  config.panel.active = true;
  config.panel.width = 1280;
  config.panel.height = 1024;
  config.panel.mode = 2;
  config.panel.horizontalCode = 7;
  config.panel.verticalCode = 8;
  return config;
}
// Must agree with PanelConfig, since the model uses this view while the board uses that
// configuration. Doubling 640 x 480 gives 1280 x 960, which leaves 1024 - 960 = 64 spare lines, 32
// of them above the picture.
constexpr PanelView kPanelView = {1280, 1024, 2, 1, 2, 1, 0, 32};

struct VideoVariant {
  const char* name;
  OverlayFormat format;
  bool panel;
};
constexpr VideoVariant kVideoVariants[] = {
    {"video", OverlayFormat::Yuy2, false},
    {"video-uyvy", OverlayFormat::Uyvy, false},
    {"video-rgb16", OverlayFormat::Rgb565, false},
    {"video-panel", OverlayFormat::Yuy2, true},
};

const VideoVariant* FindVideo(const std::string& name) {
  for (const VideoVariant& v : kVideoVariants)
    if (name == v.name) return &v;
  return nullptr;
}

SceneKind KindOf(const std::string& scene) {
  if (const VideoVariant* v = FindVideo(scene)) {
    const OverlayFormat format = v->format;
    return {[format] { return MakeFrameScene<VideoScene>(format); }, v->panel, false};
  }
  // Any name outside the video table ends up here, so callers must have checked the name
  // beforehand.
  return {[] { return MakeFrameScene<DirectDrawScene>(); }, false, true};
}

ULONG FormatFor(unsigned long bpp) {
  switch (bpp) {
    case 8: return BMF_8BPP;
    case 16: return BMF_16BPP;
    case 32: return BMF_32BPP;
    // Zero means no format; at 24 bpp, for example, the reference run stops with a usage error.
    default: return 0;
  }
}

// FILE.png becomes FILE-K.png.
std::string FramePath(const std::string& out, int k) {
  // With k = 2, "out/clip.png" gives "out/clip-2.png", and "out/clip" without an extension gives
  // the same.
  std::filesystem::path base(out);
  std::string ext = base.has_extension() ? base.extension().string() : std::string(".png");
  return (base.parent_path() / base.stem()).string() + "-" + std::to_string(k) + ext;
}

// A board with the driver in the mode; on the panel, a 640 x 480 desktop
// at the mode's depth and rate.
struct SceneWorld {
  // Members are destroyed in reverse order, so the canvases go before the session and the session
  // before the world. Keep this order: the DirectDraw canvas is built on the GDI one, and the
  // session is opened on the world.
  std::unique_ptr<z9::World> world;
  std::unique_ptr<z9::DriverSession> session;
  std::unique_ptr<Canvas> gdi;
  std::unique_ptr<DirectDrawCanvas> dd;
};

int OpenSceneWorld(const char* command, const SceneKind& kind, z9::miniport::Chip chip,
                   const ModeChoice& mode, SceneWorld* out) {
  std::string error;
  if (!kind.panel) {
    DriverWorld w;
    if (int status = OpenDriverWorld(command, chip, mode, &w)) return status;
    // Ownership moves out before the local world goes out of scope; otherwise the board would be
    // destroyed at the end of this branch.
    out->world = std::move(w.world);
    out->session = std::move(w.session);
  } else {
    out->world = std::make_unique<z9::World>(PanelConfig(chip));
    if (!out->world->Start(&error))
      return Fail(command, kExitFailure, "the board did not start: " + error);
    out->session = z9::DriverSession::Open(*out->world, z9::DriverPath(), &error);
    if (!out->session) return Fail(command, 3, "no driver available: " + error);
    // Only depth and rate come from the mode; its width and height are ignored on the panel.
    if (!out->session->Enable(640, 480, ULONG(mode.bpp), ULONG(mode.hz), &error))
      return Fail(command, kExitUsage, "the driver did not enable 640x480 on the panel: " + error);
  }
  z9::board::Board& board = out->world->Board();
  // Holds a reference to the board, so the canvases given this callback depend on the world
  // staying alive.
  auto scanOut = [&board] { return board.ScanOut(); };
  out->gdi = Canvas::OnDevice(out->session->Device(), scanOut);
  if (!out->gdi) return Fail(command, kExitFailure, "the driver's device has no screen surface");
  out->dd = DirectDrawCanvas::OnDevice(*out->gdi, scanOut, &error);
  if (!out->dd) return Fail(command, kExitFailure, error);
  return 0;
}

// The runtime's counts, the board's faults, and apart from them the races
// its checking mode saw (CPU accesses to video memory the engine was still
// working on); true when there were faults or races.
bool PrintRuntime(DirectDrawCanvas& dd, z9::board::Board& board, bool counts) {
  if (z9::eng::DirectDraw* rt = dd.runtime(); rt && counts) {
    const z9::eng::RuntimeCounts& c = rt->counts();
    std::printf("blits drawn by the driver: %u, by the runtime in software: %u, "
                "WASSTILLDRAWING answers retried: %u\n",
                c.driverBlts, c.softwareBlts, c.retries);
  }
  const z9::board::FaultCounts f = board.Faults();
  // The total includes races, so they are subtracted here: a total of 5 with 2 races prints 3
  // faults and 2 races.
  std::printf("board faults: %u\n", f.Total() - f.races);
  std::printf("races: %u\n", f.races);
  return f.Total() != 0;
}

// Stops at the first failure, leaving the files of earlier frames in place. Scenes count frames
// from 0 and file names from 1.
int WriteFrames(const char* command, const FrameScene& scene, DirectDrawCanvas& dd,
                const std::string& out) {
  std::string error;
  if (!scene.setup(dd, &error)) return Fail(command, kExitFailure, error);
  for (int k = 0; k < scene.frames; ++k) {
    std::string what = scene.frame(dd, k);
    z9::Image picture = dd.Picture();
    std::string file = FramePath(out, k + 1);
    if (!z9::WritePng(picture, file, &error)) return Fail(command, kExitFailure, error);
    std::printf("%s: %dx%d: %s\n", file.c_str(), picture.width, picture.height, what.c_str());
  }
  return 0;
}

}  // namespace

bool IsVideoScene(const std::string& name) { return FindVideo(name) != nullptr; }

int RunDirectDrawScene(const char* command, const std::string& scene, z9::miniport::Chip chip,
                       const ModeChoice& mode, bool reference, const std::string& out) {
  const SceneKind kind = KindOf(scene);
  std::string error;
  if (!MakeParentFolders(out, &error)) return Fail(command, kExitFailure, error);
  if (reference) {
    const ULONG format = FormatFor(mode.bpp);
    if (!format) return Fail(command, kExitUsage, "no DirectDraw model for " + mode.Name());
    // The model draws the same 640 x 480 desktop the board would have; the panel view set below
    // does the expansion.
    const SIZEL size = kind.panel ? SIZEL{640, 480} : SIZEL{LONG(mode.width), LONG(mode.height)};
    auto canvas = Canvas::Reference(size, format);
    if (!canvas) return Fail(command, kExitFailure, "cannot make a reference bitmap of " + mode.Name());
    auto model = DirectDrawCanvas::Model(*canvas);
    if (kind.panel) model->SetPanel(kPanelView);
    return WriteFrames(command, kind.make(), *model, out);
  }
  SceneWorld w;
  if (int status = OpenSceneWorld(command, kind, chip, mode, &w)) return status;
  // The status is held back so that the counts and faults are printed even when a frame could not
  // be written. Faults are only reported here and do not change the exit status.
  int status = WriteFrames(command, kind.make(), *w.dd, out);
  PrintRuntime(*w.dd, w.world->Board(), kind.printRuntime);
  return status;
}

int VerifyDirectDrawScene(const char* command, const std::string& scene, z9::miniport::Chip chip,
                          const ModeChoice& mode, const std::string& outDir) {
  const SceneKind kind = KindOf(scene);
  std::string error;
  SceneWorld w;
  if (int status = OpenSceneWorld(command, kind, chip, mode, &w)) return status;
  z9::board::Board& board = w.world->Board();
  auto referenceCanvas = Canvas::ReferenceLike(*w.gdi);
  if (!referenceCanvas) return Fail(command, kExitFailure, "cannot make the reference bitmap");
  auto model = DirectDrawCanvas::Model(*referenceCanvas);
  if (kind.panel) model->SetPanel(kPanelView);
  // Read from the board after the driver has enabled the mode, so the model's colours are cut to
  // the width in use.
  model->SetDacWidth(int(board.Mode().dacBits));
  // Each canvas gets its own scene, so state kept by one sequence cannot leak into the other. Both
  // must be stepped with the same k for the pictures to correspond.
  FrameScene onDevice = kind.make(), inModel = kind.make();
  if (!onDevice.setup(*w.dd, &error) || !inModel.setup(*model, &error))
    return Fail(command, kExitFailure, error);
  uint64_t mismatched = 0;
  for (int k = 0; k < onDevice.frames; ++k) {
    std::string what = onDevice.frame(*w.dd, k);
    inModel.frame(*model, k);
    z9::Image expected = model->Picture();
    z9::Image actual = w.dd->Picture();
    z9::frontend::Comparison c = z9::frontend::ComparePictures(expected, actual);
    std::printf("%s: %llu pixels differ\n", what.c_str(), (unsigned long long)c.mismatched);
    if (!c.mismatched) continue;
    // Sums over frames: 3 differing pixels in one frame and 5 in the next give 8, even at the same
    // positions.
    mismatched += c.mismatched;
    if (!c.sizesDiffer)
      std::printf("  first at (%d, %d): expected %06X, actual %06X\n", c.x, c.y, c.expected, c.actual);
    const std::string prefix = outDir + "/verify-" + scene + "-" + std::to_string(k + 1);
    // A failure to save the pictures is printed but does not end the loop; the frame already
    // counts as mismatched. The folder is made first, and nothing is written if that fails.
    if (!MakeFolders(outDir, &error) ||
        !z9::frontend::WriteComparisonPngs(prefix, expected, actual, &error))
      Fail(command, 0, error);
  }
  const bool faulted = PrintRuntime(*w.dd, board, kind.printRuntime);
  std::printf("mismatched pixels: %llu\n", (unsigned long long)mismatched);
  // Faults or races fail the check even when every picture matches.
  return mismatched || faulted ? kExitFailure : 0;
}

}  // namespace z9sim
