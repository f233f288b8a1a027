// z9sim decode: a command trace as text, one line per engine command.
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "command.h"
#include "options.h"
#include "engine2d/decode.h"

namespace {

// Gathers hexadecimal words into a batch and prints the lines the decoder makes of it. Line breaks
// do not end a batch; a comment line or the end of the input does, so a command may span lines but
// not a comment. One decoder serves the whole run and keeps the screen descriptor, which --bpp
// sets first and a global-descriptor comment replaces from there on. A token that does not parse
// ends the run at once, with the words still in the batch left undecoded.
constexpr const char* kName = "decode";

constexpr const char* kFooter =
    "Reads a 2D-engine command trace from FILE (standard input when absent or\n"
    "'-') and prints one line per command: operation, ROP, destination, source,\n"
    "pattern, clip, colours and operands.\n\n"
    "Trace format: every whitespace-separated token is a 32-bit hexadecimal\n"
    "word, with or without 0x. Lines starting with '#' are comments; they are\n"
    "printed (bytes outside printable ASCII as \\xNN) and end the batch before\n"
    "them (a command never continues across a comment). A comment\n"
    "'# global-descriptor WORD' sets the screen's descriptor word, which sizes\n"
    "host colour rows sent to the screen.";

// Writes the result only on success: "0x1F" and "1f" both give 31, while an empty token or one
// with a stray character returns false.
bool ParseWord(const std::string& token, uint32_t* out) {
  std::string digits = token;
  // Asking for more than two characters leaves a bare "0x" as it is, and its x then fails the
  // digit test.
  if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X'))
    digits = digits.substr(2);
  // Eight digits fill 32 bits, so the conversion below cannot overflow. The limit counts leading
  // zeros too: "000000001" is refused.
  if (digits.empty() || digits.size() > 8) return false;
  // strtoul alone would accept a sign and would stop quietly at the first bad character, reading
  // "12G4" as 0x12. The cast is needed because isxdigit is undefined for negative char values.
  for (char ch : digits)
    if (!std::isxdigit(static_cast<unsigned char>(ch))) return false;
  *out = static_cast<uint32_t>(std::strtoul(digits.c_str(), nullptr, 16));
  return true;
}

struct DecodeOptions {
  std::string path;
  uint64_t bpp = 32;
};

int Decode(const DecodeOptions& o) {
  using z9sim::Fail;
  const std::string& path = o.path;
  std::ifstream file;
  std::istream* in = &std::cin;
  if (!path.empty() && path != "-") {
    std::error_code ec;
    // Opening a folder can succeed on some systems and fail only when read, so it gets a message
    // of its own. The error_code form does not throw; a missing path is left for the open below to
    // report.
    if (std::filesystem::is_directory(path, ec))
      return Fail(kName, z9sim::kExitFailure, "'" + path + "' is a folder, not a trace file");
    file.open(path);
    if (!file)
      return Fail(kName, z9sim::kExitFailure,
                  "cannot open '" + path + "': " + std::strerror(errno));
    in = &file;
  }

  z9::board::CommandDecoder decoder;
  // The depth goes into the bits from 16 up: 32 gives 0x00200000.
  decoder.SetGlobalDescriptor(uint32_t(o.bpp) << 16);
  std::vector<uint32_t> batch;
  // Decodes and empties the batch, so that no word is decoded twice.
  auto flush = [&] {
    for (const std::string& line : decoder.Decode(batch.data(), batch.size()))
      std::printf("%s\n", line.c_str());
    batch.clear();
  };
  std::string line;
  size_t lineNo = 0;
  while (std::getline(*in, line)) {
    ++lineNo;
    // Blanks may precede the '#'. A blank line gives npos, which has to be ruled out before the
    // line is indexed.
    const size_t first = line.find_first_not_of(" \t\r");
    if (first != std::string::npos && line[first] == '#') {
      // Flushing first keeps the output in trace order and has the words above the comment decoded
      // with the old descriptor.
      flush();
      std::printf("%s\n", z9sim::Printable(std::string_view(line).substr(first)).c_str());
      std::istringstream words(line.substr(first + 1));
      std::string key, value;
      // Both a key and a value must follow the '#'; other comments are merely printed, and words
      // after the value are ignored.
      if (words >> key >> value && key == "global-descriptor") {
        uint32_t word = 0;
        if (!ParseWord(value, &word))
          return Fail(kName, z9sim::kExitFailure,
                      "line " + std::to_string(lineNo) + ": '" + value +
                          "' is not a hexadecimal word");
        decoder.SetGlobalDescriptor(word);
      }
      continue;
    }
    std::istringstream tokens(line);
    std::string token;
    while (tokens >> token) {
      uint32_t word = 0;
      if (!ParseWord(token, &word))
        return Fail(kName, z9sim::kExitFailure,
                    "line " + std::to_string(lineNo) + ": '" + token +
                        "' is not a hexadecimal word");
      batch.push_back(word);
    }
  }
  // getline stops the loop at the end of the input and on a read error alike; bad() tells them
  // apart, and after an error the last batch is not printed.
  if (in->bad())
    return Fail(kName, z9sim::kExitFailure,
                "error reading " + (in == &file ? "'" + path + "'" : std::string("standard input")));
  flush();
  return 0;
}

z9sim::CommandRun Define(CLI::App& app) {
  auto o = std::make_shared<DecodeOptions>();
  app.add_option("FILE", o->path, "the trace to read (default: standard input)");
  app.add_option_function<std::string>(
         "--bpp",
         [o](const std::string& v) {
           if (v != "8" && v != "16" && v != "32")
             throw CLI::ValidationError("--bpp", "'" + v + "' is not 8, 16 or 32");
           // Only the three strings tested above get here, so stoul cannot throw.
           o->bpp = std::stoul(v);
         },
         "depth of the screen until a global-descriptor comment")
      ->type_name("8|16|32")
      ->default_str("32");
  app.footer(kFooter);
  return [o] { return Decode(*o); };
}

}  // namespace

Z9SIM_COMMAND(decode, "decode", "decode a 2D-engine command trace", Define);
