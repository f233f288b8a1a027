// z9sim board-test: drives the board through the miniport and its registers
// (no driver), draws the test picture and saves the scan-out.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "command.h"
#include "image/image.h"
#include "miniport/host/board_session.h"
#include "miniport/host/test_picture.h"
#include "miniport/mode_table.h"

namespace z9sim {
namespace {

void Usage(FILE* out) {
  std::fprintf(out,
               "usage: z9sim board-test [--chip A|B|C] [--mode WxHxBPP@HZ] [--memory MB]\n"
               "                        [--panel WxH] --out FILE.png\n"
               "\n"
               "Sets the mode through the miniport, formats the command buffer, programs the\n"
               "engine and tile registers as the driver's mode set does, draws a picture with\n"
               "every 2D command form and writes what the monitor shows as a PNG (the panel's\n"
               "size when a flat panel expands the picture).\n"
               "\n"
               "  --chip A|B|C         chip variant (default B)\n"
               "  --mode WxHxBPP@HZ    display mode (default 800x600x32@60); 16 and 32 bpp\n"
               "                       modes are tiled except at 43 and 48 Hz\n"
               "  --memory MB          video memory, 2-32 MB (default 16)\n"
               "  --panel WxH          an active flat panel of this size (expansion codes\n"
               "                       for 5:4 in both directions)\n"
               "  --out FILE.png       where to write the picture (required)\n"
               "\n"
               "The last line is 'engine faults: N'; the exit status is 1 when the board\n"
               "counted any fault.\n");
}

bool ParseMode(const std::string& text, z9::miniport::ModeRequest* mode) {
  unsigned w, h, bpp, hz;
  char tail;
  if (std::sscanf(text.c_str(), "%ux%ux%u@%u%c", &w, &h, &bpp, &hz, &tail) != 4) return false;
  *mode = {w, h, bpp, hz};
  return true;
}

bool ParseSize(const std::string& text, unsigned* w, unsigned* h) {
  char tail;
  return std::sscanf(text.c_str(), "%ux%u%c", w, h, &tail) == 2 && *w > 0 && *h > 0;
}

int Fail(const std::string& message) {
  std::fprintf(stderr, "z9sim board-test: %s\n", message.c_str());
  return 2;
}

int BoardTest(const std::vector<std::string>& args) {
  z9::board::BoardConfig config;
  config.variant = z9::board::ChipVariant::B;
  config.videoMemorySize = 16u << 20;
  z9::miniport::ModeRequest mode{800, 600, 32, 60};
  std::string out;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--help" || a == "-h") {
      Usage(stdout);
      return 0;
    }
    bool hasValue = i + 1 < args.size();
    if (a != "--chip" && a != "--mode" && a != "--memory" && a != "--panel" && a != "--out") {
      return Fail("unknown option '" + a + "' (try --help)");
    }
    if (!hasValue) return Fail(a + " needs a value");
    const std::string& v = args[++i];
    if (a == "--chip") {
      if (v == "A")
        config.variant = z9::board::ChipVariant::A;
      else if (v == "B")
        config.variant = z9::board::ChipVariant::B;
      else if (v == "C")
        config.variant = z9::board::ChipVariant::C;
      else
        return Fail("--chip takes A, B or C, not '" + v + "'");
    } else if (a == "--mode") {
      if (!ParseMode(v, &mode)) return Fail("--mode takes WxHxBPP@HZ, for example 1024x768x16@75");
    } else if (a == "--memory") {
      char* end = nullptr;
      unsigned long mb = std::strtoul(v.c_str(), &end, 10);
      if (!end || *end || mb < 2 || mb > 32) return Fail("--memory takes 2 to 32 (MB)");
      config.videoMemorySize = static_cast<uint32_t>(mb) << 20;
    } else if (a == "--panel") {
      unsigned w, h;
      if (!ParseSize(v, &w, &h)) return Fail("--panel takes WxH, for example 1024x768");
      config.panel.presence = z9::board::PanelPresence::Present;
      config.panel.width = static_cast<uint16_t>(w);
      config.panel.height = static_cast<uint16_t>(h);
      config.panel.mode = 2;
      config.panel.hExpansion = 4;
      config.panel.vExpansion = 4;
    } else {
      out = v;
    }
  }
  if (out.empty()) return Fail("--out FILE.png is required (try --help)");

  std::string error;
  auto session = z9::miniport::BoardSession::Open(config, mode, &error);
  if (!session) return Fail(error);
  const auto& screen = session->Screen();
  std::printf("board-test: chip %c, %ux%ux%u@%u Hz, %s, stride %u\n",
              "ABC"[static_cast<int>(config.variant)], mode.width, mode.height, mode.bitsPerPixel,
              mode.refreshHz, screen.tiled ? "tiled" : "linear", screen.stride);
  if (!z9::miniport::DrawTestPicture(*session)) return Fail("a command could not be queued");
  z9::Image picture = session->Board().ScanOut();
  if (!z9::WritePng(picture, out, &error)) return Fail(error);
  z9::board::FaultCounts faults = session->Board().Faults();
  std::printf("wrote %s (%dx%d), checksum %016llx\n", out.c_str(), picture.width, picture.height,
              static_cast<unsigned long long>(z9::miniport::PictureChecksum(picture)));
  std::printf("fetch faults: %u, bus faults: %u\n", faults.fetch, faults.bus);
  std::printf("engine faults: %u\n", faults.engine);
  return faults.Total() == 0 ? 0 : 1;
}

}  // namespace

Z9SIM_COMMAND(board_test, "board-test",
              "draw the 2D test picture on the board through the miniport", BoardTest);

}  // namespace z9sim
