// z9sim bench: the option layer over the benchmarks (bench_engine.cpp,
// bench_stack.cpp).
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench_common.h"
#include "command.h"
#include "options.h"

namespace {

// Collects the command line into one BenchArgs and passes its options to the benchmark the user
// named, returning that benchmark's result. Define only registers options that write into a shared
// BenchArgs; the closure it returns calls Bench and has to run after parsing has filled the
// fields. Seed and call count are held in 64 bits while parsed and narrowed just before the
// benchmark starts.
constexpr const char* kFooter =
    "engine  the board's 2D engine (solid fill, copy, ROP fills 0x5A, 0x66 and\n"
    "        0x88, 8 x 8 monochrome pattern fill with ROPs 0xF0 and 0x5A) at 1x1,\n"
    "        10x10, 100x100 and 500x500, 32 and 16 bpp, at random places, beside\n"
    "        a plain CPU loop doing the same work on the same rows (memset,\n"
    "        memcpy, D = P xor D with the colour in a register, pattern rows):\n"
    "          fill 500x500 32bpp engine 11.4 us (21916 Mpix/s) baseline ...\n"
    "stack   the drawing operations through the whole stack: the front end and\n"
    "        the driver on an emulated board, the driver's entry points called\n"
    "        directly with prepared objects, the software reference, and pixman\n"
    "        where it has the operation; each picture is checked against the\n"
    "        reference before it is timed:\n"
    "          fill 100x100 32bpp driver 3.0 us reference 971.3 ns pixman 479.5 ns ...\n"
    "        (text: WxH is characters x 1); see docs/benchmarks.md\n\n"
    "--calls N is the fixed-count mode: each side of each case runs N times\n"
    "between callgrind's zero and dump requests, untimed; run as\n"
    "  valgrind --tool=callgrind --instr-atstart=no z9sim bench ... --calls N\n"
    "and read the dumps with scripts/callgrind-split.\n\n"
    "Cases run one at a time, never in parallel, so that no measurement shares\n"
    "the machine with another; on a terminal a progress line shows cases done,\n"
    "rate and time left.";

struct BenchArgs {
  // The parser writes quick, csv, filter and chip straight into this member; its seed and calls
  // are set later by Bench from the wider fields below.
  z9sim::bench::Options options;
  std::string what;
  // A count of 0 means --calls was not given: the option accepts 1 and up, so 0 cannot be typed.
  uint64_t seed = 1, calls = 0;
};

int Bench(BenchArgs& a) {
  // The two casts lose nothing, because both options are limited to 0xFFFFFFFF when they are
  // parsed.
  a.options.seed = static_cast<uint32_t>(a.seed);
  a.options.calls = static_cast<uint32_t>(a.calls);
  if (a.what == "engine") return z9sim::bench::BenchEngine(a.options);
  if (a.what == "stack") return z9sim::bench::BenchStack(a.options);
  // The name is checked here and not by the parser, so a wrong one is reported only after all
  // options have been accepted. A new benchmark needs a branch above and its name in this message.
  return z9sim::Fail("bench", z9sim::kExitUsage,
                     "unknown benchmark '" + a.what + "' (engine or stack)");
}

z9sim::CommandRun Define(CLI::App& app) {
  // Shared because the options write through pointers into it after Define has returned; the
  // --format callback and the returned closure each hold a reference that keeps it alive.
  auto a = std::make_shared<BenchArgs>();
  app.add_option("BENCHMARK", a->what, "the benchmark to run: engine or stack")->required();
  z9sim::AddFlag(app, "--quick", &a->options.quick, "short rounds (noisier numbers)");
  app.add_option_function<std::string>(
         "--format",
         [a](const std::string& v) {
           // The match is exact, so "CSV" stops the parsing with an error. A later --format text
           // would clear the flag again, since the line below assigns it either way.
           if (v != "text" && v != "csv")
             throw CLI::ValidationError("--format", "'" + v + "' is not text or csv");
           a->options.csv = v == "csv";
         },
         "csv: one comma-separated line per case, with a header line")
      ->type_name("text|csv")
      ->default_str("text");
  app.add_option("--case", a->options.filter,
                 "only the cases whose name contains TEXT (\"fill 10x10\")")
      ->type_name("TEXT");
  z9sim::AddNumberOption(app, "--seed", &a->seed, 0, 0xFFFFFFFFu, "seed of the random places")
      ->default_str("1");
  z9sim::AddNumberOption(app, "--calls", &a->calls, 1, 0xFFFFFFFFu,
                         "fixed-count mode: run each side of each case N times");
  z9sim::AddChipOption(app, &a->options.chip);
  app.footer(kFooter);
  return [a] { return Bench(*a); };
}

}  // namespace

Z9SIM_COMMAND(bench, "bench", "benchmarks: engine (the board's 2D engine), stack (the whole stack)",
              Define);
