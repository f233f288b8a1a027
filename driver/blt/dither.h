// Ordered dither of an RGB colour over the 16 fixed colours of the default
// palette.
#pragma once

#include "ddi/winddi.h"

struct DitherVertex {
  ULONG Count;   // pixels of 64
  ULONG Vertex;  // 0 to 15
};

// Writes up to four entries for rgb (red in bits 0-7) and returns the end.
DitherVertex* FindDitherVertices(ULONG rgb, DitherVertex* list);
// Writes 64 palette indices (8 rows of 8) for the entries from list to end.
void BuildDitherPattern(BYTE* pattern64, const DitherVertex* list, const DitherVertex* end);

extern const BYTE DitherOrder[64];
extern const BYTE DitherPaletteIndex[16];
