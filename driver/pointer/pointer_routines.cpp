// The pointer routine sets: the hardware routines and the do-nothing set of
// modes without a hardware pointer. Every register sequence runs under
// RegisterLock: DrvMovePointer arrives asynchronously, and a pointer write
// between another routine's index and data store would land in the wrong
// register.
#include <cstring>

#include "core/display_state.h"
#include "core/registers.h"
#include "ddraw/register_lock.h"
#include "pointer/pointer.h"

namespace {

// A position always goes out in this order, the y high byte last: the
// hardware latches the new position on that write.
void WritePosition(PDEV* pdev, LONG x, LONG y, LONG startX, LONG startY) {
  WriteCR(pdev, CrPointerXHigh, UCHAR(x >> 8));
  WriteCR(pdev, CrPointerXLow, UCHAR(x));
  WriteCR(pdev, CrPointerYLow, UCHAR(y));
  WriteCR(pdev, CrPointerStartX, UCHAR(startX));
  WriteCR(pdev, CrPointerStartY, UCHAR(startY));
  WriteCR(pdev, CrPointerYHigh, UCHAR(y >> 8));
}

void NoShow(PDEV*, BOOL) {}
void NoMove(PDEV*, LONG, LONG) {}
BOOL NoShape(PDEV*, LONG, LONG, LONG, LONG, LONG, LONG, const BYTE*, FLONG) { return TRUE; }
void NoInit(PDEV*, BOOL) {}

}  // namespace

void WritePointerImage(PDEV* pdev, const BYTE* image) {
  ULONG dwords[kPointerImageBytes / 4];
  std::memcpy(dwords, image, sizeof(dwords));
  RegisterLockHold hold(pdev);
  WRITE_REGISTER_BUFFER_ULONG(reinterpret_cast<volatile ULONG*>(pdev->PointerImage), dwords,
                              kPointerImageBytes / 4);
  (void)READ_REGISTER_ULONG(pdev->StatusRegister);
}

void HwPointerShow(PDEV* pdev, BOOL show) {
  RegisterLockHold hold(pdev);
  if (show) {
    WRITE_REGISTER_USHORT(reinterpret_cast<volatile USHORT*>(pdev->MmioBase + PortCrtcIndex),
                          USHORT(pdev->PointerModeWord | 0x100));
    pdev->PointerVisible = 1;
    return;
  }
  WRITE_REGISTER_USHORT(reinterpret_cast<volatile USHORT*>(pdev->MmioBase + PortCrtcIndex),
                        USHORT(pdev->PointerModeWord));
  pdev->PointerVisible = 0;
  if (pdev->StateFlags & StateOverlayUnitOn) {
    // With the overlay unit on, a disabled pointer is also parked off the
    // screen.
    LONG x = pdev->ScreenWidth + 64, y = pdev->ScreenHeight + 64;
    WritePosition(pdev, x, y, 0, 0x3F);
    pdev->PointerPosX = x;
    pdev->PointerPosY = y;
    // The registers no longer hold the last requested position.
    pdev->PointerRequestX = pdev->PointerRequestY = kNoPointerRequest;
  }
}

// The image's top-left corner for a hot spot at `at`, split into a position
// the registers hold (16 bits) and the image columns or rows hidden before
// it. Computed in 64 bits: positions and hot spots may lie anywhere in the
// 32-bit range. A corner further off the screen than the image is wide
// hides the whole image, and one beyond the register range stays beyond
// every screen, so a far-away pointer is hidden as any off-screen one is.
void SplitCorner(LONG at, LONG hot, LONG* position, LONG* hidden) {
  const LONGLONG corner = LONGLONG(at) - hot;
  constexpr LONGLONG kLastPosition = 0xFFFF;
  *hidden = corner < 0 ? LONG(-corner < kPointerRows ? -corner : kPointerRows) : 0;
  *position = LONG(corner < 0 ? 0 : corner > kLastPosition ? kLastPosition : corner);
}

void HwPointerMove(PDEV* pdev, LONG x, LONG y) {
  LONG px = 0, ox = 0, py = 0, oy = 0;
  SplitCorner(x, pdev->PointerHotX, &px, &ox);
  SplitCorner(y, pdev->PointerHotY, &py, &oy);
  // The panel's first line is not shown: a pointer cut at the top starts on
  // line 1 there.
  if (oy > 0 && FlatPanelActive(pdev)) py = 1;
  RegisterLockHold hold(pdev);
  pdev->PointerRequestX = x;
  pdev->PointerRequestY = y;
  pdev->PointerClipX = ox;
  pdev->PointerClipY = oy;
  pdev->PointerPosY = py;
  pdev->PointerPosX = px;
  WritePosition(pdev, px, py, ox, oy);
}

BOOL HwPointerSetShape(PDEV* pdev, LONG x, LONG y, LONG xHot, LONG yHot, LONG, LONG,
                       const BYTE* image, FLONG fl) {
  RegisterLockHold hold(pdev);
  if (!(fl & SPS_ANIMATEUPDATE)) HwPointerShow(pdev, FALSE);
  pdev->PointerHotX = xHot;
  pdev->PointerHotY = yHot;
  HwPointerMove(pdev, x, y);
  WritePointerImage(pdev, image);
  // The image no longer holds a narrow shape.
  pdev->PointerShapeValid = FALSE;
  if (x >= 0) HwPointerShow(pdev, TRUE);
  return TRUE;
}

void HwPointerInit(PDEV* pdev, BOOL enable) {
  if (!enable) return;
  RegisterLockHold hold(pdev);
  volatile ULONG* image = reinterpret_cast<volatile ULONG*>(pdev->PointerImage);
  for (ULONG i = 0; i < kPointerImageBytes / 4; ++i) WRITE_REGISTER_ULONG(image + i, kTransparentDword);
  (void)READ_REGISTER_ULONG(pdev->StatusRegister);
  ULONG unit = pdev->PointerImageOffset / 1024;
  WriteCR(pdev, CrPointerImageHigh, UCHAR(unit >> 8));
  WriteCR(pdev, CrPointerImageLow, UCHAR(unit));
  pdev->PointerShapeValid = FALSE;
  pdev->PointerRequestX = pdev->PointerRequestY = kNoPointerRequest;
}

BOOL InstallPointer(PDEV* pdev) {
  if (pdev->AttributeFlags & AttrNoHardwarePointer) {
    pdev->PointerShow = NoShow;
    pdev->PointerMove = NoMove;
    pdev->PointerSetShape = NoShape;
    pdev->PointerInit = NoInit;
    pdev->PointerVisible = 0;
    return TRUE;
  }
  pdev->PointerImage = pdev->PointerImageOffset +
                       (pdev->TiledPrimary ? pdev->VideoMemoryBase : pdev->ScreenBase);
  {
    RegisterLockHold hold(pdev);
    UCHAR control = ReadCR(pdev, CrPointerControl);
    pdev->PointerModeWord = ULONG(control & 0xFE) << 8 | CrPointerControl;
  }
  pdev->PointerShow = HwPointerShow;
  pdev->PointerMove = HwPointerMove;
  pdev->PointerSetShape = HwPointerSetShape;
  pdev->PointerInit = HwPointerInit;
  pdev->PointerVisible = 0;
  pdev->PointerInit(pdev, TRUE);
  pdev->PointerShow(pdev, TRUE);
  return TRUE;
}

void RestartPointer(PDEV* pdev) {
  pdev->PointerVisible = 0;
  if (!(pdev->AttributeFlags & AttrNoHardwarePointer) && pdev->PointerInit) {
    pdev->PointerInit(pdev, TRUE);
    pdev->PointerShow(pdev, TRUE);
  }
}
