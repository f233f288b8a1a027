// The performance counter behind EngQueryPerformanceCounter. The host may
// replace its source (the board supplies its virtual clock).
#pragma once

#include "ddi/types.h"

namespace z9::eng {

using CounterSource = LONGLONG (*)(void* context);

// Installs a counter source and its frequency in ticks per second.
void SetPerformanceCounter(CounterSource source, void* context, LONGLONG frequency);
// Back to the host's monotonic clock (nanoseconds).
void ResetPerformanceCounter();

}  // namespace z9::eng
