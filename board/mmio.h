// The 32-bit registers of the register aperture.
//
// Map (offsets from the aperture's start; 32-bit little-endian registers;
// byte and 16-bit accesses read or merge into the containing register):
//   0x08128  plane write mask 0          0x0812C  plane write mask 1
//   0x08168  global base                  0x0816C  global descriptor   (2D engine)
//   0x08180  PrimaryFormat: bits 24-26 screen format (0 palette 8, 3 5:5:5,
//            5 5:6:5, 6 24-bit, 7 32-bit; 1, 2 and 4: the mode's own depth)
//   0x08184  ColourKeyLow     0x08194  ColourKeyHigh
//   0x08190  OverlayControl   0x08198  OverlayHScale   0x081A0  BlendMode
//   0x081C0  PrimaryAddress0 (flip: start address of the screen picture)
//   0x081C4  PrimaryAddress1  0x081C8  PrimaryStride   0x081CC  (stored)
//   0x081D0  OverlayAddress0  0x081D4  OverlayAddress1 0x081D8  OverlayStride
//   0x081DC  (stored)         0x081E0  OverlayVScale   0x081E4  (stored)
//   0x081E8  OverlayVInit     0x081EC  OverlayFifo
//   0x081F0  PrimaryWindowStart        0x081F4  PrimaryWindowSize
//   0x081F8  OverlayWindowStart        0x081FC  OverlayWindowSize
//   0x08300  screen size in 8-byte units (stored)   0x08308 (stored)
//   0x083C0-0x083DF  VGA-style ports (vga.h, dac.h)
//   0x48C08  ScanLineCounter (read only): bits 0-10 the line being displayed
//   0x48C0C  shadow status page: bus address (bits 5-31), bit 0 enable
//   0x48C10  fetch arbitration (stored)
//   0x48C14  reserved top: bits 0-29 offset in 2 KB units, bit 30 valid (stored)
//   0x48C18  fetch control (stored; bits 1-3 written at mode set)
//   0x48C40 + 4n  TileDescriptor n (n = 0..3), the tiled windows
//   0x48C60  engine status (read only):
//            bits 0-20 batches fetched and not finished
//            bit 21 2D engine idle, bit 22 command fetch idle
//            bit 23 display FIFO ready, bit 24 host interface idle,
//            bit 26 memory controller idle (bits 23, 24, 26 always set)
//            bit 25 flip pending: set by a write of 0x081C0 until the start
//            of the next vertical retrace
//   Everything else below kApertureSize is stored and reads back.
#pragma once

#include <cstdint>

namespace z9::board::mmio {

inline constexpr uint32_t kApertureSize = 0x50000;

inline constexpr uint32_t kWriteMask0 = 0x08128;
inline constexpr uint32_t kWriteMask1 = 0x0812C;
inline constexpr uint32_t kGlobalBase = 0x08168;
inline constexpr uint32_t kGlobalDescriptor = 0x0816C;

inline constexpr uint32_t kPrimaryFormat = 0x08180;
inline constexpr uint32_t kColourKeyLow = 0x08184;
inline constexpr uint32_t kOverlayControl = 0x08190;
inline constexpr uint32_t kColourKeyHigh = 0x08194;
inline constexpr uint32_t kOverlayHScale = 0x08198;
inline constexpr uint32_t kBlendMode = 0x081A0;
inline constexpr uint32_t kPrimaryAddress0 = 0x081C0;
inline constexpr uint32_t kPrimaryAddress1 = 0x081C4;
inline constexpr uint32_t kPrimaryStride = 0x081C8;
inline constexpr uint32_t kOverlayAddress0 = 0x081D0;
inline constexpr uint32_t kOverlayAddress1 = 0x081D4;
inline constexpr uint32_t kOverlayStride = 0x081D8;
inline constexpr uint32_t kOverlayVScale = 0x081E0;
inline constexpr uint32_t kOverlayVInit = 0x081E8;
inline constexpr uint32_t kOverlayFifo = 0x081EC;
inline constexpr uint32_t kPrimaryWindowStart = 0x081F0;
inline constexpr uint32_t kPrimaryWindowSize = 0x081F4;
inline constexpr uint32_t kOverlayWindowStart = 0x081F8;
inline constexpr uint32_t kOverlayWindowSize = 0x081FC;

inline constexpr uint32_t kScanLineCounter = 0x48C08;
inline constexpr uint32_t kShadowStatus = 0x48C0C;
inline constexpr uint32_t kFetchArbitration = 0x48C10;
inline constexpr uint32_t kReservedTop = 0x48C14;
inline constexpr uint32_t kFetchControl = 0x48C18;
inline constexpr uint32_t kTileDescriptor0 = 0x48C40;
inline constexpr uint32_t kTileDescriptorCount = 4;
inline constexpr uint32_t kEngineStatus = 0x48C60;

// Engine status bits.
inline constexpr uint32_t kStatusPendingMask = 0x001FFFFF;
inline constexpr uint32_t kStatusEngineIdle = 1u << 21;
inline constexpr uint32_t kStatusFetchIdle = 1u << 22;
inline constexpr uint32_t kStatusAlwaysSet = (1u << 23) | (1u << 24) | (1u << 26);
inline constexpr uint32_t kStatusFlipPending = 1u << 25;

// PrimaryStride fields.
inline constexpr uint32_t kStrideMask = 0x1FFF;
inline constexpr uint32_t kStrideTileShift = 30;  // 2: 16-bit tiles, 3: 32-bit tiles

// Start-address masks of 0x081C0 by chip.
inline constexpr uint32_t kPrimaryAddressMaskC = 0x1FFFFFF;
inline constexpr uint32_t kPrimaryAddressMaskOther = 0x7FFFFF;

// PrimaryFormat / OverlayControl format codes (bits 24-26).
inline constexpr uint32_t kFormatShift = 24;
inline constexpr uint32_t kFormatPalette8 = 0;
inline constexpr uint32_t kFormat555 = 3;
inline constexpr uint32_t kFormat565 = 5;
inline constexpr uint32_t kFormat24 = 6;
inline constexpr uint32_t kFormat32 = 7;

// BlendMode codes (bits 24-26).
inline constexpr uint32_t kBlendOverlay = 0;
inline constexpr uint32_t kBlendNoOverlay = 1;
inline constexpr uint32_t kBlendDestKey = 5;
inline constexpr uint32_t kBlendSourceKey = 6;

// Name of a known register for traces, or null.
const char* RegisterName(uint32_t offset);

}  // namespace z9::board::mmio
