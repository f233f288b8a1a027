// Widening of the horizontal display end, which the overlay unit needs on a
// display without a flat panel. The 11-bit value is spread over CR01 (bits
// 0-7), CR5D bit 1 (bit 8) and CR5F bits 2-3 (bits 9-10); CR01 can be
// written only while CR11 bit 7 is clear.
#include "core/registers.h"
#include "ddraw/overlay_registers.h"
#include "ddraw/panel.h"
#include "ddraw/register_lock.h"

namespace {

ULONG ReadDisplayEnd(const PDEV* pdev) {
  return ULONG(ReadCR(pdev, CrHorizontalDisplayEnd)) |
         ULONG((ReadCR(pdev, CrHorizontalExtension) >> 1) & 1) << 8 |
         ULONG((ReadCR(pdev, CrHorizontalExtension2) >> 2) & 3) << 9;
}

void WriteDisplayEnd(const PDEV* pdev, ULONG value) {
  UCHAR cr5f = ReadCR(pdev, CrHorizontalExtension2);
  WriteCR(pdev, CrHorizontalExtension2, UCHAR((cr5f & ~0x0C) | ((value >> 9) & 3) << 2));
  UCHAR cr5d = ReadCR(pdev, CrHorizontalExtension);
  WriteCR(pdev, CrHorizontalExtension, UCHAR((cr5d & ~0x02) | ((value >> 8) & 1) << 1));
  WriteCR(pdev, CrHorizontalDisplayEnd, UCHAR(value));
}

void UnlockTiming(const PDEV* pdev) {
  WriteCR(pdev, CrVerticalRetraceEnd, ReadCR(pdev, CrVerticalRetraceEnd) & 0x7F);
}
void LockTiming(const PDEV* pdev) {
  WriteCR(pdev, CrVerticalRetraceEnd, ReadCR(pdev, CrVerticalRetraceEnd) | 0x80);
}

}  // namespace

void WidenDisplayEnd(PDEV* pdev) {
  DisplayAdjustState& state = pdev->DisplayAdjust;
  if (state.HdeWidened) return;
  ULONG add = (pdev->HardwareInfo[HwReservedArea] & 0x0C) ? 4 : 2;
  RegisterLockHold hold(pdev);
  UnlockTiming(pdev);
  WriteCR(pdev, CrUnlock39, 0xA0);
  WriteCR(pdev, CrTvControl35, 0x00);
  state.HdeSaved = ReadDisplayEnd(pdev);
  WriteDisplayEnd(pdev, state.HdeSaved + add);
  if (TvOutputPresent(pdev)) WriteCR(pdev, CrTvControl35, 0x30);
  LockTiming(pdev);
  state.HdeWidened = 1;
}

void RestoreDisplayEnd(PDEV* pdev) {
  DisplayAdjustState& state = pdev->DisplayAdjust;
  if (!state.HdeWidened) return;
  RegisterLockHold hold(pdev);
  UnlockTiming(pdev);
  WriteDisplayEnd(pdev, state.HdeSaved);
  LockTiming(pdev);
  state.HdeSaved = 0;
  state.HdeWidened = 0;
}
