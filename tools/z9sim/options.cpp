/*
 * Turns command-line text into checked values, and values or raw text back into something
 * printable. The parsers return false on bad input and write their results only on success. The
 * chip, mode, number and size options wrap them in callbacks that throw CLI11's ValidationError
 * with the refused text, so a bad value surfaces as a parse error. Those callbacks hold the
 * pointers they were given, so the targets must outlive the parse.
 */
#include "options.h"

#include <charconv>
#include <cstdio>
#include <filesystem>
#include <system_error>

namespace z9sim {

std::string ModeChoice::Name() const {
  return std::to_string(width) + "x" + std::to_string(height) + "x" + std::to_string(bpp) + "@" +
         std::to_string(hz);
}

bool ParseChip(const std::string& text, z9::miniport::Chip* chip) {
  if (text == "A" || text == "a") *chip = z9::miniport::Chip::A;
  else if (text == "B" || text == "b") *chip = z9::miniport::Chip::B;
  else if (text == "C" || text == "c") *chip = z9::miniport::Chip::C;
  else return false;
  return true;
}

const char* ChipName(z9::miniport::Chip chip) {
  switch (chip) {
    case z9::miniport::Chip::A: return "A";
    case z9::miniport::Chip::B: return "B";
    case z9::miniport::Chip::C: return "C";
  }
  return "?";
}

bool ParseNumber(std::string_view text, uint64_t min, uint64_t max, uint64_t* value, bool hex) {
  int base = 10;
  // The prefix counts only when something follows it: "0x1F" becomes "1F" in base 16, which is 31,
  // while a bare "0x" stays decimal and fails at the x.
  if (hex && text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    text.remove_prefix(2);
    base = 16;
  }
  // from_chars takes no sign, space or prefix for an unsigned type.
  if (text.empty()) return false;
  uint64_t v = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v, base);
  // from_chars stops at the first character it cannot use, so for "12a" end points at the a and
  // the text is refused. A number too large for 64 bits shows up in ec.
  if (ec != std::errc() || end != text.data() + text.size() || v < min || v > max) return false;
  *value = v;
  return true;
}

// Cuts one number off the front in each round: "1024x768x16@75" yields 1024, 768 and 16 at their
// separators, then 75 as all that remains. A surplus separator, as in "800x600x32@60@1", ends up
// in the last piece and fails as a number.
bool ParseMode(const std::string& text, ModeChoice* mode) {
  uint32_t parts[4];
  const char separators[] = {'x', 'x', '@'};
  std::string_view rest = text;
  for (int i = 0; i < 4; ++i) {
    size_t end = i < 3 ? rest.find(separators[i]) : rest.size();
    if (end == std::string_view::npos) return false;
    uint64_t v = 0;
    if (!ParseNumber(rest.substr(0, end), 1, 65535, &v)) return false;
    parts[i] = uint32_t(v);
    // The last piece has no separator behind it, so skipping one more character would run past the
    // end of the view.
    rest.remove_prefix(i < 3 ? end + 1 : end);
  }
  *mode = ModeChoice{parts[0], parts[1], parts[2], parts[3]};
  return true;
}

// Splits at the first x, so "1x2x3" leaves "2x3" for the height and is refused. Neither output
// changes unless both sides pass.
bool ParseSize(std::string_view text, uint32_t max, uint32_t* width, uint32_t* height) {
  const size_t x = text.find('x');
  uint64_t w = 0, h = 0;
  if (x == std::string_view::npos || !ParseNumber(text.substr(0, x), 1, max, &w) ||
      !ParseNumber(text.substr(x + 1), 1, max, &h))
    return false;
  *width = uint32_t(w), *height = uint32_t(h);
  return true;
}

// The default string is only what the help shows. Without the option the callback does not run, so
// the caller must set *chip to B beforehand.
CLI::Option* AddChipOption(CLI::App& app, z9::miniport::Chip* chip) {
  return app
      .add_option_function<std::string>(
          "--chip",
          [chip](const std::string& v) {
            if (!ParseChip(v, chip))
              throw CLI::ValidationError("--chip", "'" + v + "' is not a chip (A, B or C)");
          },
          "chip variant")
      ->type_name("A|B|C")
      ->default_str("B");
}

// The default in the help is read from *mode now, at registration, so *mode must already hold it.
CLI::Option* AddModeOption(CLI::App& app, ModeChoice* mode) {
  return app
      .add_option_function<std::string>(
          "--mode",
          [mode](const std::string& v) {
            if (!ParseMode(v, mode))
              throw CLI::ValidationError(
                  "--mode", "'" + v + "' is not a mode WxHxBPP@HZ (for example 1024x768x16@75)");
          },
          "display mode ('z9sim modes' lists them)")
      ->type_name("WxHxBPP@HZ")
      ->default_str(mode->Name());
}

// The callback runs during the parse, after this function has returned, so the lambda copies the
// name, the limits and the pointer instead of referring to the parameters.
CLI::Option* AddNumberOption(CLI::App& app, const std::string& name, uint64_t* value,
                             uint64_t min, uint64_t max, const std::string& help, bool hex) {
  return app
      .add_option_function<std::string>(
          name,
          [=](const std::string& v) {
            if (!ParseNumber(v, min, max, value, hex))
              throw CLI::ValidationError(name, "'" + v + "' is not a whole number from " +
                                                   std::to_string(min) + " to " +
                                                   std::to_string(max));
          },
          help)
      ->type_name("N");
}

CLI::Option* AddSizeOption(CLI::App& app, const std::string& name, uint32_t* width,
                           uint32_t* height, const std::string& help) {
  return app
      .add_option_function<std::string>(
          name,
          [=](const std::string& v) {
            if (!ParseSize(v, 4096, width, height))
              throw CLI::ValidationError(name, "'" + v + "' is not a size WxH (for example 1024x768)");
          },
          help)
      ->type_name("WxH");
}

CLI::Option* AddFlag(CLI::App& app, const std::string& name, bool* value, const std::string& help) {
  return app.add_flag(name, *value, help)->disable_flag_override();
}

CLI::Option* AddOutOption(CLI::App& app, std::string* path, const std::string& help) {
  return app.add_option("--out", *path, help)->type_name("PATH");
}

bool MakeFolders(const std::string& dir, std::string* error) {
  if (dir.empty()) return true;
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  // The error code decides, not the return value: create_directories also returns false when the
  // folder already exists.
  if (ec) {
    if (error) *error = "cannot create folder " + dir + ": " + ec.message();
    return false;
  }
  return true;
}

bool MakeParentFolders(const std::string& file, std::string* error) {
  // A bare file name has an empty parent path, which MakeFolders accepts as nothing to do.
  return MakeFolders(std::filesystem::path(file).parent_path().string(), error);
}

std::string Printable(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  // Read as unsigned, bytes from 0x80 up fail the range test and print as two digits; a negative
  // char would be sign-extended to eight.
  for (unsigned char ch : text) {
    // Doubling the backslash keeps the output unambiguous: a typed \x0A prints as \\x0A, a real
    // line feed as \x0A.
    if (ch == '\\') {
      out += "\\\\";
    } else if (ch >= 0x20 && ch < 0x7F) {
      out += char(ch);
    } else {
      // Four characters such as \x0A and the terminating null.
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02X", ch);
      out += hex;
    }
  }
  return out;
}

}  // namespace z9sim
