// z9sim bench: the option layer over the benchmarks (bench_engine.cpp,
// bench_stack.cpp).
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench_common.h"
#include "command.h"

namespace {

void Usage(FILE* out) {
  std::fprintf(out,
               "usage: z9sim bench engine|stack [--quick] [--format text|csv] [--case TEXT]\n"
               "                                [--seed N] [--calls N]\n\n"
               "engine  the board's 2D engine (solid fill, copy, ROP fills 0x5A, 0x66 and\n"
               "        0x88, 8 x 8 monochrome pattern fill with ROPs 0xF0 and 0x5A) at 1x1,\n"
               "        10x10, 100x100 and 500x500, 32 and 16 bpp, at random places, beside\n"
               "        a plain CPU loop doing the same work on the same rows (memset,\n"
               "        memcpy, D = P xor D with the colour in a register, pattern rows):\n"
               "          fill 500x500 32bpp engine 95.0 us (2632 Mpix/s) baseline ...\n"
               "stack   the drawing operations through the whole stack: the front end and\n"
               "        the driver on an emulated board, the driver's entry points called\n"
               "        directly with prepared objects, the software reference, and pixman\n"
               "        where it has the operation; each picture is checked against the\n"
               "        reference before it is timed:\n"
               "          fill 100x100 32bpp driver 8.1 us reference 9.6 us pixman 2.7 us ...\n\n"
               "  --quick        short rounds (noisier numbers)\n"
               "  --format csv   one comma-separated line per case, with a header line\n"
               "  --case TEXT    only the cases whose name contains TEXT (\"fill 10x10\")\n"
               "  --seed N       seed of the random places (default 1)\n"
               "  --calls N      fixed-count mode: run each side of each case N times\n"
               "                 between callgrind's zero and dump requests, untimed; run as\n"
               "                 valgrind --tool=callgrind z9sim bench ... --calls N\n"
               "                 and read the dumps with scripts/callgrind-split\n");
}

bool ParseCount(const std::string& text, uint32_t* out) {
  char* end = nullptr;
  const unsigned long v = std::strtoul(text.c_str(), &end, 10);
  if (text.empty() || *end != '\0' || v > 0xFFFFFFFFul || text[0] == '-') return false;
  *out = static_cast<uint32_t>(v);
  return true;
}

int Bench(const std::vector<std::string>& args) {
  z9sim::bench::Options options;
  std::string what;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    const bool hasValue = i + 1 < args.size();
    if (a == "--help" || a == "-h") {
      Usage(stdout);
      return 0;
    } else if (a == "--quick") {
      options.quick = true;
    } else if (a == "--format" && hasValue) {
      const std::string& f = args[++i];
      if (f != "csv" && f != "text") {
        std::fprintf(stderr, "z9sim bench: unknown format '%s' (text or csv)\n", f.c_str());
        return 2;
      }
      options.csv = f == "csv";
    } else if (a == "--case" && hasValue) {
      options.filter = args[++i];
    } else if ((a == "--seed" || a == "--calls") && hasValue) {
      uint32_t v = 0;
      if (!ParseCount(args[++i], &v) || (a == "--calls" && v == 0)) {
        std::fprintf(stderr, "z9sim bench: bad value '%s' for %s\n", args[i].c_str(), a.c_str());
        return 2;
      }
      (a == "--seed" ? options.seed : options.calls) = v;
    } else if (a.size() > 1 && a[0] == '-') {
      std::fprintf(stderr, "z9sim bench: unknown option or missing value '%s'\n", a.c_str());
      Usage(stderr);
      return 2;
    } else if (!what.empty()) {
      std::fprintf(stderr, "z9sim bench: more than one benchmark named\n");
      return 2;
    } else {
      what = a;
    }
  }
  if (what == "engine") return z9sim::bench::BenchEngine(options);
  if (what == "stack") return z9sim::bench::BenchStack(options);
  if (what.empty())
    std::fprintf(stderr, "z9sim bench: name a benchmark (engine or stack)\n");
  else
    std::fprintf(stderr, "z9sim bench: unknown benchmark '%s' (engine or stack)\n", what.c_str());
  Usage(stderr);
  return 2;
}

}  // namespace

Z9SIM_COMMAND(bench, "bench", "benchmarks: engine (the board's 2D engine), stack (the whole stack)",
              Bench);
