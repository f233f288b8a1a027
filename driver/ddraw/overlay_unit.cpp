/*
 * Switches the overlay unit through its mode bits in CR67 and keeps the primary picture registers
 * consistent with it. Both directions hold the register lock, prepare CR3D when a TV output is
 * present, wait for the start of a retrace, change the mode bits, then finish CR3D on an edge of
 * the TV line bit. Switching on also gives the primary a full-screen window and parks the overlay
 * window. StateFlags records the result, and OverlayRestoreValue[0] carries a FIFO value from one
 * direction to the other.
 */
#include "ddraw/overlay_unit.h"

#include "core/device.h"
#include "core/registers.h"
#include "ddraw/overlay_registers.h"
#include "ddraw/panel.h"
#include "ddraw/register_lock.h"

namespace {

constexpr UCHAR kTvLineBit = 0x80;

// Lets a retrace already in progress end first, so the caller gets a whole interval and not the
// remainder of one. It spins without a time limit.
void WaitForRetraceStart(const PDEV* pdev) {
  while (InVerticalRetrace(pdev)) {
  }
  while (!InVerticalRetrace(pdev)) {
  }
}

// CR33 bit 7 follows the TV encoder's lines; each read is preceded by a
// write of the register's own value, which refreshes the latched bit.
class TvLine {
 public:
  explicit TvLine(const PDEV* pdev) : pdev_(pdev), value_(ReadCR(pdev, CrTvLine)) {}
  bool Set() {
    WriteCR(pdev_, CrTvLine, value_);
    value_ = READ_REGISTER_UCHAR(Reg8(pdev_, PortCrtcData));
    return (value_ & kTvLineBit) != 0;
  }
  bool FirstSet() const { return (value_ & kTvLineBit) != 0; }

 private:
  const PDEV* pdev_;
  UCHAR value_;
};

enum class LineEdge { Falling, Rising };

// Waits for a change of the line bit, for retrace, then for the given
// edge of the line bit.
void TimeOnTvLine(const PDEV* pdev, LineEdge edge) {
  TvLine line(pdev);
  bool first = line.FirstSet();
  while (line.Set() == first) {
  }
  while (!InVerticalRetrace(pdev)) {
  }
  // Each case first waits through the opposite level, so the return marks a fresh transition and
  // not a level that already held.
  switch (edge) {
    case LineEdge::Rising:  // while set, then until set
      while (line.Set()) {
      }
      while (!line.Set()) {
      }
      return;
    case LineEdge::Falling:  // until set, then while set
      while (!line.Set()) {
      }
      while (line.Set()) {
      }
      return;
  }
}

enum class UnitSwitch { On, Off };

// CR3D read and kept, at 8 bits per pixel with bit 6 cleared for switching
// the unit on and set for switching it off; written back with bit 0 cleared
// while CR67 switches.
UCHAR PrepareTvControl(const PDEV* pdev, UnitSwitch to) {
  UCHAR value = ReadCR(pdev, CrTvControl);
  if (pdev->BitsPerPixel == 8) {
    switch (to) {
      case UnitSwitch::On: value = UCHAR(value & ~0x40); break;
      case UnitSwitch::Off: value = UCHAR(value | 0x40); break;
    }
  }
  // Only the register gets bit 0 cleared. The returned value keeps the bit as it was read, so the
  // caller's later write of it ends the switch and restores the bit.
  WriteCR(pdev, CrTvControl, UCHAR(value & ~0x01));
  return value;
}

}  // namespace

ULONG PrimaryFormatValue(const PDEV* pdev) {
  ULONG code = 0;
  switch (pdev->BitmapFormat) {
    // A red mask of 0x7C00 means five bits per colour and gives 0x03000000; other 16-bit masks
    // give 0x05000000.
    case BMF_16BPP: code = pdev->RedMask == 0x7C00 ? 3 : 5; break;
    case BMF_24BPP: code = 6; break;
    case BMF_32BPP: code = 7; break;
    default: code = 0; break;
  }
  return code << 24;
}

void OverlayUnitOn(PDEV* pdev) {
  const ULONG format = PrimaryFormatValue(pdev);
  const bool eightBit = pdev->BitsPerPixel == 8;
  {
    RegisterLockHold hold(pdev);
    WriteCR(pdev, CrUnlock38, 0x48);
    WriteCR(pdev, CrUnlock39, 0xA0);
    WriteCR(pdev, CrEngineControl, ReadCR(pdev, CrEngineControl) | 0x80);
    UCHAR cr67 = ReadCR(pdev, CrOverlayMode);
    // With the mode bits already set, the switch and the window reset are skipped. OverlayUnitOff
    // later writes this 0x10000 to RegOverlayFifo.
    if ((cr67 & kOverlayModeMask) == kOverlayModeFull) {
      pdev->OverlayRestoreValue[0] = 0x10000;
    } else {
      LONG w = pdev->ScreenWidth, h = pdev->ScreenHeight;
      if (h < 400) h *= 2;  // double-scanned modes
      WaitForRetraceStart(pdev);
      UCHAR tvControl = 0;
      if (TvOutputPresent(pdev)) tvControl = PrepareTvControl(pdev, UnitSwitch::On);
      WriteCR(pdev, CrOverlayMode, UCHAR(cr67 | kOverlayModeFull));
      if (TvOutputPresent(pdev)) {
        TimeOnTvLine(pdev, eightBit ? LineEdge::Rising : LineEdge::Falling);
        WriteCR(pdev, CrTvControl, tvControl);
      }
      WriteReg(pdev, RegPrimaryWindowStart, 0x10001);
      WriteReg(pdev, RegPrimaryWindowSize, WindowSizeWord(w, h));
      const ULONG zeroed[] = {RegOverlayVScale,  Reg81E4,          RegColourKeyLow,
                              RegColourKeyHigh,  RegOverlayControl, Reg81CC,
                              RegPrimaryAddress0, RegPrimaryAddress1};
      for (ULONG reg : zeroed) WriteReg(pdev, reg, 0);
      ULONG stride = 0;
      if (PrimaryStrideWord(pdev, &stride)) WriteReg(pdev, RegPrimaryStride, stride);
      WriteReg(pdev, RegBlendMode, kBlendNoOverlay);
      WriteReg(pdev, Reg81DC, 0);
      WriteReg(pdev, RegOverlayAddress0, 0);
      WriteReg(pdev, RegOverlayAddress1, 0);
      WriteReg(pdev, RegOverlayWindowStart, kWindowParked);
      WriteReg(pdev, RegOverlayWindowSize, kWindowSizeParked);
      // Screen size in units of 8 bytes, using the doubled height: 320x200 at one byte per pixel
      // gives 320 * 400 / 8 = 16000.
      WriteReg(pdev, RegScreenSize8, ULONG(pdev->BytesPerPixel * w * h / 8));
      WriteReg(pdev, Reg8308, 0);
    }
    WriteReg(pdev, RegPrimaryFormat, format);
    WriteReg(pdev, RegOverlayFifo, pdev->OverlayFifoValue);
    WidenDisplayEnd(pdev);
    WriteCR(pdev, CrUnlock39, 0xA0);
    pdev->StateFlags = (pdev->StateFlags & ~StateOverlayShown) | StateOverlayUnitOn;
  }
  ApplyDisplayAdjustments(pdev);
}

void OverlayUnitOff(PDEV* pdev) {
  if (pdev->AttributeFlags & AttrOverlayUnitAtEnable) {
    // The unit stays on for the device's lifetime.
    Remove1024Adjustment(pdev);
    return;
  }
  RemovePanelCentring(pdev);
  {
    RegisterLockHold hold(pdev);
    // The primary addresses are cleared while the unit is still on, before the mode bits go.
    WriteReg(pdev, RegPrimaryAddress0, 0);
    WriteReg(pdev, RegPrimaryAddress1, 0);
    WriteCR(pdev, CrEngineControl, ReadCR(pdev, CrEngineControl) | 0x80);
    UCHAR cr67 = UCHAR(ReadCR(pdev, CrOverlayMode) & ~kOverlayModeMask);
    UCHAR tvControl = 0;
    if (TvOutputPresent(pdev)) tvControl = PrepareTvControl(pdev, UnitSwitch::Off);
    // The index is stored before the wait so that only the data write is left once retrace begins.
    // The lock must span the wait, or another index store would redirect that write.
    WRITE_REGISTER_UCHAR(Reg8(pdev, PortCrtcIndex), CrOverlayMode);
    WaitForRetraceStart(pdev);
    WRITE_REGISTER_UCHAR(Reg8(pdev, PortCrtcData), cr67);
    if (TvOutputPresent(pdev)) {
      TimeOnTvLine(pdev, LineEdge::Falling);
      WriteCR(pdev, CrTvControl, tvControl);
      WriteReg(pdev, RegPrimaryWindowSize,
               WindowSizeWord(LONG(pdev->HardwareInfo[HwTvWidth]), LONG(pdev->HardwareInfo[HwTvHeight])));
    }
  }
  // -1 means there is no value to put back.
  if (pdev->OverlayRestoreValue[0] != -1) WriteReg(pdev, RegOverlayFifo, ULONG(pdev->OverlayRestoreValue[0]));
  RestoreDisplayEnd(pdev);
  pdev->OverlaySurface = 0;
  // Once StateOverlayUnitOn is clear, PanelScaling no longer programs the overlay window.
  pdev->StateFlags &= ~(StateOverlayUnitOn | StateOverlayShown);
}
