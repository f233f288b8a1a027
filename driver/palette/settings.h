// User display settings kept by the driver itself: the TV picture position
// (SR89/SR8A), the gamma ramp of true-colour modes (DAC, SR1B) and the
// registry values that persist them through the miniport.
#pragma once

#include "core/pdev.h"

// Registry values written and read through the miniport.
BOOL WriteRegistryValue(PDEV* pdev, const WCHAR* name, const void* data, ULONG size);
// TRUE and *value set when the value exists (4 bytes came back).
BOOL ReadRegistryDword(PDEV* pdev, const WCHAR* name, ULONG* value);

extern const WCHAR kUseDdcInfoValue[];
extern const WCHAR kGamma16Value[];
extern const WCHAR kGamma32Value[];

// TV position. The saved values are 0xFFFFFFFF when nothing is stored.
struct TvPositionReading {
  LONG baseX;
  LONG baseY;
  ULONG savedX;
  ULONG savedY;
};
TvPositionReading ReadTvPosition(PDEV* pdev);
// Moves the TV picture to (x, y) relative to the base registers and saves
// the position under the names of the current TV standard. FALSE, with the
// registers and the position as they were, for a position the registers
// cannot hold or when the position cannot be saved.
BOOL SetTvPosition(PDEV* pdev, LONG x, LONG y);
// The answer of the range query: 21, x, 7, y.
void TvPositionRanges(const PDEV* pdev, ULONG answer[4]);

// The DAC's 256 entries as 0x00RRGGBB.
void ReadDacRamp(PDEV* pdev, ULONG* entries);
void WriteDacRamp(PDEV* pdev, const ULONG* entries);
