// A driver image that breaks the image rules on purpose, for the test that
// the image check refuses it: a second export, an engine service that the
// interface layer does not declare, and an import from the kernel instead
// of win32k.sys.
#include "ddi/winddi.h"

extern "C" {
ULONG APIENTRY EngGetLastError(void);
ULONG APIENTRY KeQueryTimeIncrement(void);

BOOL APIENTRY DrvEnableDriver(ULONG, ULONG, DRVENABLEDATA* pded) {
  return pded != nullptr && EngGetLastError() == 0;
}

__declspec(dllexport) ULONG APIENTRY BadDriverExtra(void) { return KeQueryTimeIncrement(); }
}
