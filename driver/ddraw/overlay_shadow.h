// OverlayShadow: the overlay's programming kept so that the window can be
// re-placed on a flat panel without a new UpdateOverlay.
#pragma once

#include "core/pdev.h"

enum OverlayShadowWord : ULONG {
  ShadowAddress = 0,       // video-memory address of the first source pixel
  ShadowSourceWidth = 1,   // after prescaling
  ShadowSourceHeight = 2,
  ShadowDestWidth = 3,     // the destination size asked for
  ShadowDestHeight = 4,
  ShadowScaledWidth = 5,   // the destination size on the display
  ShadowScaledHeight = 6,
  ShadowPosX = 7,          // window position on the display
  ShadowPosY = 8,
  ShadowHScale = 9,
  ShadowVScale = 10,
  ShadowWindowStart = 11,
  ShadowWindowSize = 12,
  ShadowRequestLeft = 13,  // rDest.left and rDest.top of the last UpdateOverlay
  ShadowRequestTop = 14,
};
static_assert(ShadowRequestTop < sizeof(PDEV::OverlayShadow) / sizeof(ULONG));
