// Presenting the driver's surfaces to the engine's software routines: a
// device bitmap held in system memory is its DIB; one in video memory is
// seen through a scratch bitmap re-pointed at its allocation; the screen is
// the engine bitmap over the frame buffer.
#pragma once

#include "core/pdev.h"

inline DeviceSurface* RecordOf(SURFOBJ* pso) {
  return pso ? reinterpret_cast<DeviceSurface*>(pso->dhsurf) : nullptr;
}

// True when the surface's pixels lie in video memory.
inline bool InVideoMemory(SURFOBJ* pso) {
  DeviceSurface* record = RecordOf(pso);
  return record && record->Location == SurfaceLocation::VideoMemory;
}

// Points a scratch bitmap at a surface in video memory: its allocation's
// first row and pitch, and the surface's own size, so that the engine
// clips to the surface and not to all of video memory.
inline SURFOBJ* PointScratchAt(SURFOBJ* scratch, const DeviceSurface* record) {
  const OffscreenNode* node = record->Node();
  scratch->pvScan0 = node->Address;
  scratch->lDelta = LONG(node->Stride);
  scratch->sizlBitmap.cx = LONG(record->Width);
  scratch->sizlBitmap.cy = LONG(record->Height);
  return scratch;
}

// The surface the engine should draw on in place of pso. scratch is used
// for a device bitmap in video memory.
inline SURFOBJ* PresentSurface(SURFOBJ* pso, SURFOBJ* scratch) {
  DeviceSurface* record = RecordOf(pso);
  if (!record) return pso;
  if (record->Location == SurfaceLocation::SystemMemory) return record->Dib();
  if (record == record->Pdev->ScreenSurfaceRecord) return pso;
  return PointScratchAt(scratch, record);
}

// The PDEV behind a surface the driver manages, or null for an engine DIB.
inline PDEV* PdevOfSurface(SURFOBJ* pso) {
  DeviceSurface* record = RecordOf(pso);
  return record ? record->Pdev : nullptr;
}
