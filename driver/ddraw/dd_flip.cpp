// Page flips, the test whether a flip has taken effect, vertical blank and
// the scan line. The driver learns that a flip is done from the display
// status and the performance counter: a flip is done once the display has
// gone from active lines through a retrace back to active lines, or once a
// whole frame period has passed.
#include "core/registers.h"
#include "ddraw/dd_surface.h"
#include "ddraw/overlay_registers.h"
#include "ddraw/overlay_shadow.h"
#include "engine/cmdbuf.h"

namespace {

constexpr ULONG kFlipPendingStatus = 0x800000;  // engine status bit 23 on chips that have it
constexpr UCHAR kBlanked = 0x01;                // input status 1 bit 0
constexpr ULONG kScanLineMask = 0x7FF;

LONGLONG Counter() {
  LONGLONG t = 0;
  EngQueryPerformanceCounter(&t);
  return t;
}

ULONG PrimaryAddressMask(const PDEV* pdev) {
  return pdev->ChipId == ChipVariantC ? 0x1FFFFFF : 0x7FFFFF;
}

void WaitWhileInRetrace(const PDEV* pdev) {
  while (InVerticalRetrace(pdev)) {
  }
}
void WaitUntilInRetrace(const PDEV* pdev) {
  while (!InVerticalRetrace(pdev)) {
  }
}

}  // namespace

HRESULT FlipBusy(PDEV* pdev, ULONG offset) {
  if (!pdev->FlipPending) return DD_OK;
  if (offset != kAnyMemory && offset != pdev->FlipFromOffset) return DD_OK;
  if (pdev->AttributeFlags & AttrFlipPendingBit) {
    if (ReadReg(pdev, RegEngineStatus) & kFlipPendingStatus) return DDERR_WASSTILLDRAWING;
    pdev->FlipPending = 0;
    return DD_OK;
  }
  if (InVerticalRetrace(pdev)) {
    if (pdev->FlipSawDisplay) pdev->FlipSawRetrace = 1;
  } else if (!(READ_REGISTER_UCHAR(Reg8(pdev, PortInputStatus1)) & kBlanked)) {
    if (pdev->FlipSawRetrace) {
      pdev->FlipPending = 0;
      return DD_OK;
    }
    pdev->FlipSawDisplay = 1;
  }
  if (Counter() - pdev->FlipTime <= pdev->RefreshPeriod) return DDERR_WASSTILLDRAWING;
  pdev->FlipPending = 0;
  return DD_OK;
}

DWORD APIENTRY Flip(PDD_FLIPDATA data) {
  PDEV* pdev = PdevOf(data->lpDD->dhpdev);
  if (FlipBusy(pdev, kAnyMemory) != DD_OK || !EngineIdle(pdev)) {
    data->ddRVal = DDERR_WASSTILLDRAWING;
    return DDHAL_DRIVER_HANDLED;
  }
  DD_SURFACE_LOCAL* current = data->lpSurfCurr;
  DD_SURFACE_LOCAL* target = data->lpSurfTarg;
  if (current == nullptr || target == nullptr) {
    data->ddRVal = DDERR_INVALIDPARAMS;
    return DDHAL_DRIVER_HANDLED;
  }
  const ULONG address = SurfaceOffset(target);
  const DWORD caps = current->ddsCaps.dwCaps;
  if (caps & DDSCAPS_PRIMARYSURFACE) {
    // The start-address register keeps only so many bits: a larger address
    // would show other memory.
    if (address & ~PrimaryAddressMask(pdev)) {
      data->ddRVal = DDERR_INVALIDPARAMS;
      return DDHAL_DRIVER_HANDLED;
    }
    WriteReg(pdev, RegPrimaryAddress0, address);
  } else if ((caps & DDSCAPS_OVERLAY) && pdev->OverlaySurface != 0 &&
             SurfaceOffset(current) == pdev->OverlaySurface) {
    // The overlay goes on showing the same rectangle of the new memory; the
    // shadow follows, so that a re-placement on the panel keeps it.
    pdev->OverlaySurface = address;
    pdev->OverlayShadow[ShadowAddress] = address + pdev->OverlayStartOffset;
    WriteReg(pdev, RegOverlayAddress0, address + pdev->OverlayStartOffset);
  }
  pdev->FlipTime = Counter();
  pdev->FlipPending = 1;
  pdev->FlipSawRetrace = 0;
  pdev->FlipSawDisplay = 0;
  // DirectDraw exchanges the two surfaces' memory after this call: the
  // memory on screen until the flip takes effect is then the back buffer's.
  pdev->FlipFromOffset = SurfaceOffset(current);
  data->ddRVal = DD_OK;
  return DDHAL_DRIVER_HANDLED;
}

DWORD APIENTRY GetFlipStatus(PDD_GETFLIPSTATUSDATA data) {
  PDEV* pdev = PdevOf(data->lpDD->dhpdev);
  data->ddRVal = FlipBusy(pdev, kAnyMemory);
  if (data->dwFlags == DDGFS_CANFLIP && data->ddRVal == DD_OK && !EngineIdle(pdev))
    data->ddRVal = DDERR_WASSTILLDRAWING;
  return DDHAL_DRIVER_HANDLED;
}

DWORD APIENTRY WaitForVerticalBlank(PDD_WAITFORVERTICALBLANKDATA data) {
  PDEV* pdev = PdevOf(data->lpDD->dhpdev);
  switch (data->dwFlags) {
    case DDWAITVB_I_TESTVB:
      data->bIsInVB = InVerticalRetrace(pdev);
      break;
    case DDWAITVB_BLOCKBEGIN:
      WaitWhileInRetrace(pdev);
      WaitUntilInRetrace(pdev);
      break;
    case DDWAITVB_BLOCKEND:
      WaitUntilInRetrace(pdev);
      WaitWhileInRetrace(pdev);
      break;
    default:
      return DDHAL_DRIVER_NOTHANDLED;
  }
  data->ddRVal = DD_OK;
  return DDHAL_DRIVER_HANDLED;
}

DWORD APIENTRY GetScanLine(PDD_GETSCANLINEDATA data) {
  PDEV* pdev = PdevOf(data->lpDD->dhpdev);
  if (InVerticalRetrace(pdev)) {
    data->ddRVal = DDERR_VERTICALBLANKINPROGRESS;
    return DDHAL_DRIVER_HANDLED;
  }
  ULONG line = ReadReg(pdev, RegScanLineCounter) & kScanLineMask;
  // A flat panel's counter runs one line ahead; at its line 0 the panel
  // still shows line 0, never line -1.
  if (FlatPanelActive(pdev) && line > 0) --line;
  data->dwScanLine = line;
  data->ddRVal = DD_OK;
  return DDHAL_DRIVER_HANDLED;
}
