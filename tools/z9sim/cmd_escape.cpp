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
#include "driver_world.h"
#include "image/image.h"
#include "options.h"
#include "world.h"

namespace {

// Checks the arguments, packs the values into bytes, opens the driver on a board, calls its
// DrvEscape once on the locked primary surface and prints what came back. Names and numbers are
// checked before the board starts, so typing errors show up without a driver. The result value is
// only printed and does not change the exit status: an escape the driver refuses still ends with
// 0. The scan-out is taken after the call, so that it shows the call's effect.
constexpr const char* kName = "escape";

constexpr const char* kFooter =
    "Enables the driver on a board of the chosen chip in the mode, sends ESCAPE\n"
    "with the VALUEs as its input and prints the result and the output bytes.\n"
    "VALUEs are 32-bit words, or 16-bit words with --words; numbers may be\n"
    "decimal or 0x hexadecimal. --out saves the scan-out after the escape (to\n"
    "see a gamma ramp or a display switch take effect).\n\n"
    "ESCAPE is a number or one of:\n"
    "  query       QUERYESCSUPPORT (8): VALUE is the escape asked about\n"
    "  display     display control (0x3000): first VALUE the sub-function\n"
    "  gamma       gamma ramp (0x3002): 0 reads (needs --out-size 1024)\n"
    "  set-power   power state (0x6000): length 12, version, state\n"
    "  get-power   power state (0x6001, needs --out-size 12)\n"
    "  extension   extension escape (0x8000, usually with --words)\n\n"
    "example: z9sim escape display 23 --out-size 16   (TV position ranges)";

// The map is built on the first call and shared by later ones, so the iterator Escape keeps stays
// valid and may be compared with end() from another call.
const std::map<std::string, ULONG>& EscapeNames() {
  static const std::map<std::string, ULONG> names = {
      {"query", 8},          {"display", 0x3000},   {"gamma", 0x3002},
      {"set-power", 0x6000}, {"get-power", 0x6001}, {"extension", 0x8000}};
  return names;
}

struct EscapeOptions {
  z9::miniport::Chip chip = z9::miniport::Chip::B;
  z9sim::ModeChoice mode;
  bool words = false;
  uint64_t outSize = 0;
  // png is the target of both --out and --png.
  std::string png, escapeName;
  // Kept as text because --words, which sets the allowed range, may come after the values on the
  // command line.
  std::vector<std::string> valueTexts;
};

int Escape(const EscapeOptions& o) {
  using z9sim::Fail;
  ULONG escape = 0;
  // Names are tried first, then numbers up to 0xFFFFFFFF: "gamma", "0x3002" and "12290" all send
  // the same escape.
  auto named = EscapeNames().find(o.escapeName);
  uint64_t number = 0;
  if (named != EscapeNames().end())
    escape = named->second;
  else if (z9sim::ParseNumber(o.escapeName, 0, 0xFFFFFFFF, &number, true))
    escape = ULONG(number);
  else
    return Fail(kName, z9sim::kExitUsage,
                "unknown escape '" + o.escapeName + "' (try 'z9sim escape --help')");
  std::vector<uint64_t> values;
  for (const std::string& text : o.valueTexts) {
    uint64_t v = 0;
    // A value too wide for its word is refused and not cut: 0x12345 passes as a 32-bit word but is
    // an error with --words.
    if (!z9sim::ParseNumber(text, 0, o.words ? 0xFFFF : 0xFFFFFFFF, &v, true))
      return Fail(kName, z9sim::kExitUsage,
                  "VALUE: '" + text + "' is not a " + (o.words ? "16" : "32") +
                      "-bit number (decimal or 0x hexadecimal)");
    values.push_back(v);
  }
  std::string error;
  if (!o.png.empty() && !z9sim::MakeParentFolders(o.png, &error))
    return Fail(kName, z9sim::kExitFailure, error);
  const bool words = o.words;

  std::vector<uint8_t> in;
  // Low byte first: 0x3002 becomes 02 30 with --words and 02 30 00 00 without.
  for (unsigned long long v : values)
    for (unsigned b = 0; b < (words ? 2u : 4u); ++b) in.push_back(uint8_t(v >> (8 * b)));
  // Zero-filled, so bytes the driver leaves alone print as 00. The dump below covers the requested
  // size, not the amount the driver wrote.
  std::vector<uint8_t> out(size_t(o.outSize), 0);

  // Holds the world and the session that the code below refers to, so it has to stay in scope
  // until the scan-out is taken.
  z9sim::DriverWorld w;
  if (int status = z9sim::OpenDriverWorld(kName, o.chip, o.mode, &w)) return status;
  z9::World& world = *w.world;
  auto drvEscape = w.session->Device().table().Get<INDEX_DrvEscape>();
  if (!drvEscape) return Fail(kName, z9sim::kExitFailure, "the driver has no DrvEscape");
  // The lock is paired with the unlock after the call; a return added between the two would have
  // to unlock first.
  SURFOBJ* screen = EngLockSurface(w.session->Device().primary());
  if (!screen) return Fail(kName, z9sim::kExitFailure, "the primary surface cannot be locked");
  // Lengths are in bytes, not values: three VALUEs make 12, or 6 with --words. An empty buffer is
  // passed as a null pointer with length 0.
  ULONG result = drvEscape(screen, escape, ULONG(in.size()), in.empty() ? nullptr : in.data(),
                           ULONG(out.size()), out.empty() ? nullptr : out.data());
  EngUnlockSurface(screen);

  std::printf("escape 0x%X result 0x%08X\n", escape, result);
  // Sixteen bytes to a row after a hexadecimal offset: 20 bytes print as row 0000 in full and row
  // 0010 with four. With no output buffer nothing is printed.
  for (size_t i = 0; i < out.size(); i += 16) {
    std::printf("%04zx:", i);
    for (size_t j = i; j < out.size() && j < i + 16; ++j) std::printf(" %02x", out[j]);
    std::printf("\n");
  }
  if (!o.png.empty()) {
    z9::Image shown = world.Board().ScanOut();
    if (!z9::WritePng(shown, o.png, &error)) return Fail(kName, z9sim::kExitFailure, error);
    std::printf("scan-out saved to %s\n", o.png.c_str());
  }
  return 0;
}

z9sim::CommandRun Define(CLI::App& app) {
  // Shared so that the fields the options point at outlive Define; the closure returned at the end
  // holds them.
  auto o = std::make_shared<EscapeOptions>();
  app.add_option("ESCAPE", o->escapeName, "the escape: a number or a name listed below")
      ->required();
  app.add_option("VALUE", o->valueTexts, "the input words");
  z9sim::AddChipOption(app, &o->chip);
  z9sim::AddModeOption(app, &o->mode);
  // The upper limit is 1048576 bytes, which also bounds the buffer Escape allocates and fits the
  // ULONG length it passes.
  z9sim::AddNumberOption(app, "--out-size", &o->outSize, 0, 1 << 20,
                         "size of the escape's output buffer in bytes", true)
      ->type_name("BYTES")
      ->default_str("0");
  z9sim::AddFlag(app, "--words", &o->words, "VALUEs are 16-bit words");
  z9sim::AddOutOption(app, &o->png, "save the scan-out after the escape as a PNG")
      ->type_name("FILE");
  // The empty group name keeps the option out of the help while it still works.
  app.add_option("--png", o->png)->group("");  // the former name of --out
  app.footer(kFooter);
  return [o] { return Escape(*o); };
}

}  // namespace

Z9SIM_COMMAND(escape, "escape", "send an escape to the driver and print its answer", Define);
