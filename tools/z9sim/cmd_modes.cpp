// z9sim modes: the mode records the driver reports through DrvGetModes.
#include <cstdio>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "command.h"
#include "options.h"
#include "win32/display_settings.h"
#include "world.h"

namespace {

// Boots a board, opens the driver and prints the modes it reports; with --settings the same list
// also replaces the one in the display settings file. A FILE argument travels through the
// environment, because the settings functions take no path, so it is set before any of them runs.
// Modes refuses an empty list, and WriteSettings relies on that. The list goes to standard output
// and the note about the file to standard error, so the list can be piped on.
constexpr const char* kName = "modes";

constexpr const char* kFooter =
    "Loads the driver, boots a board of the chosen chip variant and prints every\n"
    "mode record DrvGetModes returns, one per line as WIDTHxHEIGHTxBPP@HZ.\n\n"
    "--settings writes the list into the emulated display's settings file that\n"
    "jwlaunch reads (FILE, else $Z9_DISPLAY_SETTINGS or z9display.txt on drive\n"
    "C:), keeping the current mode when the driver lists it; missing folders\n"
    "are created.";

// Replaces the settings file's mode list with the driver's modes.
int WriteSettings(const std::vector<DEVMODEW>& modes) {
  z9::win32::DisplaySettings settings;
  z9::win32::DisplaySettings old;
  // A file that does not load is no error: there is just no earlier current mode to keep.
  bool haveOld = z9::win32::LoadDisplaySettings(&old) == z9::win32::SettingsStatus::Ok;
  for (const DEVMODEW& m : modes)
    settings.modes.push_back({m.dmPelsWidth, m.dmPelsHeight, m.dmBitsPerPel, m.dmDisplayFrequency});
  // front() needs a list with at least one mode. The first is the fallback, which the loop below
  // replaces when the old current mode is still listed.
  settings.current = settings.modes.front();
  for (const auto& m : settings.modes)
    if (haveOld && m == old.current) settings.current = m;
  const std::string path = z9::win32::DisplaySettingsPath();
  std::string error;
  if (!z9sim::MakeParentFolders(path, &error)) return z9sim::Fail(kName, z9sim::kExitFailure, error);
  // Cleared so that a value found after the save does not stem from an earlier call.
  errno = 0;
  if (z9::win32::SaveDisplaySettings(settings) != z9::win32::SettingsStatus::Ok) {
    // Copied at once, since building the message may itself change errno.
    const int reason = errno;
    return z9sim::Fail(kName, z9sim::kExitFailure,
                       "cannot write " + path + (reason ? std::string(": ") + std::strerror(reason) : ""));
  }
  std::fprintf(stderr, "z9sim modes: wrote %zu modes to %s (current %s)\n", settings.modes.size(),
               z9::win32::DisplaySettingsPath().c_str(),
               z9::win32::FormatDisplayMode(settings.current).c_str());
  return 0;
}

struct ModesOptions {
  z9::miniport::Chip chip = z9::miniport::Chip::B;
  std::string settingsFile;
  // Separate from settingsFile because FILE is optional: a bare --settings leaves the name empty
  // and still asks for the write.
  bool writeSettings = false;
};

int Modes(const ModesOptions& o) {
  using z9sim::Fail;
  // The last argument makes FILE win over a value already in the environment.
  if (!o.settingsFile.empty()) setenv("Z9_DISPLAY_SETTINGS", o.settingsFile.c_str(), 1);
  z9::miniport::MiniportConfig config;
  config.chip = o.chip;
  z9::World world(config);
  std::string error;
  if (!world.Start(&error)) return Fail(kName, z9sim::kExitFailure, "the board did not start: " + error);
  // Declared after the world it is opened on, so it is destroyed first.
  auto session = z9::DriverSession::Open(world, z9::DriverPath(), &error);
  // A missing driver has its own exit status, which sets it apart from a board that did not start.
  if (!session) return Fail(kName, z9sim::kExitNoDriver, "no driver available: " + error);
  auto modes = session->Modes();
  if (modes.empty()) return Fail(kName, z9sim::kExitFailure, "the driver reported no modes");
  for (const DEVMODEW& m : modes) std::printf("%s\n", z9::ModeName(m).c_str());
  return o.writeSettings ? WriteSettings(modes) : 0;
}

z9sim::CommandRun Define(CLI::App& app) {
  auto o = std::make_shared<ModesOptions>();
  z9sim::AddChipOption(app, &o->chip);
  // Taking zero or one value lets the option stand alone. The pointer belongs to the app, which
  // therefore has to outlive the closure below.
  CLI::Option* settings =
      app.add_option("--settings", o->settingsFile, "write the list into the display settings file")
          ->expected(0, 1)
          ->type_name("[FILE]");
  app.footer(kFooter);
  return [o, settings] {
    // Read when the command runs, because before parsing the count is still zero.
    o->writeSettings = settings->count() > 0;
    return Modes(*o);
  };
}

}  // namespace

Z9SIM_COMMAND(modes, "modes", "list the display modes the driver reports", Define);
