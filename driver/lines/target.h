// Where a drawing call lands: the destination allocation's base and
// descriptor words, or the DIB that holds a device bitmap kept in system
// memory.
#pragma once

#include "blt/commands.h"

struct DrawTarget {
  PDEV* pdev;
  SURFOBJ* dib;                  // non-null: the surface is held as this DIB
  const OffscreenNode* node;     // the allocation in video memory
  ULONG base;                    // 0 for the screen (the global descriptor)
  ULONG descriptor;
};

inline DrawTarget TargetOf(SURFOBJ* pso) {
  auto* record = reinterpret_cast<DeviceSurface*>(pso->dhsurf);
  DrawTarget t{record->Pdev, nullptr, nullptr, 0, 0};
  if (record->Location == SurfaceLocation::SystemMemory) {
    t.dib = record->Dib();
    return t;
  }
  t.node = record->Node();
  if (record != t.pdev->ScreenSurfaceRecord) {
    t.base = BaseWord(t.node);
    t.descriptor = DestinationDescriptor(t.pdev, t.node->Descriptor);
  } else {
    t.descriptor = t.pdev->PrimaryDescriptor;
  }
  return t;
}
