// Entry points of the pointer, escape and DirectDraw subsystems until those
// subsystems replace them: the pointer is declined (the engine draws it),
// no escape is supported and DirectDraw is not offered.
#include "core/entry_points.h"

extern "C" ULONG DrvSetPointerShape(SURFOBJ*, SURFOBJ*, SURFOBJ*, XLATEOBJ*, LONG, LONG, LONG,
                                    LONG, RECTL*, FLONG) {
  return SPS_DECLINE;
}

extern "C" void DrvMovePointer(SURFOBJ*, LONG, LONG, RECTL*) {}

extern "C" ULONG DrvEscape(SURFOBJ*, ULONG, ULONG, PVOID, ULONG, PVOID) { return 0xFFFFFFFF; }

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
