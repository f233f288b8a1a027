#include "engine/render/brush.h"

#include "engine/brush.h"
#include "engine/render/bits.h"
#include "engine/render/pixels.h"
#include "engine/render/surface_hooks.h"
#include "engine/render/xlate.h"

namespace z9::render {

bool LoadPattern(BRUSHOBJ* pbo, SURFOBJ* target, Pattern* out) {
  if (!pbo || !target) return false;
  if (pbo->iSolidColor != 0xFFFFFFFF) {
    out->solid = true;
    out->color = pbo->iSolidColor & PixelMask(target->iBitmapFormat);
    return true;
  }
  // A pattern brush: the engine's pattern surface, translated into the
  // target's format. A brush that only the driver can realise (a dither
  // cell made on realisation) has no pattern the engine can draw with.
  z9::eng::BrushObject* brush = z9::eng::BrushFromObject(pbo);
  if (!brush || !brush->pattern) return false;
  SURFOBJ* pattern = brush->pattern;
  LONG cx = pattern->sizlBitmap.cx, cy = pattern->sizlBitmap.cy;
  if (cx <= 0 || cy <= 0) return false;
  SurfaceRead read(pattern, RECTL{0, 0, cx, cy});
  if (!read.valid()) return false;
  Translator xlate(brush->xlate, pattern->iBitmapFormat, target->iBitmapFormat);
  out->solid = false;
  out->cx = cx;
  out->cy = cy;
  out->words.assign(size_t(cx) * cy, 0);
  bool mono = pattern->iBitmapFormat == BMF_1BPP;
  out->foreground.clear();
  if (mono) out->foreground.resize(size_t(cx) * cy);
  for (LONG y = 0; y < cy; ++y) {
    ULONG* row = &out->words[size_t(y) * cx];
    read.bits().Read(0, y, cx, row);
    for (LONG x = 0; x < cx && mono; ++x) out->foreground[size_t(y) * cx + x] = BYTE(row[x] & 1);
    xlate.Apply(row, cx);
  }
  return true;
}

}  // namespace z9::render
