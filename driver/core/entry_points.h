// The DDI entry points of the driver, reached through the DRVFN table.
#pragma once

#include "ddi/winddi.h"

extern "C" {
__attribute__((visibility("default"))) BOOL APIENTRY DrvEnableDriver(ULONG iEngineVersion, ULONG cj,
                                                                     DRVENABLEDATA* pded);
}
