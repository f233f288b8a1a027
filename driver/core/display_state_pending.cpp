// Placeholders for the display-state routines until the pointer, gamma, TV
// and DirectDraw subsystems replace them: they change nothing and succeed,
// so the screen works without a hardware pointer image, gamma or overlay.
#include "core/display_state.h"

namespace {
void NoShow(PDEV*, BOOL) {}
void NoMove(PDEV*, LONG, LONG) {}
BOOL NoShape(PDEV*, LONG, LONG, LONG, LONG, LONG, LONG, const BYTE*, FLONG) { return TRUE; }
void NoInit(PDEV*, BOOL) {}
}  // namespace

BOOL InstallPointer(PDEV* pdev) {
  pdev->PointerShow = NoShow;
  pdev->PointerMove = NoMove;
  pdev->PointerSetShape = NoShape;
  pdev->PointerInit = NoInit;
  pdev->PointerVisible = 0;
  return TRUE;
}

void RestartPointer(PDEV* pdev) {
  pdev->PointerVisible = 0;
  if (!(pdev->AttributeFlags & AttrNoHardwarePointer) && pdev->PointerInit) {
    pdev->PointerInit(pdev, TRUE);
    pdev->PointerShow(pdev, TRUE);
  }
}

void LoadTvPosition(PDEV*) {}
BOOL EnableGamma(PDEV*) { return TRUE; }
BOOL DisableGamma(PDEV*) { return TRUE; }
BOOL InitDirectDrawHardware(PDEV*) { return TRUE; }
void DirectDrawAssertMode(PDEV*, BOOL) {}
void PanelScaling(PDEV*, ULONG) {}
