/*
 * Answers counter and frequency queries from one shared atomic pointer to a record holding a
 * function, its context and its rate. Installing or resetting a source swaps that pointer, so the
 * three change together, and until then the host's steady clock serves.
 */
#include "engine/perf_counter.h"

#include <atomic>
#include <chrono>

#include "ddi/winddi.h"

namespace z9::eng {
namespace {
struct Source {
  CounterSource fn;
  void* context;
  LONGLONG frequency;
};
LONGLONG HostClock(void*) {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}
const Source kHost{HostClock, nullptr, 1000000000};
std::atomic<const Source*> g_source{&kHost};
}  // namespace

void SetPerformanceCounter(CounterSource source, void* context, LONGLONG frequency) {
  // Sources live for the rest of the process; they are few (one per board).
  g_source.store(new Source{source, context, frequency});
}

void ResetPerformanceCounter() { g_source.store(&kHost); }

}  // namespace z9::eng

extern "C" void EngQueryPerformanceCounter(LONGLONG* pPerformanceCount) {
  // A single load supplies both function and context, so a concurrent swap cannot mix two sources.
  const auto* s = z9::eng::g_source.load();
  if (pPerformanceCount) *pPerformanceCount = s->fn(s->context);
}

extern "C" void EngQueryPerformanceFrequency(LONGLONG* pFrequency) {
  if (pFrequency) *pFrequency = z9::eng::g_source.load()->frequency;
}
