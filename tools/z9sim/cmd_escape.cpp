// z9sim escape: sends one escape to the driver on an emulated board and
// prints its result and output, optionally saving the scan-out afterwards
// (to see a gamma ramp or a display switch take effect).
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

#include "command.h"
#include "engine/surface.h"
#include "image/image.h"
#include "options.h"
#include "world.h"

namespace {

void Usage(FILE* out) {
  std::fprintf(out,
               "usage: z9sim escape [--chip A|B|C] [--mode WxHxBPP@HZ] [--out-size BYTES]\n"
               "                    [--words] [--png FILE] ESCAPE [VALUE...]\n\n"
               "Enables the driver on a board of the chosen chip (default B) in the mode\n"
               "(default 800x600x32@60), sends ESCAPE with the VALUEs as its input and\n"
               "prints the result and the output bytes. VALUEs are 32-bit words, or\n"
               "16-bit words with --words; numbers may be decimal or 0x hexadecimal.\n"
               "--out-size gives the output buffer (default 0); --png saves the scan-out\n"
               "after the escape.\n\n"
               "ESCAPE is a number or one of:\n"
               "  query       QUERYESCSUPPORT (8): VALUE is the escape asked about\n"
               "  display     display control (0x3000): first VALUE the sub-function\n"
               "  gamma       gamma ramp (0x3002): 0 reads (needs --out-size 1024)\n"
               "  set-power   power state (0x6000): length 12, version, state\n"
               "  get-power   power state (0x6001, needs --out-size 12)\n"
               "  extension   extension escape (0x8000, usually with --words)\n\n"
               "example: z9sim escape display 23 --out-size 16   (TV position ranges)\n");
}

const std::map<std::string, ULONG>& EscapeNames() {
  static const std::map<std::string, ULONG> names = {
      {"query", 8},          {"display", 0x3000},   {"gamma", 0x3002},
      {"set-power", 0x6000}, {"get-power", 0x6001}, {"extension", 0x8000}};
  return names;
}

bool ParseNumber(const std::string& text, unsigned long long limit, unsigned long long* value) {
  if (text.empty()) return false;
  char* end = nullptr;
  errno = 0;
  unsigned long long v = std::strtoull(text.c_str(), &end, 0);
  if (errno || *end || v > limit || text[0] == '-') return false;
  *value = v;
  return true;
}

int Escape(const std::vector<std::string>& args) {
  z9::miniport::MiniportConfig config;
  z9sim::ModeChoice mode;
  bool words = false, haveEscape = false;
  unsigned long long outSize = 0;
  ULONG escape = 0;
  std::string png;
  std::vector<unsigned long long> values;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--help" || a == "-h") {
      Usage(stdout);
      return 0;
    } else if (a == "--words") {
      words = true;
    } else if (a == "--chip" && i + 1 < args.size()) {
      if (!z9sim::ParseChip(args[++i], &config.chip)) {
        std::fprintf(stderr, "z9sim escape: unknown chip '%s' (A, B or C)\n", args[i].c_str());
        return 2;
      }
    } else if (a == "--mode" && i + 1 < args.size()) {
      if (!z9sim::ParseMode(args[++i], &mode)) {
        std::fprintf(stderr, "z9sim escape: bad mode '%s' (WxHxBPP@HZ)\n", args[i].c_str());
        return 2;
      }
    } else if (a == "--out-size" && i + 1 < args.size()) {
      if (!ParseNumber(args[++i], 1 << 20, &outSize)) {
        std::fprintf(stderr, "z9sim escape: bad output size '%s' (0 to 1048576)\n", args[i].c_str());
        return 2;
      }
    } else if (a == "--png" && i + 1 < args.size()) {
      png = args[++i];
    } else if (a.size() > 1 && a[0] == '-' && a[1] == '-') {
      std::fprintf(stderr, "z9sim escape: unknown option '%s'\n", a.c_str());
      Usage(stderr);
      return 2;
    } else if (!haveEscape) {
      auto named = EscapeNames().find(a);
      unsigned long long number = 0;
      if (named != EscapeNames().end()) {
        escape = named->second;
      } else if (ParseNumber(a, 0xFFFFFFFF, &number)) {
        escape = ULONG(number);
      } else {
        std::fprintf(stderr, "z9sim escape: unknown escape '%s'\n", a.c_str());
        return 2;
      }
      haveEscape = true;
    } else {
      unsigned long long v = 0;
      if (!ParseNumber(a, words ? 0xFFFF : 0xFFFFFFFF, &v)) {
        std::fprintf(stderr, "z9sim escape: bad value '%s'\n", a.c_str());
        return 2;
      }
      values.push_back(v);
    }
  }
  if (!haveEscape) {
    std::fprintf(stderr, "z9sim escape: no escape given\n");
    Usage(stderr);
    return 2;
  }
  if (!mode.given) mode = z9sim::ModeChoice{true, 800, 600, 32, 60};

  std::vector<uint8_t> in;
  for (unsigned long long v : values)
    for (unsigned b = 0; b < (words ? 2u : 4u); ++b) in.push_back(uint8_t(v >> (8 * b)));
  std::vector<uint8_t> out(size_t(outSize), 0);

  z9::World world(config);
  std::string error;
  if (!world.Start(&error)) {
    std::fprintf(stderr, "z9sim escape: the board did not start: %s\n", error.c_str());
    return 1;
  }
  auto session = z9::DriverSession::Open(world, z9::DriverPath(), &error);
  if (!session) {
    std::fprintf(stderr, "z9sim escape: no driver available: %s\n", error.c_str());
    return 3;
  }
  if (!session->Enable(ULONG(mode.width), ULONG(mode.height), ULONG(mode.bpp), ULONG(mode.hz),
                       &error)) {
    std::fprintf(stderr, "z9sim escape: the mode did not enable: %s\n", error.c_str());
    return 1;
  }
  auto drvEscape = session->Device().table().Get<INDEX_DrvEscape>();
  if (!drvEscape) {
    std::fprintf(stderr, "z9sim escape: the driver has no DrvEscape\n");
    return 1;
  }
  SURFOBJ* screen = EngLockSurface(session->Device().primary());
  if (!screen) {
    std::fprintf(stderr, "z9sim escape: the primary surface cannot be locked\n");
    return 1;
  }
  ULONG result = drvEscape(screen, escape, ULONG(in.size()), in.empty() ? nullptr : in.data(),
                           ULONG(out.size()), out.empty() ? nullptr : out.data());
  EngUnlockSurface(screen);

  std::printf("escape 0x%X result 0x%08X\n", escape, result);
  for (size_t i = 0; i < out.size(); i += 16) {
    std::printf("%04zx:", i);
    for (size_t j = i; j < out.size() && j < i + 16; ++j) std::printf(" %02x", out[j]);
    std::printf("\n");
  }
  if (!png.empty()) {
    z9::Image shown = world.Board().ScanOut();
    if (!z9::WritePng(shown, png, &error)) {
      std::fprintf(stderr, "z9sim escape: cannot write %s: %s\n", png.c_str(), error.c_str());
      return 1;
    }
    std::printf("scan-out saved to %s\n", png.c_str());
  }
  return 0;
}

}  // namespace

Z9SIM_COMMAND(escape, "escape", "send an escape to the driver and print its answer", Escape);
