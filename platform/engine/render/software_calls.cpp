/*
 * Counts calls of the software drawing routines, per routine over all threads and as a total per
 * thread. A scope object counts only when it is the outermost on its thread, which the thread's
 * depth tells.
 */
#include "engine/software_calls.h"

#include <atomic>

namespace z9::eng {
namespace {
std::atomic<ULONG> g_calls[kSoftwareRoutines];
thread_local int t_depth = 0;
thread_local ULONG t_total = 0;
}  // namespace

const char* SoftwareRoutineName(SoftwareRoutine routine) {
  switch (routine) {
    case SoftwareRoutine::BitBlt: return "EngBitBlt";
    case SoftwareRoutine::CopyBits: return "EngCopyBits";
    case SoftwareRoutine::Paint: return "EngPaint";
    case SoftwareRoutine::StretchBlt: return "EngStretchBlt";
    case SoftwareRoutine::TextOut: return "EngTextOut";
    case SoftwareRoutine::FillPath: return "EngFillPath";
    case SoftwareRoutine::StrokePath: return "EngStrokePath";
    case SoftwareRoutine::LineTo: return "EngLineTo";
  }
  return "?";
}

ULONG SoftwareCallCounts::Total() const {
  ULONG total = 0;
  for (ULONG c : calls) total += c;
  return total;
}

SoftwareCallCounts SoftwareCalls() {
  SoftwareCallCounts counts;
  // Each counter is loaded separately, so calls running meanwhile may show in some counts and not
  // in others.
  for (int i = 0; i < kSoftwareRoutines; ++i) counts.calls[i] = g_calls[i].load();
  return counts;
}

SoftwareCallScope::SoftwareCallScope(SoftwareRoutine routine) {
  // A routine called from within another finds the depth above 0 and adds nothing.
  if (t_depth++ == 0) {
    g_calls[int(routine)].fetch_add(1, std::memory_order_relaxed);
    ++t_total;
  }
}

SoftwareCallScope::~SoftwareCallScope() { --t_depth; }

ULONG SoftwareCallsOnThisThread() { return t_total; }

// Raising the depth without counting makes the scopes opened inside look nested.
UncountedScope::UncountedScope() { ++t_depth; }
UncountedScope::~UncountedScope() { --t_depth; }

}  // namespace z9::eng
