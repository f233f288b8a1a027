// The emulated primary display's settings file.
//
// A text file, one entry per line; blank lines and lines starting with '#'
// are ignored:
//   current 1024x768x32@60     the mode the display shows now
//   mode 640x480x8@60          one entry of the mode list, in list order
// The file is $Z9_DISPLAY_SETTINGS, or "z9display.txt" in the folder of
// drive C:. Without a file the display has the built-in list below and
// shows its last entry; ChangeDisplaySettingsA writes the file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace z9::win32 {

struct DisplayMode {
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t bitsPerPixel = 0;
  uint32_t frequency = 0;
  bool operator==(const DisplayMode&) const = default;
};

struct DisplaySettings {
  DisplayMode current;
  std::vector<DisplayMode> modes;
};

enum class SettingsStatus { Ok, Missing, Malformed, Unreadable, Unwritable };

std::string DisplaySettingsPath();
DisplaySettings DefaultDisplaySettings();

// Text of one mode, "WxHxBPP@HZ", and its reading back.
std::string FormatDisplayMode(const DisplayMode& mode);
bool ParseDisplayMode(const std::string& text, DisplayMode* mode);

SettingsStatus ParseDisplaySettings(const std::string& text, DisplaySettings* settings);
std::string FormatDisplaySettings(const DisplaySettings& settings);

// Reads the file; a missing file gives the defaults with status Missing, one
// that exists but cannot be read is Unreadable.
SettingsStatus LoadDisplaySettings(DisplaySettings* settings);
// Replaces the file as a whole (written aside, then renamed over it).
SettingsStatus SaveDisplaySettings(const DisplaySettings& settings);

}  // namespace z9::win32
