// Display-state routines that surface enable, mode switches and the mode set
// call: the hardware pointer, TV position, gamma, DirectDraw hardware state
// and flat-panel scaling.
#pragma once

#include "core/pdev.h"

// Fills the pointer routine table of the PDEV and enables the pointer.
BOOL InstallPointer(PDEV* pdev);
// Restarts the pointer after a mode switch: hidden, re-initialised, shown.
void RestartPointer(PDEV* pdev);
void LoadTvPosition(PDEV* pdev);
BOOL EnableGamma(PDEV* pdev);
BOOL DisableGamma(PDEV* pdev);
BOOL InitDirectDrawHardware(PDEV* pdev);
void DirectDrawAssertMode(PDEV* pdev, BOOL enable);
void PanelScaling(PDEV* pdev, ULONG action);
