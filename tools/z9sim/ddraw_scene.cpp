#include "ddraw_scene.h"

#include <cstdio>
#include <filesystem>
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

ULONG FormatFor(unsigned long bpp) {
  switch (bpp) {
    case 8: return BMF_8BPP;
    case 16: return BMF_16BPP;
    case 32: return BMF_32BPP;
    default: return 0;
  }
}

// FILE.png becomes FILE-K.png.
std::string FramePath(const std::string& out, int k) {
  std::filesystem::path base(out);
  std::string ext = base.has_extension() ? base.extension().string() : std::string(".png");
  return (base.parent_path() / base.stem()).string() + "-" + std::to_string(k) + ext;
}

// The board's faults, and apart from them the races its checking mode saw
// (CPU accesses to video memory the engine was still working on); true when
// there were any.
bool PrintBoardFaults(z9::board::Board& board) {
  const z9::board::FaultCounts f = board.Faults();
  std::printf("board faults: %u\n", f.Total() - f.races);
  std::printf("races: %u\n", f.races);
  return f.Total() != 0;
}

void PrintRuntime(DirectDrawCanvas& dd, z9::board::Board& board) {
  if (z9::eng::DirectDraw* rt = dd.runtime()) {
    const z9::eng::RuntimeCounts& c = rt->counts();
    std::printf("blits drawn by the driver: %u, by the runtime in software: %u, "
                "WASSTILLDRAWING answers retried: %u\n",
                c.driverBlts, c.softwareBlts, c.retries);
  }
  PrintBoardFaults(board);
}

}  // namespace

int RunDirectDraw(const char* command, z9::miniport::Chip chip, const ModeChoice& mode,
                  bool reference, const std::string& out) {
  std::string error;
  if (!MakeParentFolders(out, &error)) return Fail(command, kExitFailure, error);
  DirectDrawScene scene;
  auto frames = [&](DirectDrawCanvas& dd) -> int {
    if (!scene.Setup(dd, &error)) return Fail(command, kExitFailure, error);
    for (int k = 0; k < DirectDrawScene::kFrames; ++k) {
      std::string what = scene.Frame(dd, k);
      z9::Image picture = dd.Picture();
      std::string file = FramePath(out, k + 1);
      if (!z9::WritePng(picture, file, &error)) return Fail(command, kExitFailure, error);
      std::printf("%s: %dx%d: %s\n", file.c_str(), picture.width, picture.height, what.c_str());
    }
    return 0;
  };
  if (reference) {
    const ULONG format = FormatFor(mode.bpp);
    if (!format) return Fail(command, kExitUsage, "no DirectDraw model for " + mode.Name());
    auto canvas = Canvas::Reference(SIZEL{LONG(mode.width), LONG(mode.height)}, format);
    if (!canvas) return Fail(command, kExitFailure, "cannot make a reference bitmap of " + mode.Name());
    auto model = DirectDrawCanvas::Model(*canvas);
    return frames(*model);
  }
  DriverWorld w;
  if (int status = OpenDriverWorld(command, chip, mode, &w)) return status;
  z9::board::Board& board = w.world->Board();
  auto scanOut = [&] { return board.ScanOut(); };
  auto gdi = Canvas::OnDevice(w.session->Device(), scanOut);
  if (!gdi) return Fail(command, kExitFailure, "the driver's device has no screen surface");
  auto dd = DirectDrawCanvas::OnDevice(*gdi, scanOut, &error);
  if (!dd) return Fail(command, kExitFailure, error);
  int status = frames(*dd);
  PrintRuntime(*dd, board);
  return status;
}

int VerifyDirectDraw(const char* command, z9::miniport::Chip chip, const ModeChoice& mode,
                     const std::string& outDir) {
  std::string error;
  DriverWorld w;
  if (int status = OpenDriverWorld(command, chip, mode, &w)) return status;
  z9::board::Board& board = w.world->Board();
  auto scanOut = [&] { return board.ScanOut(); };
  auto gdi = Canvas::OnDevice(w.session->Device(), scanOut);
  if (!gdi) return Fail(command, kExitFailure, "the driver's device has no screen surface");
  auto referenceCanvas = Canvas::ReferenceLike(*gdi);
  if (!referenceCanvas) return Fail(command, kExitFailure, "cannot make the reference bitmap");
  auto dd = DirectDrawCanvas::OnDevice(*gdi, scanOut, &error);
  if (!dd) return Fail(command, kExitFailure, error);
  auto model = DirectDrawCanvas::Model(*referenceCanvas);
  DirectDrawScene onDevice, inModel;
  if (!onDevice.Setup(*dd, &error) || !inModel.Setup(*model, &error))
    return Fail(command, kExitFailure, error);
  uint64_t mismatched = 0;
  for (int k = 0; k < DirectDrawScene::kFrames; ++k) {
    std::string what = onDevice.Frame(*dd, k);
    inModel.Frame(*model, k);
    z9::Image expected = model->Picture();
    if (referenceCanvas->format() == BMF_8BPP)
      z9::frontend::CutToDacWidth(&expected, int(board.Mode().dacBits));
    z9::Image actual = dd->Picture();
    z9::frontend::Comparison c = z9::frontend::ComparePictures(expected, actual);
    std::printf("%s: %llu pixels differ\n", what.c_str(), (unsigned long long)c.mismatched);
    if (!c.mismatched) continue;
    mismatched += c.mismatched;
    if (!c.sizesDiffer)
      std::printf("  first at (%d, %d): expected %06X, actual %06X\n", c.x, c.y, c.expected, c.actual);
    const std::string prefix = outDir + "/verify-ddraw-" + std::to_string(k + 1);
    if (!MakeFolders(outDir, &error) ||
        !z9::frontend::WriteComparisonPngs(prefix, expected, actual, &error))
      Fail(command, 0, error);
  }
  PrintRuntime(*dd, board);
  const bool faulted = board.Faults().Total() != 0;
  std::printf("mismatched pixels: %llu\n", (unsigned long long)mismatched);
  return mismatched || faulted ? kExitFailure : 0;
}

namespace {

using z9::frontend::OverlayFormat;
using z9::frontend::PanelView;
using z9::frontend::VideoScene;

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
constexpr PanelView kPanelView = {1280, 1024, 2, 1, 2, 1, 0, 32};

// A board with the driver in the mode, on the panel of the variant.
struct VideoWorld {
  std::unique_ptr<z9::World> world;
  std::unique_ptr<z9::DriverSession> session;
};

int OpenVideoWorld(const char* command, const VideoVariant& v, z9::miniport::Chip chip,
                   ModeChoice mode, VideoWorld* out) {
  if (!v.panel) {
    DriverWorld w;
    if (int status = OpenDriverWorld(command, chip, mode, &w)) return status;
    out->world = std::move(w.world);
    out->session = std::move(w.session);
    return 0;
  }
  std::string error;
  out->world = std::make_unique<z9::World>(PanelConfig(chip));
  if (!out->world->Start(&error)) return Fail(command, kExitFailure, "the board did not start: " + error);
  out->session = z9::DriverSession::Open(*out->world, z9::DriverPath(), &error);
  if (!out->session) return Fail(command, 3, "no driver available: " + error);
  if (!out->session->Enable(640, 480, ULONG(mode.bpp), ULONG(mode.hz), &error))
    return Fail(command, kExitUsage, "the driver did not enable 640x480 on the panel: " + error);
  return 0;
}

}  // namespace

bool IsVideoScene(const std::string& name) { return FindVideo(name) != nullptr; }

int RunVideo(const char* command, const std::string& scene, z9::miniport::Chip chip,
             const ModeChoice& mode, bool reference, const std::string& out) {
  const VideoVariant& v = *FindVideo(scene);
  std::string error;
  if (!MakeParentFolders(out, &error)) return Fail(command, kExitFailure, error);
  VideoScene video(v.format);
  auto frames = [&](DirectDrawCanvas& dd) -> int {
    if (!video.Setup(dd, &error)) return Fail(command, kExitFailure, error);
    for (int k = 0; k < VideoScene::kFrames; ++k) {
      std::string what = video.Frame(dd, k);
      z9::Image picture = dd.Picture();
      std::string file = FramePath(out, k + 1);
      if (!z9::WritePng(picture, file, &error)) return Fail(command, kExitFailure, error);
      std::printf("%s: %dx%d: %s\n", file.c_str(), picture.width, picture.height, what.c_str());
    }
    return 0;
  };
  if (reference) {
    const ULONG format = FormatFor(mode.bpp);
    if (!format) return Fail(command, kExitUsage, "no model for " + mode.Name());
    const SIZEL size = v.panel ? SIZEL{640, 480} : SIZEL{LONG(mode.width), LONG(mode.height)};
    auto canvas = Canvas::Reference(size, format);
    if (!canvas) return Fail(command, kExitFailure, "cannot make a reference bitmap");
    auto model = DirectDrawCanvas::Model(*canvas);
    if (v.panel) model->SetPanel(kPanelView);
    return frames(*model);
  }
  VideoWorld w;
  if (int status = OpenVideoWorld(command, v, chip, mode, &w)) return status;
  z9::board::Board& board = w.world->Board();
  auto scanOut = [&] { return board.ScanOut(); };
  auto gdi = Canvas::OnDevice(w.session->Device(), scanOut);
  if (!gdi) return Fail(command, kExitFailure, "the driver's device has no screen surface");
  auto dd = DirectDrawCanvas::OnDevice(*gdi, scanOut, &error);
  if (!dd) return Fail(command, kExitFailure, error);
  int status = frames(*dd);
  std::printf("board faults: %u\n", board.Faults().Total());
  return status;
}

int VerifyVideo(const char* command, const std::string& scene, z9::miniport::Chip chip,
                const ModeChoice& mode, const std::string& outDir) {
  const VideoVariant& v = *FindVideo(scene);
  std::string error;
  VideoWorld w;
  if (int status = OpenVideoWorld(command, v, chip, mode, &w)) return status;
  z9::board::Board& board = w.world->Board();
  auto scanOut = [&] { return board.ScanOut(); };
  auto gdi = Canvas::OnDevice(w.session->Device(), scanOut);
  if (!gdi) return Fail(command, kExitFailure, "the driver's device has no screen surface");
  auto referenceCanvas = Canvas::ReferenceLike(*gdi);
  if (!referenceCanvas) return Fail(command, kExitFailure, "cannot make the reference bitmap");
  auto dd = DirectDrawCanvas::OnDevice(*gdi, scanOut, &error);
  if (!dd) return Fail(command, kExitFailure, error);
  auto model = DirectDrawCanvas::Model(*referenceCanvas);
  if (v.panel) model->SetPanel(kPanelView);
  VideoScene onDevice(v.format), inModel(v.format);
  if (!onDevice.Setup(*dd, &error) || !inModel.Setup(*model, &error))
    return Fail(command, kExitFailure, error);
  uint64_t mismatched = 0;
  for (int k = 0; k < VideoScene::kFrames; ++k) {
    std::string what = onDevice.Frame(*dd, k);
    inModel.Frame(*model, k);
    z9::Image expected = model->Picture();
    z9::Image actual = dd->Picture();
    z9::frontend::Comparison c = z9::frontend::ComparePictures(expected, actual);
    std::printf("%s: %llu pixels differ\n", what.c_str(), (unsigned long long)c.mismatched);
    if (!c.mismatched) continue;
    mismatched += c.mismatched;
    if (!c.sizesDiffer)
      std::printf("  first at (%d, %d): expected %06X, actual %06X\n", c.x, c.y, c.expected, c.actual);
    const std::string prefix = outDir + "/verify-" + scene + "-" + std::to_string(k + 1);
    if (!MakeFolders(outDir, &error) ||
        !z9::frontend::WriteComparisonPngs(prefix, expected, actual, &error))
      Fail(command, 0, error);
  }
  const bool faulted = PrintBoardFaults(board);
  std::printf("mismatched pixels: %llu\n", (unsigned long long)mismatched);
  return mismatched || faulted ? kExitFailure : 0;
}

}  // namespace z9sim
