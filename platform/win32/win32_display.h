// Display settings of the emulated primary display (display_settings.h).
#pragma once

#include "win32/win32_types.h"

BOOL EnumDisplaySettingsA(LPCSTR lpszDeviceName, DWORD iModeNum, LPDEVMODEA lpDevMode);
LONG ChangeDisplaySettingsA(LPDEVMODEA lpDevMode, DWORD dwFlags);

HDC CreateICA(LPCSTR lpszDriver, LPCSTR lpszDevice, LPCSTR lpszOutput, const DEVMODEA* lpdvmInit);
int GetDeviceCaps(HDC hdc, int index);
BOOL DeleteDC(HDC hdc);
