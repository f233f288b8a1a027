// A display driver for the front-end tests: its screen and device bitmaps
// are engine bitmaps in host memory, and every drawing entry point hands
// the call on to the engine's software routine with the surfaces as given
// (device bitmaps included, which the engine then reaches through this
// driver's DrvCopyBits). It counts the calls it receives.
#pragma once

#include <map>

#include "ddi/winddi.h"
#include "engine/driver_table.h"

namespace z9::frontend::test {

struct FixtureCalls {
  std::map<ULONG, int> byIndex;  // INDEX_Drv* -> calls
  int synchronize = 0;
  ULONG paletteColors = 0;  // cColors of the last DrvSetPalette
  LONG pointerX = 0;        // x of the last DrvMovePointer
};

FixtureCalls& Calls();

// Which entry points the fixture offers and which hooks its surfaces get.
struct FixtureSetup {
  FLONG hooks = HOOK_BITBLT | HOOK_COPYBITS | HOOK_TEXTOUT | HOOK_STROKEPATH | HOOK_FILLPATH |
                HOOK_LINETO | HOOK_PAINT | HOOK_STRETCHBLT | HOOK_SYNCHRONIZE;
  FLONG caps = GCAPS_ALTERNATEFILL | GCAPS_WINDINGFILL | GCAPS_OPAQUERECT;
  bool deviceBitmaps = true;
  // DrvCopyBits hands device bitmaps back to EngCopyBits as they are (a
  // driver mistake the engine must survive).
  bool copyBitsPassesThrough = false;
};
void SetFixtureSetup(const FixtureSetup& setup);

extern "C" BOOL APIENTRY FixtureEnableDriver(ULONG iEngineVersion, ULONG cj, DRVENABLEDATA* pded);

}  // namespace z9::frontend::test
