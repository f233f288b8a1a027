// z9sim decode: a command trace as text, one line per engine command.
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "command.h"
#include "engine2d/decode.h"

namespace {

void Usage(FILE* out) {
  std::fprintf(out,
               "usage: z9sim decode [--bpp 8|16|32] [FILE]\n\n"
               "Reads a 2D-engine command trace from FILE (standard input when absent or\n"
               "'-') and prints one line per command: operation, ROP, destination, source,\n"
               "pattern, clip, colours and operands.\n\n"
               "Trace format: every whitespace-separated token is a 32-bit hexadecimal\n"
               "word, with or without 0x. Lines starting with '#' are comments; they are\n"
               "printed as they stand and end the batch before them (a command never\n"
               "continues across a comment). A comment '# global-descriptor WORD' sets\n"
               "the screen's descriptor word, which sizes host colour rows sent to the\n"
               "screen.\n\n"
               "  --bpp N   depth of the screen until a global-descriptor comment (default 32)\n");
}

// Accepts one to eight hexadecimal digits after an optional 0x, so the value always fits 32 bits;
// nine digits fail even when the first is 0. A bare 0x keeps its x and fails the digit test. That
// test also shuts out signs, which strtoul would accept. *out changes only on success.
bool ParseWord(const std::string& token, uint32_t* out) {
  std::string digits = token;
  if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X'))
    digits = digits.substr(2);
  if (digits.empty() || digits.size() > 8) return false;
  for (char ch : digits)
    if (!std::isxdigit(static_cast<unsigned char>(ch))) return false;
  *out = static_cast<uint32_t>(std::strtoul(digits.c_str(), nullptr, 16));
  return true;
}

int Decode(const std::vector<std::string>& args) {
  std::string path;
  uint32_t bpp = 32;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--help" || a == "-h") {
      Usage(stdout);
      return 0;
    }
    if (a == "--bpp") {
      if (i + 1 >= args.size()) {
        std::fprintf(stderr, "z9sim decode: --bpp needs a value (8, 16 or 32)\n");
        return 2;
      }
      const std::string& v = args[++i];
      if (v != "8" && v != "16" && v != "32") {
        std::fprintf(stderr, "z9sim decode: --bpp must be 8, 16 or 32, not '%s'\n", v.c_str());
        return 2;
      }
      // atoi needs no error check here, since the text is one of three known numbers.
      bpp = static_cast<uint32_t>(std::atoi(v.c_str()));
      continue;
    }
    // A lone '-' passes this test and becomes the path, which then means standard input.
    if (a.size() > 1 && a[0] == '-') {
      std::fprintf(stderr, "z9sim decode: unknown option '%s'\n", a.c_str());
      Usage(stderr);
      return 2;
    }
    if (!path.empty()) {
      std::fprintf(stderr, "z9sim decode: more than one file given\n");
      return 2;
    }
    path = a;
  }

  std::ifstream file;
  std::istream* in = &std::cin;
  if (!path.empty() && path != "-") {
    file.open(path);
    if (!file) {
      std::fprintf(stderr, "z9sim decode: cannot open '%s': %s\n", path.c_str(),
                   std::strerror(errno));
      return 1;
    }
    in = &file;
  }

  z9::board::CommandDecoder decoder;
  // Puts the depth from bit 16 up, so 32 becomes 0x00200000. A global-descriptor comment later
  // replaces the whole word.
  decoder.SetGlobalDescriptor(bpp << 16);
  // Words gather here across lines, so a command may be split over several of them; only a comment
  // or the end of the input closes the batch.
  std::vector<uint32_t> batch;
  auto flush = [&] {
    for (const std::string& line : decoder.Decode(batch.data(), batch.size()))
      std::printf("%s\n", line.c_str());
    batch.clear();
  };
  std::string line;
  size_t lineNo = 0;
  while (std::getline(*in, line)) {
    ++lineNo;
    // Indented comments count too, and the \r lets lines with Windows endings pass as blank.
    const size_t first = line.find_first_not_of(" \t\r");
    if (first != std::string::npos && line[first] == '#') {
      // Comes before the comment is printed and before its descriptor takes effect, so the output
      // keeps the trace's order and earlier words are decoded with the old descriptor.
      flush();
      std::printf("%s\n", line.c_str() + first);
      std::istringstream words(line.substr(first + 1));
      std::string key, value;
      // The key must be the first word, and words after the value are ignored. Without a value the
      // line is an ordinary comment.
      if (words >> key >> value && key == "global-descriptor") {
        uint32_t word = 0;
        if (!ParseWord(value, &word)) {
          std::fprintf(stderr, "z9sim decode: line %zu: '%s' is not a hexadecimal word\n",
                       lineNo, value.c_str());
          return 1;
        }
        decoder.SetGlobalDescriptor(word);
      }
      continue;
    }
    // A '#' after the first token is not a comment: '4BCC8000 # fill' stops the run with an error
    // at the '#'.
    std::istringstream tokens(line);
    std::string token;
    while (tokens >> token) {
      uint32_t word = 0;
      // A bad word ends the run at once, and the words still waiting in the batch are not printed.
      if (!ParseWord(token, &word)) {
        std::fprintf(stderr, "z9sim decode: line %zu: '%s' is not a hexadecimal word\n", lineNo,
                     token.c_str());
        return 1;
      }
      batch.push_back(word);
    }
  }
  // getline stops in the same way at the end and on a read error. Testing before the last flush
  // keeps a batch cut short by an error from being printed as if complete.
  if (in->bad()) {
    std::fprintf(stderr, "z9sim decode: error reading input\n");
    return 1;
  }
  // The last batch has no comment after it to close it.
  flush();
  return 0;
}

}  // namespace

Z9SIM_COMMAND(decode, "decode", "decode a 2D-engine command trace", Decode);
