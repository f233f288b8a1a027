// z9sim bench: benchmarks. "engine" measures the board's 2D engine against
// plain CPU loops over the same rows, in the same run.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <cstring>
#include <string>
#include <vector>

#include "command.h"
#include "engine2d/commands.h"
#include "engine2d/engine2d.h"
#include "options.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kFooter =
    "engine runs the 2D engine's solid fill, screen-to-screen copy, ROP fills\n"
    "0x5A, 0x66 and 0x88 and 8 x 8 monochrome pattern fill at 10x10, 100x100\n"
    "and 500x500 pixels, 32 and 16 bpp, and prints each beside a baseline over\n"
    "the same rows measured in the same run: memset (fill), memcpy (copy) or a\n"
    "plain loop computing D = P xor D (ROPs and pattern):\n\n"
    "  fill 500x500 32bpp engine 8123 Mpix/s baseline 9310 Mpix/s ratio 0.87";

// Time per call of fn over one round of at least `seconds`.
template <typename Fn>
double RoundSecondsPerCall(Fn&& fn, double seconds) {
  uint64_t calls = 0;
  const auto start = Clock::now();
  double elapsed = 0;
  do {
    fn();
    ++calls;
    elapsed = std::chrono::duration<double>(Clock::now() - start).count();
  } while (elapsed < seconds);
  return elapsed / calls;
}

// Best time per call of each of a and b over rounds that alternate between
// them, so that both see the same machine load.
template <typename A, typename B>
void CompareSecondsPerCall(A&& a, B&& b, double minSeconds, double* secondsA, double* secondsB) {
  constexpr int kRounds = 5;
  *secondsA = *secondsB = 1e30;
  for (int round = 0; round < kRounds; ++round) {
    *secondsA = std::min(*secondsA, RoundSecondsPerCall(a, minSeconds / kRounds));
    *secondsB = std::min(*secondsB, RoundSecondsPerCall(b, minSeconds / kRounds));
  }
}

enum class Op { Fill, Copy, Rop5A, Rop66, Rop88, Pattern };

const char* OpName(Op op) {
  switch (op) {
    case Op::Fill: return "fill";
    case Op::Copy: return "copy";
    case Op::Rop5A: return "rop5a";
    case Op::Rop66: return "rop66";
    case Op::Rop88: return "rop88";
    case Op::Pattern: return "pattern";
  }
  return "?";
}

constexpr uint32_t kPitchPixels = 1024;
constexpr uint32_t kMemory = 8u << 20;
// Copies go from column 0 to column kCopyDx of the same rows.
constexpr uint32_t kCopyDx = 512;

uint32_t Pt(uint32_t x, uint32_t y) { return x | y << 16; }

std::vector<uint32_t> Command(Op op, uint32_t size) {
  const uint32_t colour = 0x00123456;
  const uint32_t sz = Pt(size, size);
  switch (op) {
    case Op::Fill: return {0x4BCC8000, colour, Pt(0, 0), sz};
    case Op::Copy: return {0x4BCC0020, Pt(0, 0), Pt(kCopyDx, 0), sz};
    case Op::Rop5A: return {0x4B5A8000, colour, Pt(0, 0), sz};
    case Op::Rop66: return {0x4B668000, colour, Pt(0, 0), sz};
    case Op::Rop88: return {0x4B888000, colour, Pt(0, 0), sz};
    case Op::Pattern:
      return {0x4BF08003, colour, 0x00FEDCBA, Pt(0, 0), sz, 0x55AA55AA, 0x0F0FF0F0};
  }
  return {};
}

volatile uint32_t g_sink;

int BenchEngine(bool quick) {
  const double minSeconds = quick ? 0.02 : 0.25;
  std::vector<uint8_t> mem(kMemory, 0x3C);
  z9::board::Engine2D engine(mem.data(), kMemory);
  const Op ops[] = {Op::Fill, Op::Copy, Op::Rop5A, Op::Rop66, Op::Rop88, Op::Pattern};
  const uint32_t sizes[] = {10, 100, 500};
  const uint32_t depths[] = {32, 16};
  for (Op op : ops)
    for (uint32_t size : sizes)
      for (uint32_t bpp : depths) {
        engine.SetGlobalDescriptor(0, kPitchPixels | bpp << 16 | 0x10000000 | 9);
        const uint32_t bytesPerPixel = bpp / 8;
        const uint32_t pitch = kPitchPixels * bytesPerPixel;
        const uint32_t rowBytes = size * bytesPerPixel;
        const std::vector<uint32_t> words = Command(op, size);
        const uint32_t faultsBefore = engine.Faults();
        auto runEngine = [&] { engine.Execute(words.data(), words.size()); };
        uint8_t* base = mem.data();
        const uint32_t p = 0x00123456u * (bpp == 16 ? 0x10001u : 1u);
        auto fillRows = [&] {
          for (uint32_t y = 0; y < size; ++y) std::memset(base + y * pitch, 0x56, rowBytes);
        };
        auto copyRows = [&] {
          for (uint32_t y = 0; y < size; ++y)
            std::memcpy(base + y * pitch + kCopyDx * bytesPerPixel, base + y * pitch, rowBytes);
        };
        auto xorRows = [&] {
          for (uint32_t y = 0; y < size; ++y) {
            uint32_t* d = reinterpret_cast<uint32_t*>(base + y * pitch);
            for (uint32_t i = 0; i < rowBytes / 4; ++i) d[i] = p ^ d[i];
          }
        };
        double engineSeconds = 0, baseSeconds = 0;
        switch (op) {
          case Op::Fill:
            CompareSecondsPerCall(runEngine, fillRows, minSeconds, &engineSeconds, &baseSeconds);
            break;
          case Op::Copy:
            CompareSecondsPerCall(runEngine, copyRows, minSeconds, &engineSeconds, &baseSeconds);
            break;
          case Op::Rop5A:
          case Op::Rop66:
          case Op::Rop88:
          case Op::Pattern:
            CompareSecondsPerCall(runEngine, xorRows, minSeconds, &engineSeconds, &baseSeconds);
            break;
        }
        if (engine.Faults() != faultsBefore) {
          std::fprintf(stderr, "z9sim bench: the engine refused the %s command\n", OpName(op));
          return 1;
        }
        g_sink = mem[12345];
        const double pixels = double(size) * size;
        const double engineRate = pixels / engineSeconds / 1e6;
        const double baseRate = pixels / baseSeconds / 1e6;
        std::printf("%s %ux%u %ubpp engine %.0f Mpix/s baseline %.0f Mpix/s ratio %.2f\n",
                    OpName(op), size, size, bpp, engineRate, baseRate, engineRate / baseRate);
        std::fflush(stdout);
      }
  return 0;
}

struct BenchOptions {
  std::string what;
  bool quick = false;
};

int Bench(const BenchOptions& o) {
  if (o.what == "engine") return BenchEngine(o.quick);
  return z9sim::Fail("bench", z9sim::kExitUsage,
                     "unknown benchmark '" + o.what + "' (try 'z9sim bench --help')");
}

z9sim::CommandRun Define(CLI::App& app) {
  auto o = std::make_shared<BenchOptions>();
  app.add_option("BENCHMARK", o->what, "the benchmark to run: engine")->required();
  z9sim::AddFlag(app, "--quick", &o->quick, "shorter measurements (noisier numbers)");
  app.footer(kFooter);
  return [o] { return Bench(*o); };
}

}  // namespace

Z9SIM_COMMAND(bench, "bench", "benchmarks: engine (the board's 2D engine)", Define);
