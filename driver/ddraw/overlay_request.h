// The overlay-bandwidth request to the miniport (44 bytes; the answer of
// 112 bytes becomes OverlayParameters).
#pragma once

#include <cstddef>

#include "core/pdev.h"

#pragma pack(push, 1)
struct OverlayRequestRecord {
  USHORT Command;       // 0x00: 0 memory clock, 1 display timing, 2 an overlay
  USHORT BitsPerPixel;  // 0x02
  USHORT PixelClock;    // 0x04, MHz
  USHORT BlankLength;   // 0x06
  USHORT Word08;        // 0x08
  BYTE Byte0A;          // 0x0A
  BYTE HalfRate;        // 0x0B: CR42 AND 0x20
  USHORT DeviceId;      // 0x0C: CR2D << 8 | CR2E
  USHORT MemoryClock;   // 0x0E, MHz
  USHORT Word10;        // 0x10
  USHORT Word12;        // 0x12
  USHORT SourceWidth;   // 0x14
  USHORT ScreenWidth;   // 0x16
  USHORT SourceWidth2;  // 0x18
  USHORT DestWidth;     // 0x1A
  USHORT SourceHeight;  // 0x1C
  USHORT ScreenHeight;  // 0x1E
  USHORT SourceHeight2; // 0x20
  USHORT DestHeight;    // 0x22
  USHORT RefreshRate;   // 0x24, Hz
  BYTE Reserved[6];
};
#pragma pack(pop)
static_assert(sizeof(OverlayRequestRecord) == Z9_OVERLAY_REQUEST_BYTES);
static_assert(offsetof(OverlayRequestRecord, RefreshRate) == 0x24);
static_assert(offsetof(OverlayRequestRecord, DeviceId) == 0x0C);
