// Switching the overlay unit on and off (CR67 bits 2-3), timed to vertical
// retrace and, with a TV output, to the TV encoder's line signal.
#pragma once

#include "core/pdev.h"

void OverlayUnitOn(PDEV* pdev);
void OverlayUnitOff(PDEV* pdev);
