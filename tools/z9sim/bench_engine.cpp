// z9sim bench engine: the board's 2D engine against plain CPU loops doing
// the same work on the same rows, at random places over a large screen.
#include <cstring>
#include <functional>
#include <random>
#include <vector>

#include <pixman.h>

#include "bench_common.h"
#include "engine2d/commands.h"
#include "engine2d/engine2d.h"

namespace z9sim::bench {

namespace {

enum class Op { Fill, Copy, Rop5A, Rop66, Rop88, Pattern, PatternXor };

const char* OpName(Op op) {
  switch (op) {
    case Op::Fill: return "fill";
    case Op::Copy: return "copy";
    case Op::Rop5A: return "rop5a";
    case Op::Rop66: return "rop66";
    case Op::Rop88: return "rop88";
    case Op::Pattern: return "pattern";
    case Op::PatternXor: return "patxor";
  }
  return "?";
}

// The screen the commands draw on: large enough that random places leave the
// caches as a desktop's drawing does.
constexpr uint32_t kScreenW = 2048, kScreenH = 1536;
// Has to hold the screen at the deepest format: 2048 * 1536 * 4 bytes is 12 MiB, which fits in
// these 16 MiB.
constexpr uint32_t kMemory = 16u << 20;
// Placements cycled through; the engine and the baseline visit the same ones.
constexpr uint32_t kPlaces = 64;
constexpr uint32_t kColour = 0x00123456;
constexpr uint32_t kBackColour = 0x00FEDCBA;
constexpr uint32_t kPattern[2] = {0x55AA55AA, 0x0F0FF0F0};

// Packs a pair into one command word, x in the low half and y in the high half, so (100, 200)
// becomes 0x00C80064. It serves for sizes as well as points, and x must stay below 65536.
uint32_t Pt(uint32_t x, uint32_t y) { return x | y << 16; }

struct Place {
  uint32_t dx, dy, sx, sy;
};

// Two squares overlap only when their spans meet on both axes. Squares that merely touch count as
// apart: with size 10, starts 0 and 10 do not overlap.
bool Overlap(const Place& p, uint32_t size) {
  const auto apart = [size](uint32_t a, uint32_t b) { return a + size <= b || b + size <= a; };
  return !apart(p.dx, p.sx) && !apart(p.dy, p.sy);
}

// Random places for a size x size rectangle; copy sources never overlap
// their destination, so that memcpy is a fair baseline.
std::vector<Place> Places(uint32_t size, uint32_t seed) {
  // The size is mixed into the seed, so each size has its own places while a given seed repeats
  // them. Operation and depth play no part, so all operations of one size are measured at the same
  // places.
  std::mt19937 rng(seed * 7919u + size);
  // The upper bound is inclusive and keeps the whole square on the screen: for size 500, x goes up
  // to 1548.
  std::uniform_int_distribution<uint32_t> x(0, kScreenW - size), y(0, kScreenH - size);
  std::vector<Place> places;
  while (places.size() < kPlaces) {
    Place p{x(rng), y(rng), x(rng), y(rng)};
    if (!Overlap(p, size)) places.push_back(p);
  }
  return places;
}

// Builds the words for one drawing: the command word, then the colours or the source point, then
// destination and size, with the two pattern words last where there is a pattern.
std::vector<uint32_t> Command(Op op, uint32_t size, const Place& p) {
  const uint32_t sz = Pt(size, size), dst = Pt(p.dx, p.dy);
  switch (op) {
    case Op::Fill: return {0x4BCC8000, kColour, dst, sz};
    case Op::Copy: return {0x4BCC0020, Pt(p.sx, p.sy), dst, sz};
    case Op::Rop5A: return {0x4B5A8000, kColour, dst, sz};
    case Op::Rop66: return {0x4B668000, kColour, dst, sz};
    case Op::Rop88: return {0x4B888000, kColour, dst, sz};
    case Op::Pattern: return {0x4BF08003, kColour, kBackColour, dst, sz, kPattern[0], kPattern[1]};
    case Op::PatternXor:
      return {0x4B5A8003, kColour, kBackColour, dst, sz, kPattern[0], kPattern[1]};
  }
  return {};
}

// Fills a 32-bit word with pixels, so that a loop working in words colours both 16-bit pixels at
// once: 0x00123456 at two bytes per pixel gives 0x34563456.
uint32_t Replicate(uint32_t colour, uint32_t bytesPerPixel) {
  return bytesPerPixel == 2 ? (colour & 0xFFFF) * 0x10001u : colour;
}

// The eight pattern rows expanded to (size + 8) pixels, so that row r at
// byte offset (x & 7) * bpp is the pattern as anchored at the screen origin.
std::vector<uint8_t> PatternRows(uint32_t size, uint32_t bpp) {
  // The eight spare pixels let a row be read from any start offset 0 to 7 and still supply size
  // pixels. Here bpp counts bytes, not bits.
  const uint32_t w = size + 8;
  std::vector<uint8_t> rows(size_t{8} * w * bpp);
  for (uint32_t r = 0; r < 8; ++r) {
    // Each pattern word holds four rows, lowest byte first: row 0 is 0xAA and row 1 is 0x55 from
    // the first word, row 4 is 0xF0 from the second. Within a row the top bit is the leftmost
    // pixel, so row 0 has kColour at even x.
    const uint32_t bits = (kPattern[r / 4] >> (8 * (r % 4))) & 0xFF;
    for (uint32_t x = 0; x < w; ++x) {
      const uint32_t v = (bits >> (7 - x % 8)) & 1 ? kColour : kBackColour;
      std::memcpy(&rows[(size_t{r} * w + x) * bpp], &v, bpp);
    }
  }
  return rows;
}

const uint8_t* PatternRow(const std::vector<uint8_t>& rows, const Place& p, uint32_t y,
                          uint32_t bpp) {
  return &rows[((p.dy + y) & 7) * (rows.size() / 8) + (p.dx & 7) * bpp];
}

// The fair scalar ROP loops: D = P xor D a word at a time, with the colour
// and the bounds in registers (arguments, not closure members that every
// byte store might change).
__attribute__((noinline)) void XorRows(uint8_t* row, uint32_t pitch, uint32_t rows,
                                       uint32_t rowBytes, uint32_t v) {
  for (uint32_t y = 0; y < rows; ++y, row += pitch) {
    uint32_t i = 0;
    for (; i + 4 <= rowBytes; i += 4) {
      uint32_t d;
      // memcpy because a row may start off a word boundary: at 16 bpp an odd x gives an address
      // that is only a multiple of two.
      std::memcpy(&d, row + i, 4);
      d ^= v;
      std::memcpy(row + i, &d, 4);
    }
    // Finishes widths that are not whole words, taking the colour's bytes in the same order as the
    // word loop. With the sizes used here only the 1x1 case at 16 bpp, two bytes wide, gets here.
    for (; i < rowBytes; ++i) row[i] ^= static_cast<uint8_t>(v >> (8 * (i & 3)));
  }
}

__attribute__((noinline)) void XorRow(uint8_t* d, const uint8_t* s, uint32_t n) {
  uint32_t i = 0;
  for (; i + 4 <= n; i += 4) {
    uint32_t a, b;
    std::memcpy(&a, d + i, 4);
    std::memcpy(&b, s + i, 4);
    a ^= b;
    std::memcpy(d + i, &a, 4);
  }
  for (; i < n; ++i) d[i] ^= s[i];
}

volatile uint32_t g_sink;

}  // namespace

// Picks the cases that match the filter, then runs the engine, a plain loop and, for fill and
// copy, pixman over the same memory for each. Results are timings, or callgrind counts when
// options.calls is set. Returns 1 at the first case in which the engine's fault count changes,
// otherwise 0, even if no case matched.
int BenchEngine(const Options& options) {
  const double seconds = options.quick ? 0.02 : 0.25;
  const int rounds = options.quick ? 3 : 7;
  std::vector<uint8_t> mem(kMemory, 0x3C);
  z9::board::Engine2D engine(mem.data(), kMemory);
  const Op ops[] = {Op::Fill, Op::Copy, Op::Rop5A, Op::Rop66, Op::Rop88, Op::Pattern,
                    Op::PatternXor};
  const uint32_t sizes[] = {1, 10, 100, 500};
  const uint32_t depths[] = {32, 16};
  if (options.calls && !UnderValgrind())
    std::fprintf(stderr, "z9sim bench: --calls counts only under valgrind --tool=callgrind\n");
  if (options.csv && !options.calls)
    std::printf("op,size,bpp,engine_min_s,engine_median_s,engine_max_s,baseline_min_s,"
                "baseline_median_s,baseline_max_s,ratio,pixman_min_s,pixman_median_s,pixman_max_s,"
                "engine_per_pixman\n");
  struct Selected {
    Op op;
    uint32_t size, bpp;
  };
  // Collected before running so that the progress line knows its total. The filter is a plain
  // substring of the name: "rop5a" selects that operation's eight cases, four sizes by two depths.
  std::vector<Selected> selected;
  for (Op op : ops)
    for (uint32_t size : sizes)
      for (uint32_t bpp : depths) {
        char name[64];
        std::snprintf(name, sizeof name, "%s %ux%u %ubpp", OpName(op), size, size, bpp);
        if (options.filter.empty() || std::string(name).find(options.filter) != std::string::npos)
          selected.push_back({op, size, bpp});
      }
  Progress progress("bench", selected.size(), "cases");
  size_t done = 0;
  for (const auto& [op, size, bpp] : selected) {
    char name[64];
    std::snprintf(name, sizeof name, "%s %ux%u %ubpp", OpName(op), size, size, bpp);
    // The engine must be told the new depth before the case's commands run, since the same memory
    // is drawn at 32 and at 16 bpp.
    engine.SetGlobalDescriptor(0, kScreenW | bpp << 16 | 9);
    const uint32_t bytesPerPixel = bpp / 8;
    const uint32_t pitch = kScreenW * bytesPerPixel;
    const uint32_t rowBytes = size * bytesPerPixel;
    const std::vector<Place> places = Places(size, options.seed);
    std::vector<std::vector<uint32_t>> commands;
    // Commands are built ahead of the measurement, so an engine call costs only the lookup and
    // Execute.
    for (const Place& p : places) commands.push_back(Command(op, size, p));
    const std::vector<uint8_t> patternRows = PatternRows(size, bytesPerPixel);
    uint8_t* base = mem.data();
    const uint32_t colour = Replicate(kColour, bytesPerPixel);
    const uint32_t faultsBefore = engine.Faults();

    // Each side has its own counter, captured by reference, so it continues through the places
    // from round to round and copies of the lambda share it. Wrapping is harmless because 2^32 is
    // a multiple of 64.
    uint32_t ei = 0, bi = 0;
    auto runEngine = [&] {
      const std::vector<uint32_t>& w = commands[ei++ % kPlaces];
      engine.Execute(w.data(), w.size());
    };
    // The baselines: the best plain loop for the same pixels.
    auto fillRows = [&] {
      const Place& p = places[bi++ % kPlaces];
      uint8_t* d = base + p.dy * pitch + p.dx * bytesPerPixel;
      // memset repeats a single byte, so this writes the colour's low byte, 0x56, over as many
      // bytes as the engine fills.
      for (uint32_t y = 0; y < size; ++y, d += pitch) std::memset(d, 0x56, rowBytes);
    };
    auto copyRows = [&] {
      const Place& p = places[bi++ % kPlaces];
      uint8_t* d = base + p.dy * pitch + p.dx * bytesPerPixel;
      const uint8_t* s = base + p.sy * pitch + p.sx * bytesPerPixel;
      // memcpy is allowed here only because Places rejects sources that overlap their destination.
      for (uint32_t y = 0; y < size; ++y, d += pitch, s += pitch) std::memcpy(d, s, rowBytes);
    };
    auto xorRows = [&] {
      const Place& p = places[bi++ % kPlaces];
      XorRows(base + p.dy * pitch + p.dx * bytesPerPixel, pitch, size, rowBytes, colour);
    };
    // Pattern: each row written from its expanded pattern row (the
    // engine writes and does not read for P copy).
    auto patternCopyRows = [&] {
      const Place& p = places[bi++ % kPlaces];
      uint8_t* d = base + p.dy * pitch + p.dx * bytesPerPixel;
      for (uint32_t y = 0; y < size; ++y, d += pitch)
        std::memcpy(d, PatternRow(patternRows, p, y, bytesPerPixel), rowBytes);
    };
    auto patternXorRows = [&] {
      const Place& p = places[bi++ % kPlaces];
      uint8_t* d = base + p.dy * pitch + p.dx * bytesPerPixel;
      for (uint32_t y = 0; y < size; ++y, d += pitch)
        XorRow(d, PatternRow(patternRows, p, y, bytesPerPixel), rowBytes);
    };
    // pixman on the same memory at the same places, for the operations it
    // has exactly: pixman_fill, and pixman_blt for sources apart.
    uint32_t pi = 0;
    auto pixmanFill = [&] {
      const Place& p = places[pi++ % kPlaces];
      // pixman takes the stride in 32-bit words, hence pitch / 4: 2048 at 32 bpp and 1024 at 16
      // bpp. Positions and sizes are in pixels.
      pixman_fill(reinterpret_cast<uint32_t*>(base), static_cast<int>(pitch / 4),
                  static_cast<int>(bpp), static_cast<int>(p.dx), static_cast<int>(p.dy),
                  static_cast<int>(size), static_cast<int>(size), colour);
    };
    auto pixmanCopy = [&] {
      const Place& p = places[pi++ % kPlaces];
      uint32_t* words = reinterpret_cast<uint32_t*>(base);
      pixman_blt(words, words, static_cast<int>(pitch / 4), static_cast<int>(pitch / 4),
                 static_cast<int>(bpp), static_cast<int>(bpp), static_cast<int>(p.sx),
                 static_cast<int>(p.sy), static_cast<int>(p.dx), static_cast<int>(p.dy),
                 static_cast<int>(size), static_cast<int>(size));
    };
    // Stays empty for every operation but fill and copy; the tests below use that to leave out the
    // pixman run and its figures.
    std::function<void()> pixman;
    if (op == Op::Fill) pixman = pixmanFill;
    if (op == Op::Copy) pixman = pixmanCopy;
    std::function<void()> baseline;
    switch (op) {
      case Op::Fill: baseline = fillRows; break;
      case Op::Copy: baseline = copyRows; break;
      case Op::Rop5A:
      case Op::Rop66:
      case Op::Rop88: baseline = xorRows; break;
      case Op::Pattern: baseline = patternCopyRows; break;
      case Op::PatternXor: baseline = patternXorRows; break;
    }
    if (options.calls) {
      CountedCalls(std::string(name) + " engine", options.calls, runEngine);
      CountedCalls(std::string(name) + " baseline", options.calls, baseline);
      if (pixman) CountedCalls(std::string(name) + " pixman", options.calls, pixman);
      progress.Clear();
      std::printf("%s counted %u calls\n", name, options.calls);
    } else {
      // The order fixes the indices into t: 0 is the engine, 1 the baseline, and 2 is pixman,
      // which exists only when it was added.
      std::vector<std::function<void()>> sides{runEngine, baseline};
      if (pixman) sides.push_back(pixman);
      const std::vector<Spread> t = Interleaved(sides, rounds, seconds);
      const double pixels = double(size) * size;
      // Rates come from the fastest round, the one least disturbed by other load: 100x100 pixels
      // in 2 us is 5000 Mpix/s.
      const double engineRate = pixels / t[0].min / 1e6;
      const double baseRate = pixels / t[1].min / 1e6;
      progress.Clear();
      char pixmanText[96] = "";
      // The pixman figure divides times while the baseline ratio divides rates, so they read in
      // opposite directions: above 1 the engine is slower than pixman but faster than the
      // baseline. In CSV, cases without pixman print bare commas to keep the column count.
      if (pixman && options.csv)
        std::snprintf(pixmanText, sizeof pixmanText, "%.6g,%.6g,%.6g,%.3f", t[2].min, t[2].median,
                      t[2].max, t[0].min / t[2].min);
      else if (options.csv)
        std::snprintf(pixmanText, sizeof pixmanText, ",,,");
      else if (pixman)
        std::snprintf(pixmanText, sizeof pixmanText, " pixman %s engine/pixman %.2f",
                      FormatTime(t[2].min).c_str(), t[0].min / t[2].min);
      if (options.csv)
        std::printf("%s,%u,%u,%.6g,%.6g,%.6g,%.6g,%.6g,%.6g,%.3f,%s\n", OpName(op), size, bpp,
                    t[0].min, t[0].median, t[0].max, t[1].min, t[1].median, t[1].max,
                    engineRate / baseRate, pixmanText);
      else
        std::printf("%s engine %s (%.0f Mpix/s) baseline %s (%.0f Mpix/s) ratio %.2f%s\n", name,
                    FormatTime(t[0].min).c_str(), engineRate, FormatTime(t[1].min).c_str(),
                    baseRate, engineRate / baseRate, pixmanText);
    }
    std::fflush(stdout);
    // Refused commands would make the timing meaningless, so the run stops here, after this case's
    // result has already been printed.
    if (engine.Faults() != faultsBefore) {
      progress.Clear();
      std::fprintf(stderr, "z9sim bench: the engine refused the %s command\n", OpName(op));
      return 1;
    }
    // The volatile store makes a byte of the drawn memory count as used.
    g_sink = mem[12345];
    progress.Update(++done);
  }
  return 0;
}

}  // namespace z9sim::bench
