// Shared pieces of the z9sim benchmarks: interleaved timing rounds, random
// placement and the callgrind fixed-count mode.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <valgrind/callgrind.h>

#include "miniport/config.h"
#include "progress.h"

namespace z9sim::bench {

// What every benchmark takes from the command line.
struct Options {
  bool quick = false;
  bool csv = false;
  // Fixed-count mode: each case side runs exactly this many calls between
  // callgrind's zero and dump requests, and nothing is timed.
  uint32_t calls = 0;
  std::string filter;  // only cases whose name contains this
  uint32_t seed = 1;
  z9::miniport::Chip chip = z9::miniport::Chip::B;  // bench stack
  Progress* progress = nullptr;  // the progress line on a terminal
};

// Clears the progress line before a result or a message is printed.
inline void BeforeOutput(const Options& options) {
  if (options.progress) options.progress->Clear();
}

// Time per call over several rounds: min, median and max.
struct Spread {
  double min = 0, median = 0, max = 0;
};

// Seconds per call of fn over one round of at least `seconds`.
template <typename Fn>
double RoundSecondsPerCall(Fn&& fn, double seconds) {
  using Clock = std::chrono::steady_clock;
  uint64_t calls = 0;
  const auto start = Clock::now();
  double elapsed = 0;
  do {
    fn();
    ++calls;
    elapsed = std::chrono::duration<double>(Clock::now() - start).count();
  } while (elapsed < seconds);
  return elapsed / static_cast<double>(calls);
}

inline Spread SpreadOf(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  Spread s;
  if (v.empty()) return s;
  s.min = v.front();
  s.max = v.back();
  s.median = v[v.size() / 2];
  return s;
}

// Rounds that alternate between the sides, so that every side sees the same
// machine load; a round of side i spends about `seconds` / rounds.
template <typename Side>
std::vector<Spread> Interleaved(std::vector<Side>& sides, int rounds, double seconds) {
  std::vector<std::vector<double>> times(sides.size());
  for (int r = 0; r < rounds; ++r)
    for (size_t i = 0; i < sides.size(); ++i)
      times[i].push_back(RoundSecondsPerCall(sides[i], seconds / rounds));
  std::vector<Spread> out;
  for (auto& t : times) out.push_back(SpreadOf(std::move(t)));
  return out;
}

// Runs fn `calls` times between callgrind's zero-stats and dump requests,
// after one call outside the count (first-call costs: symbol binding,
// buffers growing to size). The dump is named "NAME calls=N" so that
// scripts/callgrind-split can give instructions per call. Instrumentation is
// switched on only around the count, so valgrind may run with
// --instr-atstart=no (much faster); outside valgrind the requests do nothing.
template <typename Fn>
void CountedCalls(const std::string& name, uint32_t calls, Fn&& fn) {
  const std::string label = name + " calls=" + std::to_string(calls);
  fn();
  CALLGRIND_START_INSTRUMENTATION;
  CALLGRIND_ZERO_STATS;
  for (uint32_t i = 0; i < calls; ++i) fn();
  CALLGRIND_DUMP_STATS_AT(label.c_str());
  CALLGRIND_STOP_INSTRUMENTATION;
}

inline bool UnderValgrind() { return RUNNING_ON_VALGRIND != 0; }

// A time with its unit (ns, us, ms, s), e.g. "8.1 us".
inline std::string FormatTime(double seconds) {
  char buf[32];
  if (seconds < 1e-6)
    std::snprintf(buf, sizeof buf, "%.1f ns", seconds * 1e9);
  else if (seconds < 1e-3)
    std::snprintf(buf, sizeof buf, "%.1f us", seconds * 1e6);
  else if (seconds < 1)
    std::snprintf(buf, sizeof buf, "%.1f ms", seconds * 1e3);
  else
    std::snprintf(buf, sizeof buf, "%.2f s", seconds);
  return buf;
}

// The benchmarks; each returns the process exit code.
int BenchEngine(const Options& options);
int BenchStack(const Options& options);

}  // namespace z9sim::bench
