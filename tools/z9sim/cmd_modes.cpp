// z9sim modes: the mode records the driver reports through DrvGetModes.
#include <cstdio>

#include "command.h"
#include "options.h"
#include "world.h"

namespace {

void Usage(FILE* out) {
  std::fprintf(out,
               "usage: z9sim modes [--chip A|B|C]\n\n"
               "Loads the driver, boots a board of the chosen chip variant (default B)\n"
               "and prints every mode record DrvGetModes returns, one per line as\n"
               "WIDTHxHEIGHTxBPP@HZ.\n");
}

int Modes(const std::vector<std::string>& args) {
  z9::miniport::MiniportConfig config;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--help" || args[i] == "-h") {
      Usage(stdout);
      return 0;
    }
    if (args[i] == "--chip" && i + 1 < args.size()) {
      if (!z9sim::ParseChip(args[++i], &config.chip)) {
        std::fprintf(stderr, "z9sim modes: unknown chip '%s' (A, B or C)\n", args[i].c_str());
        return 2;
      }
      continue;
    }
    std::fprintf(stderr, "z9sim modes: unexpected argument '%s'\n", args[i].c_str());
    Usage(stderr);
    return 2;
  }
  z9::World world(config);
  std::string error;
  if (!world.Start(&error)) {
    std::fprintf(stderr, "z9sim modes: the board did not start: %s\n", error.c_str());
    return 1;
  }
  auto session = z9::DriverSession::Open(world, z9::DriverPath(), &error);
  if (!session) {
    std::fprintf(stderr, "z9sim modes: no driver available: %s\n", error.c_str());
    return 3;
  }
  auto modes = session->Modes();
  if (modes.empty()) {
    std::fprintf(stderr, "z9sim modes: the driver reported no modes\n");
    return 1;
  }
  for (const DEVMODEW& m : modes) std::printf("%s\n", z9::ModeName(m).c_str());
  return 0;
}

}  // namespace

Z9SIM_COMMAND(modes, "modes", "list the display modes the driver reports", Modes);
