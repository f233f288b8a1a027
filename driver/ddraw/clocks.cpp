/*
 * Turns raw synthesiser, CRT controller and DAC registers into clock rates, a blank length and a
 * palette colour. The Tenths functions are pure arithmetic; the Read functions fetch the register
 * bytes and pass the result through ClockMHz. Readers hold the register lock throughout, since an
 * index write and its data read must not be separated.
 */
#include "ddraw/clocks.h"

#include "core/registers.h"
#include "ddraw/overlay_registers.h"
#include "ddraw/register_lock.h"

namespace {
constexpr ULONG kReferenceKHz = 14318;  // the 14.318 MHz crystal
}

// With sr10 = 0x02 and sr11 = 0x1A, 28 * 14318 / (4 * 100) gives 1002, or 100.2 MHz.
ULONG MemoryClockTenths(UCHAR sr10, UCHAR sr11) {
  ULONG m = sr10 & 0x1F, r = (sr10 >> 5) & 3, n = sr11 & 0x7F;
  return (n + 2) * kReferenceKHz / ((m + 2) * (1u << r) * 100);
}

ULONG PixelClockTenths(UCHAR sr12, UCHAR sr13, UCHAR sr29) {
  ULONG r = ULONG((sr12 >> 6) & 3) | (sr29 & 0x04);
  ULONG m = ULONG(sr12 & 0x3F) | ULONG((sr29 >> 4) & 1) << 6;
  ULONG n = ULONG(sr13) | ULONG((sr29 >> 3) & 1) << 8;
  return (n + 2) * kReferenceKHz / ((1u << r) * (m + 2) * 100);
}

ULONG ReadMemoryClockMHz(PDEV* pdev) {
  RegisterLockHold hold(pdev);
  return ClockMHz(MemoryClockTenths(ReadSR(pdev, SrMemoryClockM), ReadSR(pdev, SrMemoryClockN)));
}

ULONG ReadPixelClockMHz(PDEV* pdev) {
  RegisterLockHold hold(pdev);
  return ClockMHz(PixelClockTenths(ReadSR(pdev, SrPixelClockM), ReadSR(pdev, SrPixelClockN),
                                   ReadSR(pdev, SrPixelClockHigh)));
}

// Blank start is CR02 (7 bits); blank end is CR03 bits 0-4 with 0x40 added
// for CR05 bit 7 and again for CR5D bit 3; CR85 bits 0-2 is the skew.
USHORT ReadBlankLength(PDEV* pdev) {
  RegisterLockHold hold(pdev);
  WriteSR(pdev, SrExtensionKey, kExtensionUnlock);
  LONG start = ReadCR(pdev, CrBlankStart) & 0x7F;
  LONG end = (ReadCR(pdev, CrBlankEnd) & 0x1F) + ((ReadCR(pdev, CrBlankEndHigh) & 0x80) ? 0x40 : 0) +
             ((ReadCR(pdev, CrHorizontalExtension) & 0x08) ? 0x40 : 0);
  // A start of 100 and an end of 138 with no skew give 38 * 8 - 48 = 256.
  LONG length = end - start;
  if (end < start) length += 0x200;
  length -= ReadCR(pdev, CrBlankAdjust) & 7;
  return USHORT(length * 8 - 48);
}

ULONG PaletteToRgb(PDEV* pdev, ULONG index) {
  RegisterLockHold hold(pdev);
  // One index write serves three reads, as the DAC steps through red, green and blue itself.
  WRITE_REGISTER_UCHAR(Reg8(pdev, PortDacReadIndex), UCHAR(index));
  ULONG r = READ_REGISTER_UCHAR(Reg8(pdev, PortDacData));
  ULONG g = READ_REGISTER_UCHAR(Reg8(pdev, PortDacData));
  ULONG b = READ_REGISTER_UCHAR(Reg8(pdev, PortDacData));
  return (r << 16 | g << 8 | b) << 2;
}
