// The miniport's mode list, DrvGetModes and mode selection with the
// GDIINFO and DEVINFO templates.
#pragma once

#include "core/pdev.h"

// Fetches the mode list into *list (freed by the caller with EngFreeMem) and
// marks unusable entries with Length 0. Returns the number of entries, kept
// or not; 0 on failure.
ULONG QueryModeList(HANDLE miniport, VIDEO_MODE_INFORMATION** list, ULONG* entrySize);
// Picks the mode pdm asks for and fills GDIINFO, DEVINFO and the PDEV's mode fields.
BOOL SelectMode(PDEV* pdev, GDIINFO* gdiInfo, DEVINFO* devInfo, const DEVMODEW* devmode);
