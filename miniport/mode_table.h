// The mode list of each chip variant, as VIDEO_MODE_INFORMATION records.
//
// DriverSpecificAttributeFlags, per mode:
//   bit 5  (0x00020) overlay available: every mode up to 1280 pixels wide
//                    (at 1600 x 1200 the memory bandwidth is taken by the screen)
//   bit 10 (0x00400) gamma ramps in the DAC: only after EnableGammaSupport
//   bit 12 (0x01000) wide alignment (linear tiling code 0x00): ChipVariantC
//   bit 13 (0x02000) a command buffer is provided: every mode, except in the
//                    NoCommandBuffer list variation
//   bit 14 (0x04000) the engine status shows a pending flip in bit 23: no
//                    chip (the board keeps bit 23 set and shows a pending
//                    flip in bit 25, so the driver times flips itself)
//   bit 15 (0x08000) stretch and YUV blits: no chip (the 2D engine has no
//                    scaling or colour-space conversion)
//   bit 19 (0x80000) wait for the engine after solid fills: ChipVariantC
// All other bits are 0; bits 1, 9 and 16 are the driver's own.
#pragma once

#include <cstdint>
#include <vector>

#include "config.h"
#include "ddi/video.h"

namespace z9::miniport {

constexpr uint32_t ModeOverlay = 0x20;
constexpr uint32_t ModeGamma = 0x400;
constexpr uint32_t ModeWideAlignment = 0x1000;
constexpr uint32_t ModeCommandBuffer = 0x2000;
constexpr uint32_t ModeFlipPendingBit = 0x4000;
constexpr uint32_t ModeStretchBlits = 0x8000;
constexpr uint32_t ModeFillWait = 0x80000;

// The attribute bits a chip sets in every mode (before per-mode bits).
uint32_t ChipAttributeFlags(Chip chip);

// Frequencies of 43 and 48 Hz are interlaced modes, never tiled.
constexpr bool IsInterlacedFrequency(uint32_t hz) { return hz == 43 || hz == 48; }

// Builds every mode the board can show with this memory: modes that do not
// fit the video memory (in the layout the driver will use) are left out.
// ModeIndex is the position in this list; it stays the mode's number when
// a flat panel hides some modes (ShownOnPanel). The gamma bit is added by
// the caller.
std::vector<VIDEO_MODE_INFORMATION> BuildModeList(const MiniportConfig& config);

// False for a graphics mode larger than an active flat panel.
bool ShownOnPanel(const VIDEO_MODE_INFORMATION& mode, uint32_t panelWidth, uint32_t panelHeight);

// True when the driver uses this entry (one plane, graphics, 8/16/32 bits).
bool IsDesktopMode(const VIDEO_MODE_INFORMATION& mode);
// True when the driver would tile this mode's screen.
bool IsTiledMode(const VIDEO_MODE_INFORMATION& mode);

}  // namespace z9::miniport
