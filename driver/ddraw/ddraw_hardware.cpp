// DirectDraw's hardware state at surface enable and at mode switches: the
// refresh measurement, the overlay-bandwidth exchange with the miniport and
// the overlay unit.
#include <cstring>

#include "core/device.h"
#include "core/display_state.h"
#include "core/miniport.h"
#include "core/registers.h"
#include "ddraw/clocks.h"
#include "ddraw/overlay_registers.h"
#include "ddraw/overlay_request.h"
#include "ddraw/overlay_unit.h"
#include "ddraw/panel.h"
#include "ddraw/refresh.h"
#include "ddraw/register_lock.h"

namespace {

constexpr ULONG kAnswerFifo = 0x4C;

BOOL SendOverlayRequest(PDEV* pdev, OverlayRequestRecord* request) {
  BYTE answer[Z9_OVERLAY_ANSWER_BYTES];
  ULONG returned = 0;
  if (!MiniportRequest(pdev, Z9_IOCTL_OVERLAY_REQUEST, request, sizeof(*request), answer,
                       sizeof(answer), &returned))
    return FALSE;
  // Only the bytes the miniport wrote replace the stored parameters.
  std::memcpy(pdev->OverlayParameters, answer, returned < sizeof(answer) ? returned : sizeof(answer));
  return TRUE;
}

// Commands 0, 1 and 2 from one record: each keeps what the earlier ones
// put there.
void ExchangeOverlayParameters(PDEV* pdev, USHORT deviceId) {
  OverlayRequestRecord request = {};
  request.Command = 0;
  request.DeviceId = deviceId;
  request.MemoryClock = USHORT(ReadMemoryClockMHz(pdev));
  request.Word10 = 1;
  request.Word12 = 1;
  if (!SendOverlayRequest(pdev, &request)) return;

  request.Command = 1;
  request.BitsPerPixel = USHORT(pdev->BitsPerPixel);
  request.PixelClock = USHORT(ReadPixelClockMHz(pdev));
  request.BlankLength = ReadBlankLength(pdev);
  {
    RegisterLockHold hold(pdev);
    request.HalfRate = BYTE(ReadCR(pdev, CrRateControl) & 0x20);
  }
  request.ScreenWidth = USHORT(pdev->ScreenWidth);
  request.ScreenHeight = USHORT(pdev->ScreenHeight);
  request.RefreshRate = USHORT(pdev->RefreshRate);
  if (!SendOverlayRequest(pdev, &request)) return;

  // A 720 x 240 16-bit overlay: the FIFO setting for a typical video.
  request.Command = 2;
  request.BitsPerPixel = 16;
  request.Word08 = 2;
  request.SourceWidth = request.SourceWidth2 = request.DestWidth = 720;
  request.SourceHeight = request.SourceHeight2 = request.DestHeight = 240;
  request.RefreshRate = USHORT(pdev->RefreshRate);
  if (!SendOverlayRequest(pdev, &request)) return;
  std::memcpy(&pdev->OverlayFifoValue, pdev->OverlayParameters + kAnswerFifo, 4);
  pdev->OverlayRestoreValue[0] = -1;
}

}  // namespace

BOOL InitDirectDrawHardware(PDEV* pdev) {
  ResetDisplayWindow(pdev);
  MeasureRefreshRate(pdev);
  pdev->StateFlags |= StateDirectDraw;
  USHORT deviceId = 0;
  {
    RegisterLockHold hold(pdev);
    deviceId = USHORT(ReadCR(pdev, CrDeviceIdHigh) << 8 | ReadCR(pdev, CrDeviceIdLow));
  }
  if (pdev->AttributeFlags & AttrOverlay) ExchangeOverlayParameters(pdev, deviceId);
  PanelScaling(pdev, PanelActionCompute);
  if (pdev->AttributeFlags & AttrOverlayUnitAtEnable) OverlayUnitOn(pdev);
  return TRUE;
}

void DirectDrawAssertMode(PDEV* pdev, BOOL enable) {
  if (!(pdev->StateFlags & StateOverlayUnitOn)) return;
  if (enable)
    OverlayUnitOn(pdev);
  else
    OverlayUnitOff(pdev);
}
