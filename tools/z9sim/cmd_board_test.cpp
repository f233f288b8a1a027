// z9sim board-test: drives the board through the miniport and its registers
// (no driver), draws the test picture and saves the scan-out.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "command.h"
#include "image/image.h"
#include "options.h"
#include "miniport/host/board_session.h"
#include "miniport/host/test_picture.h"
#include "miniport/mode_table.h"

namespace z9sim {
namespace {

using z9::miniport::Chip;

// Builds a board configuration from the options, opens a session in the requested mode, draws into
// it and judges the run by the board's fault counters. The output folder is made before the board
// is opened, so an unusable path fails early. The scan-out is taken once the drawing calls are
// done, and the counters are read after it. The PNG is written even when faults were counted, so
// that a faulty picture can be looked at.
constexpr const char* kName = "board-test";

constexpr const char* kFooter =
    "Sets the mode through the miniport, formats the command buffer, programs\n"
    "the engine and tile registers as the driver's mode set does, draws a\n"
    "picture with every 2D command form and writes what the monitor shows as a\n"
    "PNG (the panel's size when a flat panel expands the picture). 16 and 32 bpp\n"
    "modes are tiled except at 43 and 48 Hz. The last line is 'engine faults:\n"
    "N'; the exit status is 1 when the board counted any fault.";

struct BoardTestOptions {
  Chip chip = Chip::B;
  ModeChoice mode;
  uint64_t memoryMb = 16;
  // A width of 0 stands for no panel; BoardTest tests only the width.
  uint32_t panelWidth = 0, panelHeight = 0;
  std::string out;
};

int BoardTest(const BoardTestOptions& o) {
  z9::board::BoardConfig config;
  // Translates the miniport's chip type into the board's own. Whatever is neither A nor B becomes
  // C, so a further chip would need its own branch here.
  config.variant = o.chip == Chip::A   ? z9::board::ChipVariant::A
                   : o.chip == Chip::B ? z9::board::ChipVariant::B
                                       : z9::board::ChipVariant::C;
  // Megabytes to bytes: 16 << 20 is 16777216. The option's limit of 32 gives at most 33554432,
  // which fits in 32 bits.
  config.videoMemorySize = static_cast<uint32_t>(o.memoryMb) << 20;
  // Without --panel the panel part of the configuration keeps its defaults.
  if (o.panelWidth) {
    config.panel.presence = z9::board::PanelPresence::Present;
    config.panel.width = static_cast<uint16_t>(o.panelWidth);
    config.panel.height = static_cast<uint16_t>(o.panelHeight);
    config.panel.mode = 2;
    config.panel.hExpansion = 4;
    config.panel.vExpansion = 4;
  }
  const z9::miniport::ModeRequest mode{o.mode.width, o.mode.height, o.mode.bpp, o.mode.hz};
  std::string error;
  if (!MakeParentFolders(o.out, &error)) return Fail(kName, kExitFailure, error);
  // On failure the session is empty and the reason is in error; the ending of that text then
  // decides between a usage error and a plain failure, so the wording is part of the contract with
  // BoardSession.
  auto session = z9::miniport::BoardSession::Open(config, mode, &error);
  if (!session) {
    // The board session names a mode its miniport does not list this way.
    if (error.ends_with(" is not listed for this board"))
      return Fail(kName, kExitUsage, error + " (see 'z9sim modes --chip " + ChipName(o.chip) + "')");
    return Fail(kName, kExitFailure, error);
  }
  const auto& screen = session->Screen();
  std::printf("board-test: chip %s, %ux%ux%u@%u Hz, %s, stride %u\n", ChipName(o.chip),
              mode.width, mode.height, mode.bitsPerPixel, mode.refreshHz,
              screen.tiled ? "tiled" : "linear", screen.stride);
  // A false result ends the run before a picture is written.
  if (!z9::miniport::DrawTestPicture(*session))
    return Fail(kName, kExitFailure, "a command could not be queued");
  // The picture may differ in size from the mode when a panel expands it, which is why the report
  // below prints the picture's own width and height.
  z9::Image picture = session->Board().ScanOut();
  if (!z9::WritePng(picture, o.out, &error)) return Fail(kName, kExitFailure, error);
  z9::board::FaultCounts faults = session->Board().Faults();
  std::printf("wrote %s (%dx%d), checksum %016llx\n", o.out.c_str(), picture.width, picture.height,
              static_cast<unsigned long long>(z9::miniport::PictureChecksum(picture)));
  std::printf("fetch faults: %u, bus faults: %u\n", faults.fetch, faults.bus);
  // The help text promises this as the last line, so further output belongs above it.
  std::printf("engine faults: %u\n", faults.engine);
  // The status follows the total and not the engine count alone, so the run can fail although the
  // line above shows 0.
  return faults.Total() == 0 ? kExitOk : kExitFailure;
}

CommandRun Define(CLI::App& app) {
  auto o = std::make_shared<BoardTestOptions>();
  AddChipOption(app, &o->chip);
  AddModeOption(app, &o->mode);
  AddNumberOption(app, "--memory", &o->memoryMb, 2, 32, "video memory in MB")
      ->type_name("MB")
      ->default_str("16");
  AddSizeOption(app, "--panel", &o->panelWidth, &o->panelHeight,
                "an active flat panel of this size (expansion codes for 5:4 in both directions)");
  AddOutOption(app, &o->out, "the picture to write")->required();
  app.footer(kFooter);
  return [o] { return BoardTest(*o); };
}

}  // namespace

// The first argument is written as an identifier, which cannot hold the hyphen of the command's
// name.
Z9SIM_COMMAND(board_test, "board-test",
              "draw the 2D test picture on the board through the miniport", Define);

}  // namespace z9sim
