// Overlay-unit registers (32-bit, offsets in the register aperture) and the
// indexed registers the overlay and panel code reads and writes.
#pragma once

#include "core/pdev.h"

enum : ULONG {
  RegColourKeyLow = 0x8184,
  RegOverlayControl = 0x8190,
  RegColourKeyHigh = 0x8194,
  RegOverlayHScale = 0x8198,
  RegBlendMode = 0x81A0,
  Reg81CC = 0x81CC,
  RegOverlayAddress0 = 0x81D0,
  RegOverlayAddress1 = 0x81D4,
  RegOverlayStride = 0x81D8,
  Reg81DC = 0x81DC,
  RegOverlayVScale = 0x81E0,
  Reg81E4 = 0x81E4,
  RegOverlayVInit = 0x81E8,
  RegOverlayFifo = 0x81EC,
  RegPrimaryWindowStart = 0x81F0,
  RegPrimaryWindowSize = 0x81F4,
  RegOverlayWindowStart = 0x81F8,
  RegOverlayWindowSize = 0x81FC,
  RegScreenSize8 = 0x8300,  // the screen's size in 8-byte units
  Reg8308 = 0x8308,
};

// Register values.
constexpr ULONG kBlendNoOverlay = 0x1000000;
constexpr ULONG kWindowParked = 0xFFFFFFFF;
constexpr ULONG kWindowSizeParked = 0x90002;

// Indexed registers.
enum : UCHAR {
  SrExtensionKey = 0x08,
  SrMemoryClockM = 0x10,
  SrMemoryClockN = 0x11,
  SrPixelClockM = 0x12,
  SrPixelClockN = 0x13,
  SrPixelClockHigh = 0x29,
  Sr1024Low = 0x61,
  Sr1024Bit8 = 0x66,
  Sr1024High = 0x67,
  CrHorizontalDisplayEnd = 0x01,
  CrBlankStart = 0x02,
  CrBlankEnd = 0x03,
  CrBlankEndHigh = 0x05,
  CrVerticalRetraceEnd = 0x11,  // bit 7 locks CR00-CR07
  CrDeviceIdHigh = 0x2D,
  CrDeviceIdLow = 0x2E,
  CrTvLine = 0x33,
  CrTvControl35 = 0x35,
  CrUnlock38 = 0x38,
  CrUnlock39 = 0x39,
  CrTvControl = 0x3D,
  CrRateControl = 0x42,
  CrHorizontalExtension = 0x5D,
  CrHorizontalExtension2 = 0x5F,
  CrCentring65 = 0x65,
  CrOverlayMode = 0x67,
  CrEngineControl = 0x69,
  CrBlankAdjust = 0x85,
  CrCentring90 = 0x90,
};
constexpr UCHAR kExtensionUnlock = 0x06;
constexpr UCHAR kOverlayModeMask = 0x0C;  // CR67 bits 2-3
constexpr UCHAR kOverlayModeFull = 0x0C;
constexpr UCHAR kOverlayModeCentring = 0x04;

// PrimaryFormat bits 24-26 from the screen's format.
ULONG PrimaryFormatValue(const PDEV* pdev);
// PrimaryWindowSize for a width and height.
inline ULONG WindowSizeWord(LONG width, LONG height) {
  return (ULONG(width - 1) << 16 & 0x7FF0000) | (ULONG(height) & 0x7FF);
}
inline ULONG WindowStartWord(LONG x, LONG y) {
  return (ULONG(x + 1) << 16 & 0x7FF0000) | (ULONG(y + 1) & 0x7FF);
}
