// z9sim modes: the mode records the driver reports through DrvGetModes.
#include <cstdio>
#include <cstdlib>

#include "command.h"
#include "options.h"
#include "win32/display_settings.h"
#include "world.h"

namespace {

void Usage(FILE* out) {
  std::fprintf(out,
               "usage: z9sim modes [--chip A|B|C] [--settings [FILE]]\n\n"
               "Loads the driver, boots a board of the chosen chip variant (default B)\n"
               "and prints every mode record DrvGetModes returns, one per line as\n"
               "WIDTHxHEIGHTxBPP@HZ.\n\n"
               "--settings writes the list into the emulated display's settings file\n"
               "that jwlaunch reads (FILE, else $Z9_DISPLAY_SETTINGS or z9display.txt\n"
               "on drive C:), keeping the current mode when the driver lists it.\n");
}

// Replaces the settings file's mode list with the driver's modes.
int WriteSettings(const std::vector<DEVMODEW>& modes) {
  z9::win32::DisplaySettings settings;
  z9::win32::DisplaySettings old;
  // When the old file cannot be loaded, its current mode is left out of the choice below.
  bool haveOld = z9::win32::LoadDisplaySettings(&old) == z9::win32::SettingsStatus::Ok;
  for (const DEVMODEW& m : modes)
    settings.modes.push_back({m.dmPelsWidth, m.dmPelsHeight, m.dmBitsPerPel, m.dmDisplayFrequency});
  // front() needs a non-empty list; Modes ensures this by returning early when the driver reports
  // none. The first mode stays current unless the loop finds the old one among the new modes.
  settings.current = settings.modes.front();
  for (const auto& m : settings.modes)
    if (haveOld && m == old.current) settings.current = m;
  if (z9::win32::SaveDisplaySettings(settings) != z9::win32::SettingsStatus::Ok) {
    std::fprintf(stderr, "z9sim modes: cannot write %s\n", z9::win32::DisplaySettingsPath().c_str());
    return 1;
  }
  // Goes to stderr so that stdout carries nothing but the mode list.
  std::fprintf(stderr, "z9sim modes: wrote %zu modes to %s (current %s)\n", settings.modes.size(),
               z9::win32::DisplaySettingsPath().c_str(),
               z9::win32::FormatDisplayMode(settings.current).c_str());
  return 0;
}

// Enables no mode: the list comes from the opened session alone. Returns 2 for bad arguments, 3
// when no driver session opens and 1 for other failures.
int Modes(const std::vector<std::string>& args) {
  z9::miniport::MiniportConfig config;
  bool writeSettings = false;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--settings") {
      writeSettings = true;
      // rfind with position 0 tests only the start of the string, so in "--settings --chip A" the
      // word --chip is left for the next pass and not taken as FILE. The path travels through the
      // environment because the load and save calls take none; the last argument, 1, replaces a
      // value already set.
      if (i + 1 < args.size() && args[i + 1].rfind("--", 0) != 0)
        setenv("Z9_DISPLAY_SETTINGS", args[++i].c_str(), 1);
      continue;
    }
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
  // An empty list has to stop here, before WriteSettings takes its first element.
  auto modes = session->Modes();
  if (modes.empty()) {
    std::fprintf(stderr, "z9sim modes: the driver reported no modes\n");
    return 1;
  }
  for (const DEVMODEW& m : modes) std::printf("%s\n", z9::ModeName(m).c_str());
  // The modes are printed before the file is written, so the list appears even when saving fails.
  return writeSettings ? WriteSettings(modes) : 0;
}

}  // namespace

Z9SIM_COMMAND(modes, "modes", "list the display modes the driver reports", Modes);
