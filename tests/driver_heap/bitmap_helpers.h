// Device bitmaps for the tests: created and deleted as the engine does
// (DrvCreateDeviceBitmap, then DrvDeleteDeviceBitmap and the engine's own
// delete of the surface).
#pragma once

#include "core/pdev.h"
#include "engine/surface.h"
#include "heap/device_bitmap.h"
#include "heap_fixture.h"

namespace z9::test {

struct TestBitmap {
  HBITMAP handle = nullptr;
  DeviceSurface* record = nullptr;
};

inline TestBitmap CreateBitmap(PDEV* pdev, LONG cx, LONG cy) {
  TestBitmap b;
  b.handle = DrvCreateDeviceBitmap(HandleOf(pdev), SIZEL{cx, cy}, pdev->BitmapFormat);
  if (b.handle != nullptr) {
    eng::Surface* s = eng::SurfaceFromHandle(b.handle);
    if (s != nullptr) b.record = reinterpret_cast<DeviceSurface*>(s->so.dhsurf);
  }
  return b;
}

inline void DeleteBitmap(TestBitmap& b) {
  if (b.handle == nullptr) return;
  DrvDeleteDeviceBitmap(reinterpret_cast<DHSURF>(b.record));
  EngDeleteSurface(eng::ToHsurf(b.handle));
  b = TestBitmap{};
}

// The bytes of a bitmap wherever it is: rows of bytesPerRow from video
// memory or from its engine bitmap.
inline BYTE* BitmapRow(const TestBitmap& b, ULONG row, LONG* stride) {
  switch (b.record->Location) {
    case SurfaceLocation::VideoMemory: {
      OffscreenNode* n = b.record->Node();
      *stride = static_cast<LONG>(n->Stride);
      return n->Address + row * n->Stride;
    }
    case SurfaceLocation::SystemMemory: {
      SURFOBJ* so = b.record->Dib();
      *stride = so->lDelta;
      return static_cast<BYTE*>(so->pvScan0) + static_cast<LONG>(row) * so->lDelta;
    }
  }
  return nullptr;
}

}  // namespace z9::test

namespace z9::test {

// Fills the requested area of a bitmap (Width x Height pixels) with a
// pattern of its own, row by row.
inline void FillBitmap(const TestBitmap& b, ULONG seed) {
  const ULONG bytes = b.record->Width * static_cast<ULONG>(b.record->Pdev->BytesPerPixel);
  for (ULONG row = 0; row < b.record->Height; ++row) {
    LONG stride;
    FillPattern(BitmapRow(b, row, &stride), bytes, seed * 65536 + row);
  }
}

inline bool BitmapHasPattern(const TestBitmap& b, ULONG seed) {
  const ULONG bytes = b.record->Width * static_cast<ULONG>(b.record->Pdev->BytesPerPixel);
  for (ULONG row = 0; row < b.record->Height; ++row) {
    LONG stride;
    if (!HasPattern(BitmapRow(b, row, &stride), bytes, seed * 65536 + row)) return false;
  }
  return true;
}

}  // namespace z9::test
