// BRUSHOBJ as the engine builds it: solid (iSolidColor is the device colour)
// or pattern (iSolidColor 0xFFFFFFFF) with the pattern surface, its mask and
// translation, the hatch index and the target surface whose device realises
// it.
//
// BRUSHOBJ_pvGetRbrush returns pvRbrush once realised; otherwise it calls the
// target device's DrvRealizeBrush (when the driver has it) with psoTarget,
// psoPattern, psoMask, pxlo and iHatch, and returns the realisation the
// driver allocated with BRUSHOBJ_pvAllocRbrush. A refused realisation is not
// retried for the same brush. The realisation belongs to the brush and is
// freed with it.
//
// Dithered brushes (an RGB colour the device may dither): only a device with
// GCAPS_COLOR_DITHER dithers. The engine asks DrvDitherColor (when the
// driver has it) for a cxDither x cyDither cell in DEVINFO.iDitherFormat;
// on DCR_DRIVER the cell becomes the brush's pattern surface. With
// GCAPS_DITHERONREALIZE the brush is realised with iHatch = RB_DITHERCOLOR |
// rgb and no pattern surface (the cell then serves the engine's own
// drawing); otherwise with the cell and iHatch HS_DDI_MAX, the value for a
// non-hatched pattern. Without dithering, or when the driver answers
// DCR_SOLID or DCR_HALFTONE and does not dither on realisation, the brush is
// solid in the colour the caller gives as the nearest device colour.
#pragma once

#include "ddi/winddi.h"

namespace z9::eng {

// iHatch of a pattern that is not one of the standard hatches.
constexpr ULONG HS_DDI_MAX = 6;

struct BrushObject {
  BRUSHOBJ bo;  // first member: a BRUSHOBJ* is a BrushObject*
  ULONG magic;
  SURFOBJ* target;
  SURFOBJ* pattern;  // null for solid brushes; never passed with RB_DITHERCOLOR
  SURFOBJ* mask;
  XLATEOBJ* xlate;
  ULONG hatch;
  HSURF ownedPattern;         // a pattern the engine made (hatch, dither cell)
  struct XlateObject* ownedXlate;
  void* realization;          // from BRUSHOBJ_pvAllocRbrush
  bool realizeRefused;
  bool valid;                 // false when building the brush failed (an allocation)

  // A solid brush of the device colour color.
  BrushObject(ULONG color, SURFOBJ* target);
  // A pattern brush; the pattern, mask and translation must outlive it.
  BrushObject(SURFOBJ* pattern, SURFOBJ* mask, XLATEOBJ* pxlo, ULONG iHatch, SURFOBJ* target);
  // A standard hatch (HS_HORIZONTAL .. HS_DIAGCROSS) of two device colours:
  // an 8 x 8 1-bpp pattern whose 1 bits are the hatch lines (foreground):
  // horizontal is row 3, vertical column 4, the forward diagonal the pixels
  // with x = y, the backward one those with x + y = 7 (pattern coordinates);
  // the crosses are the unions.
  struct Hatch {
    ULONG style;
    ULONG foreground;
    ULONG background;
  };
  BrushObject(Hatch hatch, SURFOBJ* target);
  // An RGB colour the device may dither (see above); nearest is the solid
  // device colour to use when it does not.
  struct Dither {
    ULONG rgb;
    ULONG nearest;
  };
  BrushObject(Dither dither, SURFOBJ* target);
  ~BrushObject();
  BrushObject(const BrushObject&) = delete;
  BrushObject& operator=(const BrushObject&) = delete;

  BRUSHOBJ* get() { return &bo; }
  bool IsPattern() const { return bo.iSolidColor == 0xFFFFFFFF; }
};

// The engine record behind a BRUSHOBJ it made, or null.
BrushObject* BrushFromObject(BRUSHOBJ* pbo);

}  // namespace z9::eng
