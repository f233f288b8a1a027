// Readings of the display hardware that the overlay-bandwidth requests
// carry: the memory and pixel clocks, the horizontal blank length and the
// palette colour of an index.
#pragma once

#include "core/pdev.h"

// Clock in MHz from a frequency in tenths of a megahertz: rounded up from
// .7 on.
constexpr ULONG ClockMHz(ULONG tenths) { return tenths / 10 + (tenths % 10 >= 7 ? 1 : 0); }
// Synthesiser frequencies in tenths of a megahertz from their registers.
ULONG MemoryClockTenths(UCHAR sr10, UCHAR sr11);
ULONG PixelClockTenths(UCHAR sr12, UCHAR sr13, UCHAR sr29);

// Each reading takes RegisterLock itself.
ULONG ReadMemoryClockMHz(PDEV* pdev);
ULONG ReadPixelClockMHz(PDEV* pdev);
USHORT ReadBlankLength(PDEV* pdev);

// The palette colour of an 8-bit index as R:G:B 8:8:8 (the DAC holds 6 bits
// per gun).
ULONG PaletteToRgb(PDEV* pdev, ULONG index);
