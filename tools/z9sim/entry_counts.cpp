/*
 * Prints the front end's per-entry counters, leaving out entry points that were not called.
 */
#include "entry_counts.h"

#include <cstdio>

namespace z9sim {

const char* EntryName(ULONG index) {
  switch (index) {
    case INDEX_DrvBitBlt: return "DrvBitBlt";
    case INDEX_DrvCopyBits: return "DrvCopyBits";
    case INDEX_DrvPaint: return "DrvPaint";
    case INDEX_DrvStretchBlt: return "DrvStretchBlt";
    case INDEX_DrvTextOut: return "DrvTextOut";
    case INDEX_DrvFillPath: return "DrvFillPath";
    case INDEX_DrvStrokePath: return "DrvStrokePath";
    case INDEX_DrvLineTo: return "DrvLineTo";
    // Entry points without a name here still get their line, so several lines can read "other".
    default: return "other";
  }
}

void PrintEntryCounts(const z9::frontend::Canvas::Counts& counts) {
  for (ULONG i = 0; i < INDEX_LAST; ++i) {
    if (!counts.byEntry[i]) continue;
    // byEntry includes the calls that fell back, so the driver's own share is the difference.
    const unsigned long calls = counts.byEntry[i], fell = counts.fellBack[i];
    std::printf("%s: %lu calls, %lu drawn by the driver, %lu fell back\n", EntryName(i), calls,
                calls - fell, fell);
  }
}

}  // namespace z9sim
