// The hardware pointer: a 64 x 64 two-plane image in video memory.
//
// Registers (CRTC, vga.h): CR45 bit 0 shown; CR46/CR47 x, CR48/CR49 y (high,
// low bytes); CR4C/CR4D image address in KB (high, low); CR4E/CR4F start
// offsets (image columns hidden at the left, rows hidden at the top). The
// position and start offsets are latched when CR48 is written.
//
// Image (1024 bytes): 64 rows of 16 bytes; each row is four groups of
// 4 bytes covering 16 pixels: the AND word (bytes 0-1) then the XOR word
// (bytes 2-3); byte 0 covers the group's first 8 pixels, bit 7 leftmost.
// Image pixel (c, r) with c, r >= the start offsets appears at screen
// (x + c - startX, y + r - startY). On a flat panel the panel's line buffer
// runs one line ahead of the CRT timing (as the scan-line counter shows),
// and a pointer cut at the top (startY > 0) is started from that counter:
// its rows appear one line higher, at y + r - startY - 1, so that the
// driver's y = 1 for a cut pointer puts its first shown row on the panel's
// first line. An uncut pointer is placed by the CRT timing, at y. Colours:
//   AND 1, XOR 0  transparent          AND 1, XOR 1  inverts the screen pixel
//   AND 0, XOR 0  black (0x000000)     AND 0, XOR 1  white (0xFFFFFF)
#pragma once

#include <cstdint>

#include "image/image.h"

namespace z9::board {

struct PointerState {
  bool shown = false;
  uint32_t x = 0, y = 0;
  uint32_t startX = 0, startY = 0;
  uint32_t imageAddress = 0;
  bool panelLead = false;  // shown on a flat panel (see above)
};

inline constexpr uint32_t kPointerSize = 64;
inline constexpr uint32_t kPointerImageBytes = 1024;

// Draws the pointer over `picture`; an image outside video memory draws nothing.
void DrawPointer(z9::Image& picture, const PointerState& pointer, const uint8_t* memory,
                 uint32_t memorySize);

}  // namespace z9::board
