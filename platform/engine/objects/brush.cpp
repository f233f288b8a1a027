/*
 * Builds brush objects (solid, pattern, hatch and dither) and serves the calls through which a
 * driver obtains its own realisation of them. Constructors enter each brush in a registry, and the
 * get and allocate services look a pointer up there before using it as a brush. The first
 * BRUSHOBJ_pvGetRbrush on a pattern brush calls the driver's realise function, which is expected
 * to call BRUSHOBJ_pvAllocRbrush for its memory. A success is cached in pvRbrush and a failure in
 * realizeRefused, so neither is attempted again by later gets.
 */
#include "engine/brush.h"

#include <cstring>
#include <vector>

#include "engine/device.h"
#include "engine/ledger.h"
#include "engine/objects/registry.h"
#include "engine/pixels.h"
#include "engine/software_calls.h"
#include "engine/surface.h"
#include "engine/xlate.h"

namespace z9::eng {
namespace {

constexpr ULONG kBrushMagic = 0x5A394252;

// The registry is allocated once and never deleted, so a brush destroyed during program exit can
// still unregister itself.
ObjectRegistry<BrushObject>& Brushes() {
  static auto* registry = new ObjectRegistry<BrushObject>;
  return *registry;
}

// Rows of the standard hatches, bit 7 the leftmost pixel, 1 on the lines.
void HatchRows(ULONG style, BYTE rows[8]) {
  for (int r = 0; r < 8; ++r) {
    const BYTE horizontal = r == 3 ? 0xFF : 0x00;
    const BYTE vertical = 0x08;
    const BYTE forward = BYTE(0x80 >> r);   // top-left to bottom-right
    const BYTE backward = BYTE(0x01 << r);  // bottom-left to top-right
    switch (style) {
      case HS_HORIZONTAL: rows[r] = horizontal; break;
      case HS_VERTICAL: rows[r] = vertical; break;
      case HS_FDIAGONAL: rows[r] = forward; break;
      case HS_BDIAGONAL: rows[r] = backward; break;
      case HS_CROSS: rows[r] = horizontal | vertical; break;
      case HS_DIAGCROSS: rows[r] = forward | backward; break;
      default: rows[r] = 0; break;
    }
  }
}

Device* TargetDevice(SURFOBJ* target) {
  Surface* s = SurfaceFromObject(target);
  return s ? s->device : nullptr;
}

}  // namespace

BrushObject::BrushObject(ULONG color, SURFOBJ* targetSurface)
    : bo{color, nullptr, 0}, magic(kBrushMagic), target(targetSurface), pattern(nullptr),
      mask(nullptr), xlate(nullptr), hatch(0), ownedPattern(nullptr), ownedXlate(nullptr),
      realization(nullptr), realizeRefused(false), valid(true) {
  // The other constructors delegate to this one, so every brush is registered once, whichever way
  // it is made.
  Brushes().Add(this);
}

BrushObject::BrushObject(SURFOBJ* patternSurface, SURFOBJ* maskSurface, XLATEOBJ* pxlo,
                         ULONG iHatch, SURFOBJ* targetSurface)
    : BrushObject(0xFFFFFFFF, targetSurface) {
  pattern = patternSurface;
  mask = maskSurface;
  xlate = pxlo;
  hatch = iHatch;
}

BrushObject::BrushObject(Hatch h, SURFOBJ* targetSurface) : BrushObject(0xFFFFFFFF, targetSurface) {
  hatch = h.style;
  HBITMAP hbm = EngCreateBitmap(SIZEL{8, 8}, 4, BMF_1BPP, BMF_TOPDOWN, nullptr);
  SURFOBJ* pso = hbm ? EngLockSurface(ToHsurf(hbm)) : nullptr;
  if (!pso) {
    // Without its bitmap the brush stays registered but is marked invalid, and the refusal stops
    // BRUSHOBJ_pvGetRbrush from offering it to the driver.
    valid = false;
    realizeRefused = true;
    return;
  }
  ownedPattern = ToHsurf(hbm);
  pattern = pso;
  BYTE rows[8];
  HatchRows(h.style, rows);
  for (int r = 0; r < 8; ++r) ScanLine(pso, r)[0] = rows[r];
  // Pattern bits index this table: 0 picks the background and 1, the hatch lines, the foreground.
  ownedXlate = new XlateObject(std::vector<ULONG>{h.background, h.foreground});
  xlate = ownedXlate->get();
}

// The device's dither cell for rgb as an engine bitmap, or null when the
// driver declines (DCR_SOLID, DCR_HALFTONE) or the cell cannot be made.
static HSURF DitherCell(const Device& device, ULONG rgb, bool* allocationFailed) {
  const DEVINFO& info = device.devInfo();
  const LONG cx = info.cxDither ? info.cxDither : 8;
  const LONG cy = info.cyDither ? info.cyDither : 8;
  const ULONG format = info.iDitherFormat;
  if (BitsPerPixel(format) == 0) return nullptr;
  const ULONG stride = AlignedRowBytes(format, cx);
  // The buffer is counted in ULONGs, rounded up: an 8x8 cell with 8-byte rows needs (64 + 3) / 4 =
  // 16.
  std::vector<ULONG> cell((stride * cy + 3) / 4, 0);
  if (device.DitherColor(DM_DEFAULT, rgb, cell.data()) != DCR_DRIVER) return nullptr;
  HBITMAP hbm = EngCreateBitmap(SIZEL{cx, cy}, static_cast<LONG>(stride), format, BMF_TOPDOWN, nullptr);
  if (!hbm) {
    *allocationFailed = true;
    return nullptr;
  }
  SURFOBJ* pso = EngLockSurface(ToHsurf(hbm));
  // One copy is enough because the bitmap was created with the same stride and row order as the
  // buffer.
  std::memcpy(pso->pvBits, cell.data(), stride * cy);
  EngUnlockSurface(pso);
  return ToHsurf(hbm);
}

// Starts as a solid brush of the nearest colour, and the plain early returns below leave it that
// way.
BrushObject::BrushObject(Dither d, SURFOBJ* targetSurface) : BrushObject(d.nearest, targetSurface) {
  Device* device = TargetDevice(targetSurface);
  if (!device) return;
  // Clears the top byte so that the colour can later be combined with RB_DITHERCOLOR without
  // disturbing the flag.
  const ULONG rgb = d.rgb & 0xFFFFFF;
  // Only a device that asks for colour dithering gets dithered brushes;
  // GCAPS_DITHERONREALIZE then says how (a device whose pixels hold any
  // RGB keeps the flag without COLOR_DITHER and gets solid colours).
  if (!device->HasCaps(GCAPS_COLOR_DITHER)) return;
  const bool onRealize =
      device->HasCaps(GCAPS_DITHERONREALIZE) && device->table().Has(INDEX_DrvRealizeBrush);
  bool failed = false;
  HSURF cell = device->table().Has(INDEX_DrvDitherColor) ? DitherCell(*device, rgb, &failed) : nullptr;
  // A driver that declines leaves a usable solid brush; a cell that could not be allocated makes
  // the brush invalid instead.
  if (failed) {
    valid = false;
    return;
  }
  if (cell) {
    ownedPattern = cell;
    pattern = EngLockSurface(cell);
  }
  if (onRealize) {
    // The driver dithers on realisation; the cell, when there is one, is
    // what the engine's own drawing uses.
    bo.iSolidColor = 0xFFFFFFFF;
    hatch = RB_DITHERCOLOR | rgb;
  } else if (cell) {
    bo.iSolidColor = 0xFFFFFFFF;
    // HS_DDI_MAX lies past the hatch styles, so the driver takes this for an ordinary pattern.
    hatch = HS_DDI_MAX;
  }
}

// Unregisters first, so that lookups stop finding the brush before its parts go. The owned pattern
// is unlocked before deletion, since deleting a locked surface counts as misuse. A pattern
// supplied by the caller is left alone.
BrushObject::~BrushObject() {
  Brushes().Remove(this);
  LedgerFree(realization);
  if (ownedPattern) {
    EngUnlockSurface(pattern);
    EngDeleteSurface(ownedPattern);
  }
  delete ownedXlate;
  magic = 0;
}

BrushObject* BrushFromObject(BRUSHOBJ* pbo) {
  if (!pbo || !Brushes().Contains(pbo)) return nullptr;
  // The cast relies on bo lying at the start of BrushObject, so that both pointers have the same
  // address.
  return reinterpret_cast<BrushObject*>(pbo);
}

}  // namespace z9::eng

using namespace z9::eng;

extern "C" PVOID BRUSHOBJ_pvGetRbrush(BRUSHOBJ* pbo) {
  BrushObject* b = BrushFromObject(pbo);
  if (!b) {
    if (pbo) CountUnknownHandle();
    return nullptr;
  }
  if (b->bo.pvRbrush) return b->bo.pvRbrush;
  if (b->realizeRefused || !b->IsPattern()) return nullptr;
  Device* device = TargetDevice(b->target);
  if (!device || !device->table().Has(INDEX_DrvRealizeBrush)) {
    b->realizeRefused = true;
    return nullptr;
  }
  // A dither realised by the driver comes without a pattern surface.
  SURFOBJ* pattern = (b->hatch & RB_DITHERCOLOR) ? nullptr : b->pattern;
  BOOL ok;
  {
    UncountedScope realising;
    ok = device->RealizeBrush(&b->bo, b->target, pattern, b->mask, b->xlate, b->hatch);
  }
  // Success needs both TRUE and an allocated block. A block left behind by a driver that then
  // returned FALSE is freed here.
  if (!ok || !b->realization) {
    LedgerFree(b->realization);
    b->realization = nullptr;
    b->realizeRefused = true;
    return nullptr;
  }
  b->bo.pvRbrush = b->realization;
  return b->bo.pvRbrush;
}

extern "C" PVOID BRUSHOBJ_pvAllocRbrush(BRUSHOBJ* pbo, ULONG cj) {
  BrushObject* b = BrushFromObject(pbo);
  if (!b) {
    if (pbo) CountUnknownHandle();
    return nullptr;
  }
  if (cj == 0) return nullptr;
  // The new block is obtained before the old one is released, so a failed allocation leaves the
  // current realisation intact.
  void* block = LedgerAlloc(cj, kTagBrush, ZeroFill::No, AllocationOwner::Engine);
  if (!block) return nullptr;
  // A brush holds one realisation: a new one replaces the old.
  if (b->realization == b->bo.pvRbrush) b->bo.pvRbrush = nullptr;
  LedgerFree(b->realization);
  b->realization = block;
  return block;
}

// Null gives the same value as a brush that has no single solid colour.
extern "C" ULONG BRUSHOBJ_ulGetBrushColor(BRUSHOBJ* pbo) { return pbo ? pbo->iSolidColor : 0xFFFFFFFF; }
