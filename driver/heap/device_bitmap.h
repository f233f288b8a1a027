// Device bitmaps: bitmaps the engine asks the driver to create, kept in
// offscreen video memory while they fit and moved to system memory when
// memory is needed elsewhere or the screen is given away.
#pragma once

#include "core/pdev.h"

extern "C" HBITMAP APIENTRY DrvCreateDeviceBitmap(DHPDEV dhpdev, SIZEL sizl, ULONG iFormat);
extern "C" void APIENTRY DrvDeleteDeviceBitmap(DHSURF dhsurf);

OffscreenNode* MoveBitmapToDib(PDEV* pdev, OffscreenNode* node);
BOOL MoveBitmapToOffscreen(PDEV* pdev, DeviceSurface* record);
BOOL EvictAllDeviceBitmaps(PDEV* pdev);

// Waits for the engine, then copies rows with the CPU in whole 32-bit words
// aligned on the video-memory side; leaves both pointers after the last row.
void CopyRowsAfterIdle(PDEV* pdev, BYTE** dst, LONG dstStride, BYTE** src, LONG srcStride,
                       ULONG bytesPerRow, ULONG rows, BOOL alignOnDst);
