// Gamma: SR1B bit 3 routes the true-colour pixels through the DAC and bit 4
// applies it at 16 and 32 bpp; the ramp itself lives in the DAC.
#include "core/display_state.h"
#include "core/registers.h"
#include "ddraw/register_lock.h"
#include "palette/settings.h"

namespace {
constexpr UCHAR SrGammaControl = 0x1B;
constexpr UCHAR kGammaDac = 0x08;
constexpr UCHAR kGammaTrueColour = 0x10;

// The caller holds the register lock, since an access by another routine between these writes
// would upset the sequence. The index is set only once: the DAC steps to the next entry after
// every third data byte, so red, green and blue must go out in that order.
void WriteRampLocked(PDEV* pdev, const ULONG* entries) {
  WRITE_REGISTER_UCHAR(Reg8(pdev, PortDacWriteIndex), 0);
  for (ULONG i = 0; i < 256; ++i) {
    WRITE_REGISTER_UCHAR(Reg8(pdev, PortDacData), UCHAR(entries[i] >> 16));
    WRITE_REGISTER_UCHAR(Reg8(pdev, PortDacData), UCHAR(entries[i] >> 8));
    WRITE_REGISTER_UCHAR(Reg8(pdev, PortDacData), UCHAR(entries[i]));
  }
}
}  // namespace

BOOL EnableGamma(PDEV* pdev) {
  if (!(pdev->AttributeFlags & AttrGamma)) return FALSE;
  RegisterLockHold hold(pdev);
  // Reading SR1B first keeps its other bits.
  UCHAR control = ReadSR(pdev, SrGammaControl) | kGammaDac;
  if (pdev->BytesPerPixel > 1) control |= kGammaTrueColour;
  WriteSR(pdev, SrGammaControl, control);
  // The ramps come from HardwareInfo. At one byte per pixel neither is written, which leaves the
  // DAC's palette colours in place.
  if (pdev->BytesPerPixel == 2) WriteRampLocked(pdev, &pdev->HardwareInfo[HwGamma16]);
  if (pdev->BytesPerPixel == 4) WriteRampLocked(pdev, &pdev->HardwareInfo[HwGamma32]);
  return TRUE;
}

BOOL DisableGamma(PDEV* pdev) {
  if (!(pdev->AttributeFlags & AttrGamma)) return FALSE;
  RegisterLockHold hold(pdev);
  // 0xE7 clears bits 3 and 4 together; the ramp stays in the DAC.
  WriteSR(pdev, SrGammaControl, ReadSR(pdev, SrGammaControl) & 0xE7);
  return TRUE;
}

void ReadDacRamp(PDEV* pdev, ULONG* entries) {
  RegisterLockHold hold(pdev);
  WRITE_REGISTER_UCHAR(Reg8(pdev, PortDacReadIndex), 0);
  for (ULONG i = 0; i < 256; ++i) {
    ULONG r = READ_REGISTER_UCHAR(Reg8(pdev, PortDacData));
    ULONG g = READ_REGISTER_UCHAR(Reg8(pdev, PortDacData));
    ULONG b = READ_REGISTER_UCHAR(Reg8(pdev, PortDacData));
    // Bytes 0x12, 0x34, 0x56 give 0x00123456, the layout WriteRampLocked takes apart, so a ramp
    // read here can be written back unchanged.
    entries[i] = r << 16 | g << 8 | b;
  }
}

void WriteDacRamp(PDEV* pdev, const ULONG* entries) {
  RegisterLockHold hold(pdev);
  WriteRampLocked(pdev, entries);
}
