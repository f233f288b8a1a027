/*
 * Keeps the emulated display's current mode and mode list in a small text file and converts
 * between that text and DisplaySettings. Loading picks the path, reads the whole file and parses
 * it strictly, falling back to the built-in list only when the file is absent. Saving formats the
 * settings and swaps the new file in by a rename. Results travel as a SettingsStatus, so callers
 * can tell an absent file from a broken one.
 */
#include "win32/display_settings.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "win32/path_map.h"

namespace z9::win32 {

std::string DisplaySettingsPath() {
  // A variable that is set but empty counts as not set.
  if (const char* configured = std::getenv("Z9_DISPLAY_SETTINGS"); configured != nullptr && *configured != '\0') {
    return configured;
  }
  return DriveFolder('C') + "/z9display.txt";
}

DisplaySettings DefaultDisplaySettings() {
  DisplaySettings settings;
  settings.modes = {{640, 480, 8, 60}, {800, 600, 16, 60}, {1024, 768, 16, 60}, {1024, 768, 32, 60}};
  settings.current = settings.modes.back();
  return settings;
}

std::string FormatDisplayMode(const DisplayMode& mode) {
  // Four 10-digit numbers, three separators and the terminator need 44 bytes, so the text is not
  // cut.
  char text[64];
  std::snprintf(text, sizeof text, "%ux%ux%u@%u", mode.width, mode.height, mode.bitsPerPixel, mode.frequency);
  return text;
}

bool ParseDisplayMode(const std::string& text, DisplayMode* mode) {
  unsigned width = 0, height = 0, bits = 0, frequency = 0;
  char tail = 0;
  // The extra %c catches trailing text: "1024x768x32@60" converts 4 items, "1024x768x32@60Hz"
  // converts 5 and is refused.
  if (std::sscanf(text.c_str(), "%ux%ux%u@%u%c", &width, &height, &bits, &frequency, &tail) != 4) return false;
  // %u skips leading blanks and takes a sign, so the first character must be checked separately.
  if (text.empty() || text[0] < '0' || text[0] > '9') return false;
  if (width == 0 || height == 0 || bits == 0 || width > 65535 || height > 65535 || bits > 64 ||
      frequency > 1000) {
    return false;
  }
  *mode = DisplayMode{width, height, bits, frequency};
  return true;
}

SettingsStatus ParseDisplaySettings(const std::string& text, DisplaySettings* settings) {
  // Parsing fills a local copy, so *settings is untouched unless the whole text is accepted.
  DisplaySettings parsed;
  bool haveCurrent = false;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    // Lines ending in CR LF are accepted too, as getline removes only the line feed.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::istringstream words(line);
    std::string keyword, value, extra;
    if (!(words >> keyword) || keyword[0] == '#') continue;
    if (!(words >> value) || (words >> extra)) return SettingsStatus::Malformed;
    DisplayMode mode;
    if (!ParseDisplayMode(value, &mode)) return SettingsStatus::Malformed;
    if (keyword == "current") {
      if (haveCurrent) return SettingsStatus::Malformed;
      parsed.current = mode;
      haveCurrent = true;
    } else if (keyword == "mode") {
      parsed.modes.push_back(mode);
    } else {
      return SettingsStatus::Malformed;
    }
  }
  if (!haveCurrent || parsed.modes.empty()) return SettingsStatus::Malformed;
  *settings = parsed;
  return SettingsStatus::Ok;
}

std::string FormatDisplaySettings(const DisplaySettings& settings) {
  std::string text = "# Emulated display: the current mode and the mode list.\n";
  text += "current " + FormatDisplayMode(settings.current) + "\n";
  for (const DisplayMode& mode : settings.modes) text += "mode " + FormatDisplayMode(mode) + "\n";
  return text;
}

SettingsStatus LoadDisplaySettings(DisplaySettings* settings) {
  const std::string path = DisplaySettingsPath();
  struct stat info {};
  // Opening a folder for reading can succeed on the host, so it is ruled out before the stream is
  // tried.
  if (stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) return SettingsStatus::Unreadable;
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    // Only an absent file means the built-in list; one that exists but
    // cannot be opened (a folder, no permission) is not silently replaced.
    if (access(path.c_str(), F_OK) == 0) return SettingsStatus::Unreadable;
    *settings = DefaultDisplaySettings();
    return SettingsStatus::Missing;
  }
  std::ostringstream text;
  text << file.rdbuf();
  if (file.bad()) return SettingsStatus::Unreadable;
  return ParseDisplaySettings(text.str(), settings);
}

SettingsStatus SaveDisplaySettings(const DisplaySettings& settings) {
  const std::string path = DisplaySettingsPath();
  // The side file lies in the same folder, so the rename stays within one file system and replaces
  // the old file in one step.
  const std::string aside = path + ".new";
  {
    std::ofstream file(aside, std::ios::binary | std::ios::trunc);
    if (!file) return SettingsStatus::Unwritable;
    file << FormatDisplaySettings(settings);
    file.flush();
    // The check follows the flush so that a full disk shows up here, while the old settings file
    // is still in place.
    if (!file) return SettingsStatus::Unwritable;
  }
  if (std::rename(aside.c_str(), path.c_str()) != 0) {
    unlink(aside.c_str());
    return SettingsStatus::Unwritable;
  }
  return SettingsStatus::Ok;
}

}  // namespace z9::win32
