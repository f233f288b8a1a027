/*
 * Times eight successive frames between retrace starts and turns the shortest into a period and a
 * rounded rate. It busy-waits for about ten frames.
 */
#include "ddraw/refresh.h"

#include "core/registers.h"
#include "ddraw/overlay_registers.h"
#include "ddraw/register_lock.h"

namespace {

constexpr int kFrames = 8;
constexpr UCHAR kHalfRate = 0x20;  // CR42 bit 5: the display runs at half the measured rate

void WaitWhileInRetrace(const PDEV* pdev) {
  while (InVerticalRetrace(pdev)) {
  }
}
void WaitUntilInRetrace(const PDEV* pdev) {
  while (!InVerticalRetrace(pdev)) {
  }
}

LONGLONG Counter() {
  LONGLONG t = 0;
  EngQueryPerformanceCounter(&t);
  return t;
}

}  // namespace

void MeasureRefreshRate(PDEV* pdev) {
  pdev->FlipFromOffset = 0;
  pdev->FlipTime = 0;
  pdev->RefreshPeriod = 0;
  pdev->FlipSawRetrace = 0;
  pdev->FlipSawDisplay = 0;
  pdev->FlipPending = 0;

  // Passing two retraces puts the first timestamp at the start of one, so the first sample is a
  // whole frame.
  for (int i = 0; i < 2; ++i) {
    WaitWhileInRetrace(pdev);
    WaitUntilInRetrace(pdev);
  }
  LONGLONG t[kFrames + 1];
  for (int k = 0; k < kFrames; ++k) {
    t[k] = Counter();
    WaitUntilInRetrace(pdev);
    WaitWhileInRetrace(pdev);
    WaitUntilInRetrace(pdev);
  }
  t[kFrames] = Counter();

  // An interruption can delay a timestamp and stretch a frame, so the shortest sample is preferred
  // to an average.
  LONGLONG period = t[1] - t[0];
  for (int k = 1; k < kFrames; ++k)
    if (t[k + 1] - t[k] < period) period = t[k + 1] - t[k];
  pdev->RefreshPeriod = LONGLONG(ULONG(period));

  LONGLONG frequency = 0;
  // Half a period is added before dividing to round: 1000000 ticks per second over 16667 gives 60,
  // where plain division gives 59.
  EngQueryPerformanceFrequency(&frequency);
  // A counter that did not advance gives no rate rather than a division by 0.
  pdev->RefreshRate = pdev->RefreshPeriod > 0
                          ? ULONG((frequency + pdev->RefreshPeriod / 2) / pdev->RefreshPeriod)
                          : 0;

  RegisterLockHold hold(pdev);
  if (ReadCR(pdev, CrRateControl) & kHalfRate) pdev->RefreshRate >>= 1;
}
