// The palette: the DAC's 256 colour registers at 8 bpp, a bit-field
// description of the pixel format at 16 and 32 bpp.
#pragma once

#include "core/pdev.h"

BOOL CreateDefaultPalette(PDEV* pdev, DEVINFO* devinfo);
void DestroyDefaultPalette(PDEV* pdev);
BOOL LoadPalette(PDEV* pdev);
