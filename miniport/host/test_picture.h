// The board test picture: one command of every form the 2D engine takes,
// drawn on the screen of a BoardSession.
//
// Layout (the top-left 640 x 480 of the screen; the rest keeps the
// background):
//   row 1  solid fills with ROP 0xCC; an XOR (0x66), AND (0x88), OR (0xEE),
//          invert (0x55), black (0x00) and white (0xFF) band over grey
//   row 2  opaque and transparent monochrome patterns, a colour pattern
//          loaded through the secondary descriptor, a fill of an offscreen
//          bitmap through the primary descriptor copied back to the screen,
//          and a copy from the pattern area through a loaded secondary source
//   row 3  overlapping screen-to-screen copies in the four walk directions
//   row 4  a host colour image; opaque and transparent (clipped) host
//          monochrome bitmaps
//   row 5  lines of every octant from the step-and-error form, diagonal
//          strips, a clipped line; packed and clipped glyphs
#pragma once

#include <cstdint>

#include "miniport/host/board_session.h"

namespace z9::miniport {

// The device colour of an RGB colour in the session's mode (at 8 bpp an
// index into the 3-3-2 palette that DrawTestPicture loads).
uint32_t DeviceColour(const ScreenSetup& screen, uint32_t rgb);

// Draws the picture; false when a command could not be queued.
bool DrawTestPicture(BoardSession& session);

// FNV-1a over the width, height and pixels of a picture.
uint64_t PictureChecksum(const z9::Image& image);

}  // namespace z9::miniport
