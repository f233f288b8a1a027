// The display's refresh rate, measured on the retrace signal against the
// performance counter.
#pragma once

#include "core/pdev.h"

// Fills RefreshPeriod (counter ticks of the shortest of eight frames) and
// RefreshRate (frames per second, rounded); clears the flip state.
void MeasureRefreshRate(PDEV* pdev);
