// Counting calls of the engine's software drawing routines, so that a host
// can tell how much drawing a driver handed back to the engine. Only the
// outermost routine of a call counts: a routine that calls another (EngPaint
// through EngBitBlt) counts once.
#pragma once

#include "ddi/types.h"

namespace z9::eng {

enum class SoftwareRoutine {
  BitBlt,
  CopyBits,
  Paint,
  StretchBlt,
  TextOut,
  FillPath,
  StrokePath,
  LineTo,
};
constexpr int kSoftwareRoutines = 8;

const char* SoftwareRoutineName(SoftwareRoutine routine);

struct SoftwareCallCounts {
  ULONG calls[kSoftwareRoutines] = {};
  ULONG Total() const;
};
// Outermost calls since the process started (all threads).
SoftwareCallCounts SoftwareCalls();

// Outermost calls made on this thread.
ULONG SoftwareCallsOnThisThread();

// Placed at the top of each routine.
class SoftwareCallScope {
 public:
  explicit SoftwareCallScope(SoftwareRoutine routine);
  ~SoftwareCallScope();
  SoftwareCallScope(const SoftwareCallScope&) = delete;
  SoftwareCallScope& operator=(const SoftwareCallScope&) = delete;
};

// While one lives, this thread's software-routine calls are not counted:
// the engine's own work for a driver (converting a brush pattern during
// realisation) is not drawing handed back to it.
class UncountedScope {
 public:
  UncountedScope();
  ~UncountedScope();
  UncountedScope(const UncountedScope&) = delete;
  UncountedScope& operator=(const UncountedScope&) = delete;
};

}  // namespace z9::eng
