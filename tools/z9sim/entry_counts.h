// Per drawing entry point: how many calls the driver drew itself and how
// many it handed to the engine's software routines.
#pragma once

#include "engine/frontend/canvas.h"

namespace z9sim {

const char* EntryName(ULONG index);
// One line per entry point the front end called:
//   DrvBitBlt: 120 calls, 112 drawn by the driver, 8 fell back
void PrintEntryCounts(const z9::frontend::Canvas::Counts& counts);

}  // namespace z9sim
