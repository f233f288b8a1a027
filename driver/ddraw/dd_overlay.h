// The overlay callbacks and what the surface and flip code needs of them.
#pragma once

#include "core/pdev.h"
#include "ddi/ddraw.h"

// A DirectDraw colour key as the key registers take it, for a surface of
// the format; DDERR_UNSUPPORTED for a FourCC code without key support.
// forUpdate: the conversion UpdateOverlay makes (SetColorKey's otherwise).
HRESULT ConvertOverlayKey(PDEV* pdev, const DDPIXELFORMAT& format, bool forUpdate, DDCOLORKEY key,
                          ULONG* low, ULONG* high);
// Parks the overlay window and frees the overlay.
void HideOverlay(PDEV* pdev);
// A destroyed surface that is the overlay on screen is hidden first.
void ForgetOverlaySurface(PDEV* pdev, const DD_SURFACE_LOCAL* surface);

DWORD APIENTRY UpdateOverlay(PDD_UPDATEOVERLAYDATA data);
DWORD APIENTRY SetOverlayPosition(PDD_SETOVERLAYPOSITIONDATA data);
DWORD APIENTRY SetColorKey(PDD_SETCOLORKEYDATA data);
