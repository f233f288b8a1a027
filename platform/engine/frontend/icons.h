// Icons and brush patterns drawn pixel by pixel into host bitmaps of any
// format, for the scenes.
#pragma once

#include "engine/frontend/canvas.h"

namespace z9::frontend {

enum class IconKind { kComputer, kFolder, kDocument, kGlobe, kTrash, kGear };

struct Icon {
  Bitmap image;  // 32 x 32 in the chosen format, with its palette
  Bitmap mask;   // 32 x 32 at 1 bpp: 1 inside the icon's shape
};

Icon MakeIcon(Canvas& canvas, IconKind kind, ULONG iFormat, RowOrder order);

enum class PatternKind { kTitleShades, kChecks, kBricks };

// Fills an 8 x 8 host bitmap (made by the canvas) with a pattern.
void FillPattern(Canvas& canvas, Bitmap& bitmap, PatternKind kind);

// Sets one pixel of a host bitmap to the nearest colour of its palette.
void PutPixel(Bitmap& bitmap, LONG x, LONG y, ULONG rgb);

}  // namespace z9::frontend
