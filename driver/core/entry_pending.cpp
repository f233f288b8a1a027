// DirectDraw entry points until the DirectDraw subsystem replaces them:
// DirectDraw is not offered.
#include "core/entry_points.h"

extern "C" BOOL DrvGetDirectDrawInfo(DHPDEV, struct _DD_HALINFO*, DWORD* pdwNumHeaps,
                                     struct _VIDEOMEMORY*, DWORD* pdwNumFourCCCodes, DWORD*) {
  if (pdwNumHeaps) *pdwNumHeaps = 0;
  if (pdwNumFourCCCodes) *pdwNumFourCCCodes = 0;
  return FALSE;
}

extern "C" BOOL DrvEnableDirectDraw(DHPDEV, struct _DD_CALLBACKS*, struct _DD_SURFACECALLBACKS*,
                                    struct _DD_PALETTECALLBACKS*) {
  return FALSE;
}

extern "C" void DrvDisableDirectDraw(DHPDEV) {}
