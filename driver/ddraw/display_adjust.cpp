// Display adjustments with a flat panel while the overlay unit is on: the
// centring mode for a desktop narrower than the panel, and the 1024
// adjustment for a 1024-pixel desktop on a 1024-pixel panel. Each saves the
// bits it changes and can be undone.
#include "core/registers.h"
#include "ddraw/overlay_registers.h"
#include "ddraw/panel.h"
#include "ddraw/register_lock.h"

namespace {

// The 11-bit value of SR61 (bits 0-7), SR66 bit 1 (bit 8) and SR67 bits
// 2-3 (bits 9-10).
ULONG Read1024Value(const PDEV* pdev) {
  return ULONG(ReadSR(pdev, Sr1024Low)) | ULONG((ReadSR(pdev, Sr1024Bit8) >> 1) & 1) << 8 |
         ULONG((ReadSR(pdev, Sr1024High) >> 2) & 3) << 9;
}

void Write1024Value(const PDEV* pdev, ULONG value) {
  UCHAR sr67 = ReadSR(pdev, Sr1024High);
  WriteSR(pdev, Sr1024High, UCHAR((sr67 & ~0x0C) | ((value >> 9) & 3) << 2));
  UCHAR sr66 = ReadSR(pdev, Sr1024Bit8);
  WriteSR(pdev, Sr1024Bit8, UCHAR((sr66 & ~0x02) | ((value >> 8) & 1) << 1));
  WriteSR(pdev, Sr1024Low, UCHAR(value));
}

LONG PanelWidth(const PDEV* pdev) { return LONG(pdev->HardwareInfo[HwPanelWidth] & 0xFFFF); }
bool OverlayUnitOn(const PDEV* pdev) { return (pdev->StateFlags & StateOverlayUnitOn) != 0; }

// The primary stream covers the desktop while it is centred on the panel.
ULONG DesktopWindowSize(const PDEV* pdev) {
  return WindowSizeWord(pdev->ScreenWidth, pdev->ScreenHeight);
}

void StartCentring(PDEV* pdev) {
  DisplayAdjustState& state = pdev->DisplayAdjust;
  RegisterLockHold hold(pdev);
  state.CentringOn = 1;
  WriteSR(pdev, SrExtensionKey, kExtensionUnlock);
  UCHAR cr90 = ReadCR(pdev, CrCentring90);
  WriteCR(pdev, CrCentring90, UCHAR(cr90 | (pdev->BitsPerPixel == 8 ? 0x40 : 0x48)));
  UCHAR cr67 = ReadCR(pdev, CrOverlayMode);
  WriteCR(pdev, CrOverlayMode, UCHAR((cr67 & ~kOverlayModeMask) | kOverlayModeCentring));
  UCHAR cr65 = ReadCR(pdev, CrCentring65);
  WriteCR(pdev, CrCentring65, UCHAR(cr65 | 0xC0));
  UCHAR cr5d = ReadCR(pdev, CrHorizontalExtension);
  WriteCR(pdev, CrHorizontalExtension, UCHAR(cr5d + 2));
  state.SavedCentringRegisters = ULONG(cr90) | ULONG(cr65) << 8 | ULONG(cr5d) << 16;
  WriteReg(pdev, RegPrimaryFormat, pdev->BitsPerPixel == 8 ? 0 : 0x2000000);
  WriteReg(pdev, RegPrimaryWindowSize, DesktopWindowSize(pdev));
}

}  // namespace

void Remove1024Adjustment(PDEV* pdev) {
  DisplayAdjustState& state = pdev->DisplayAdjust;
  if (!state.Adjust1024On) return;
  RegisterLockHold hold(pdev);
  Write1024Value(pdev, state.Adjust1024Saved);
  state.Adjust1024On = 0;
}

void RemovePanelCentring(PDEV* pdev) {
  DisplayAdjustState& state = pdev->DisplayAdjust;
  if (!state.CentringOn) return;
  Remove1024Adjustment(pdev);
  RegisterLockHold hold(pdev);
  WriteSR(pdev, SrExtensionKey, kExtensionUnlock);
  WriteCR(pdev, CrOverlayMode, ReadCR(pdev, CrOverlayMode) | kOverlayModeFull);
  ULONG saved = state.SavedCentringRegisters;
  WriteCR(pdev, CrCentring65, UCHAR(saved >> 8));
  WriteCR(pdev, CrCentring90, UCHAR(saved));
  WriteCR(pdev, CrHorizontalExtension, UCHAR(saved >> 16));
  WriteReg(pdev, RegPrimaryWindowSize, DesktopWindowSize(pdev));
  WriteReg(pdev, RegPrimaryFormat, PrimaryFormatValue(pdev));
  state.CentringOn = 0;
}

void ForgetDisplayAdjustments(PDEV* pdev) {
  DisplayAdjustState& state = pdev->DisplayAdjust;
  state.Adjust1024On = 0;
  if (!state.CentringOn) return;
  RegisterLockHold hold(pdev);
  WriteSR(pdev, SrExtensionKey, kExtensionUnlock);
  const ULONG saved = state.SavedCentringRegisters;
  WriteCR(pdev, CrCentring65, UCHAR(saved >> 8));
  WriteCR(pdev, CrCentring90, UCHAR(saved));
  // The mode set programs CR5D's display-end and blanking bits (1 and 3).
  const UCHAR cr5d = ReadCR(pdev, CrHorizontalExtension);
  WriteCR(pdev, CrHorizontalExtension, UCHAR((cr5d & 0x0A) | (UCHAR(saved >> 16) & ~0x0A)));
  state.CentringOn = 0;
}

void ApplyDisplayAdjustments(PDEV* pdev) {
  if (!FlatPanelActive(pdev)) return;
  if (OverlayUnitOn(pdev) && pdev->ScreenWidth < PanelWidth(pdev) && !pdev->DisplayAdjust.CentringOn)
    StartCentring(pdev);
  RestoreDisplayEnd(pdev);
  DisplayAdjustState& state = pdev->DisplayAdjust;
  if (PanelWidth(pdev) == 1024 && pdev->ScreenWidth == 1024 && OverlayUnitOn(pdev) &&
      !state.Adjust1024On) {
    RegisterLockHold hold(pdev);
    state.Adjust1024Saved = Read1024Value(pdev);
    Write1024Value(pdev, state.Adjust1024Saved + 2);
    state.Adjust1024On = 1;
  }
}
