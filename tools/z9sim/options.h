// Options shared by z9sim commands, each parsed and range-checked in one
// place so that every command takes and refuses values the same way:
// --chip A|B|C (default B), --mode WxHxBPP@HZ (default 800x600x32@60),
// whole numbers in a range, and --out with missing folders created.
#pragma once

#include <CLI/CLI.hpp>
#include <cstdint>
#include <string>
#include <string_view>

#include "miniport/config.h"

namespace z9sim {

struct ModeChoice {
  uint32_t width = 800, height = 600, bpp = 32, hz = 60;
  std::string Name() const;  // "WxHxBPP@HZ"
};

// Parses a chip name (A, B or C, either case); false otherwise.
bool ParseChip(const std::string& text, z9::miniport::Chip* chip);
const char* ChipName(z9::miniport::Chip chip);
// Parses WxHxBPP@HZ, each a decimal number from 1 to 65535; false otherwise.
bool ParseMode(const std::string& text, ModeChoice* mode);
// Parses a whole number from min to max: decimal digits only (with hex, also
// 0x followed by hexadecimal digits). Signs, spaces, trailing characters and
// values past max are refused.
bool ParseNumber(std::string_view text, uint64_t min, uint64_t max, uint64_t* value,
                 bool hex = false);

// Parses WxH, each side a decimal number from 1 to max; false otherwise.
bool ParseSize(std::string_view text, uint32_t max, uint32_t* width, uint32_t* height);

// --chip A|B|C into *chip (which keeps its value, default B, when absent).
CLI::Option* AddChipOption(CLI::App& app, z9::miniport::Chip* chip);
// --mode WxHxBPP@HZ into *mode (default 800x600x32@60).
CLI::Option* AddModeOption(CLI::App& app, ModeChoice* mode);
// NAME taking a whole number from min to max into *value.
CLI::Option* AddNumberOption(CLI::App& app, const std::string& name, uint64_t* value,
                             uint64_t min, uint64_t max, const std::string& help,
                             bool hex = false);
// A flag NAME that takes no value ("--summary=1" is refused).
CLI::Option* AddFlag(CLI::App& app, const std::string& name, bool* value, const std::string& help);
// NAME taking a size WxH (each side 1 to 4096) into *width and *height.
CLI::Option* AddSizeOption(CLI::App& app, const std::string& name, uint32_t* width,
                           uint32_t* height, const std::string& help);
// --out PATH into *path.
CLI::Option* AddOutOption(CLI::App& app, std::string* path, const std::string& help);

// Creates the folder dir and its missing parents; false with the system's
// reason ("cannot create folder out/x: Permission denied").
bool MakeFolders(const std::string& dir, std::string* error);
// Creates the folders a file's path needs.
bool MakeParentFolders(const std::string& file, std::string* error);

// text with every byte outside printable ASCII written as \xNN (and a
// backslash as \\), for messages that quote what the user typed or a file held.
std::string Printable(std::string_view text);

}  // namespace z9sim
