// Flat-panel scaling and the display-timing adjustments the overlay unit
// needs.
#pragma once

#include "core/pdev.h"

// PanelScaling actions.
enum : ULONG {
  PanelActionCompute = 2,        // reset to 1:1 and compute for the mode
  PanelActionProgramWindow = 3,  // re-place the overlay window through the ratios
};

// Maps a desktop coordinate or size onto the panel (unsigned arithmetic).
ULONG PanelMapX(const PDEV* pdev, ULONG x);
ULONG PanelMapY(const PDEV* pdev, ULONG y);
ULONG PanelMapWidth(const PDEV* pdev, ULONG w);
ULONG PanelMapHeight(const PDEV* pdev, ULONG h);

// Maps the overlay position (x, y) and its destination size from
// OverlayShadow onto the panel; records the results in OverlayShadow.
void ScalePanelPosition(PDEV* pdev, LONG x, LONG y);
// The overlay's scale words from source and displayed sizes.
ULONG OverlayHScaleWord(ULONG sourceWidth, ULONG scaledWidth);
ULONG OverlayVScaleWord(const PDEV* pdev, ULONG sourceHeight, ULONG scaledHeight);

void ApplyDisplayAdjustments(PDEV* pdev);
void RemovePanelCentring(PDEV* pdev);
// After the miniport's mode set, which rewrites the overlay-unit mode, the
// primary format and window and the 1024 value but leaves the centring bits
// in CR65, CR90 and CR5D: puts those back and forgets the centring and the
// 1024 adjustment, so that the overlay unit, turned on again, makes them
// afresh.
void ForgetDisplayAdjustments(PDEV* pdev);
void WidenDisplayEnd(PDEV* pdev);
void RestoreDisplayEnd(PDEV* pdev);
void Remove1024Adjustment(PDEV* pdev);
