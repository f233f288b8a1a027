/*
 * Carries out drawing requests in the manner of GDI on a memory bitmap or on a device's screen,
 * and chooses for each whether the driver or the engine's software draws it. A request resolves
 * its target, turns colours into device values through the surface's palette, and builds the
 * brush, clip and translation objects for that one call. Hooked then yields the driver's entry if
 * the surface belongs to a device and hooks the operation; otherwise an Eng routine draws.
 * CountDriverCall and Finish bracket a driver call, sharing callIndex_ and callSoftwareStart_, so
 * that counts_ shows which entries fell back to software. Picture reads the result back, with a
 * pointer the driver declined composed over it.
 */
#include "engine/frontend/canvas.h"
#include "engine/ledger.h"

#include <algorithm>
#include <climits>

#include "engine/brush.h"
#include "engine/clip.h"
#include "engine/frontend/colors.h"
#include "engine/palette.h"
#include "engine/path.h"
#include "engine/render/rop.h"
#include "engine/render/surface_hooks.h"
#include "engine/software_calls.h"
#include "engine/surface.h"
#include "engine/text.h"
#include "engine/xlate.h"

namespace z9::frontend {
namespace {

using z9::eng::BrushObject;
using z9::eng::ClipObject;
using z9::eng::PathFigure;
using z9::eng::PathObject;
using z9::eng::Region;

// A MIX holds the foreground mode in its low byte and the background mode in the next; R2_COPYPEN
// is 13, so this is 0x0D0D.
constexpr MIX kCopyPen = R2_COPYPEN | R2_COPYPEN << 8;

// The engine hands drivers only source rectangles inside the source
// surface: the target rectangle is cut to where the source exists, and the
// source point moves with its left and top edges. False when nothing is left.
// In 64 bits: a source point and a target rectangle at opposite ends of
// the coordinate range lie more than 2^31 apart.
bool ClipToSource(RECTL* r, POINTL* pt, const SURFOBJ* src) {
  // Adding dx, dy to a target pixel gives its source pixel, so -dx is the target column where
  // source column 0 lands. With r = (10,10)-(50,50), pt = (-5,0) and a 20x20 source, dx is -15 and
  // dy is -10: r becomes (15,10)-(35,30) and pt becomes (0,0).
  const LONGLONG dx = LONGLONG{pt->x} - r->left, dy = LONGLONG{pt->y} - r->top;
  const LONGLONG left = std::max<LONGLONG>(r->left, -dx), top = std::max<LONGLONG>(r->top, -dy);
  const LONGLONG right = std::min<LONGLONG>(r->right, src->sizlBitmap.cx - dx);
  const LONGLONG bottom = std::min<LONGLONG>(r->bottom, src->sizlBitmap.cy - dy);
  if (left >= right || top >= bottom) return false;
  // What is left lies within the old rectangle and over the source.
  *r = RECTL{LONG(left), LONG(top), LONG(right), LONG(bottom)};
  *pt = POINTL{LONG(left + dx), LONG(top + dy)};
  return true;
}

// Moves pt by the distance the target rectangle's corner moved from `from`
// to `to`; false when the point leaves the coordinate range, where no
// surface has a pixel.
bool FollowCorner(POINTL* pt, const RECTL& from, const RECTL& to) {
  // LONGLONG{pt->x} comes first so that the whole sum is formed in 64 bits; to.left - from.left
  // alone could overflow a LONG.
  const LONGLONG x = LONGLONG{pt->x} + to.left - from.left, y = LONGLONG{pt->y} + to.top - from.top;
  if (x < LONG_MIN || x > LONG_MAX || y < LONG_MIN || y > LONG_MAX) return false;
  *pt = POINTL{LONG(x), LONG(y)};
  return true;
}

// An empty rectangle is not treated specially: its corners still stretch the result.
RECTL Union(const RECTL& a, const RECTL& b) {
  return RECTL{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
               std::max(a.bottom, b.bottom)};
}

}  // namespace

// --- Construction ----------------------------------------------------------

std::unique_ptr<Canvas> Canvas::Reference(SIZEL size, ULONG iFormat) {
  std::unique_ptr<Canvas> c(new Canvas);
  HBITMAP hbm = EngCreateBitmap(size, 0, iFormat, BMF_TOPDOWN, nullptr);
  if (!hbm) return nullptr;
  // Handle and ownership flag are stored before anything else can fail, so that the early return
  // below lets the destructor free the bitmap and the palette.
  c->screenSurf_ = reinterpret_cast<HSURF>(hbm);
  c->ownsScreen_ = true;
  c->screen_ = EngLockSurface(c->screenSurf_);
  c->palette_ = CreateScreenPalette(iFormat);
  c->ownsPalette_ = true;
  if (!c->screen_ || !c->palette_) return nullptr;
  return c;
}

// Makes a memory canvas with the size, format and palette contents of another, so that the same
// calls can be drawn on both and compared.
std::unique_ptr<Canvas> Canvas::ReferenceLike(const Canvas& other) {
  std::unique_ptr<Canvas> c = Reference(other.size(), other.format());
  if (!c) return nullptr;
  // Dithered brushes are then realized for the device's screen surface, as they are on the device
  // canvas. The pointer is borrowed: the other canvas must outlive this one.
  if (other.device_) c->ditherTarget_ = other.screen_;
  // The palette made by Reference is deleted only once the copy exists, so that a failed copy
  // leaves the canvas with a usable palette.
  if (HPALETTE copy = CopyPalette(other.palette_)) {
    EngDeletePalette(c->palette_);
    c->palette_ = copy;
  }
  return c;
}

std::unique_ptr<Canvas> Canvas::OnDevice(z9::eng::Device& device,
                                         std::function<z9::Image()> picture) {
  std::unique_ptr<Canvas> c(new Canvas);
  c->device_ = &device;
  // The primary surface stays the device's: ownsScreen_ is not set here, so the destructor unlocks
  // it but does not delete it.
  c->screenSurf_ = device.primary();
  c->screen_ = c->screenSurf_ ? EngLockSurface(c->screenSurf_) : nullptr;
  if (!c->screen_) return nullptr;
  c->palette_ = device.devInfo().hpalDefault;
  // The driver's default palette is used without taking ownership. Only when its handle names no
  // palette does the canvas make one, which it must then delete itself.
  if (!z9::eng::PaletteFromHandle(c->palette_)) {
    c->palette_ = CreateScreenPalette(c->format());
    c->ownsPalette_ = true;
  }
  c->picture_ = std::move(picture);
  // A device that refuses its first palette shows no defined colours.
  if (c->format() == BMF_8BPP && !c->SetPalette(0, StandardColors())) return nullptr;
  return c;
}

Canvas::~Canvas() {
  for (Bitmap& b : bitmaps_) DeleteBitmap(&b);
  // The lock is released before the surface is deleted, and the palette goes last. The two
  // ownership flags keep the device's own primary and default palette alive.
  if (screen_) EngUnlockSurface(screen_);
  if (ownsScreen_ && screenSurf_) EngDeleteSurface(screenSurf_);
  if (ownsPalette_ && palette_) EngDeletePalette(palette_);
}

// Colours reach the canvas with red in the high byte, while the palette takes red in the low byte:
// 0xFF8000 is looked up as 0x0080FF. The result is a pixel value or index of the screen's format.
ULONG Canvas::DeviceColor(ULONG rgb) const {
  z9::eng::Palette* p = z9::eng::PaletteFromHandle(palette_);
  return p ? p->FromRgb(SwapRedBlue(rgb)) : rgb;
}

SURFOBJ* Canvas::DitherTarget(SURFOBJ* target) const {
  if (ditherTarget_) return ditherTarget_;
  // A bitmap the engine keeps itself (a device bitmap the driver declined)
  // is still drawn for this device: its brushes dither as on the screen.
  z9::eng::Surface* s = target ? z9::eng::SurfaceFromObject(target) : nullptr;
  if (device_ && (!s || !s->device)) return screen_;
  return target;
}

// Bitmaps without a palette of their own, such as device bitmaps, share the screen's format and so
// fall through to the screen's palette.
HPALETTE Canvas::PaletteOf(SURFOBJ* so) const {
  for (const Bitmap& b : bitmaps_) {
    if (b.so == so && b.palette) return b.palette;
  }
  return palette_;
}

// Null means that software must draw: the surface belongs to no device, the driver did not hook
// this operation on it, or the table lacks the entry. Index and hook have to name the same
// operation, because the result is called through the function type of Index.
template <ULONG Index>
typename z9::eng::DrvEntry<Index>::Fn Canvas::Hooked(SURFOBJ* so, FLONG hook) const {
  z9::eng::Surface* s = so ? z9::eng::SurfaceFromObject(so) : nullptr;
  if (!s || !s->device || !s->Hooked(hook)) return nullptr;
  return s->device->table().template Get<Index>();
}

// Intersecting with the surface's own rectangle keeps a caller's clip that reaches past the edges
// from letting a driver draw outside the surface.
Region Canvas::ClipRegion(SURFOBJ* trg, const Region* clip) const {
  Region whole(RECTL{0, 0, trg->sizlBitmap.cx, trg->sizlBitmap.cy});
  return clip ? whole.Intersect(*clip) : whole;
}

// --- Brushes ---------------------------------------------------------------

namespace {

// A brush object for one call, with the translation of its pattern.
struct CallBrush {
  // Declared before the brush on purpose: members are destroyed in reverse order, and the pattern
  // brush was built on this translation's XLATEOBJ. Both live on the heap, so moving a CallBrush
  // does not change their addresses.
  std::unique_ptr<z9::eng::XlateObject> xlate;
  std::unique_ptr<BrushObject> brush;
  BRUSHOBJ* get() { return brush ? brush->get() : nullptr; }
};

}  // namespace

// --- Surfaces --------------------------------------------------------------

Bitmap Canvas::CreateHostBitmap(SIZEL size, ULONG iFormat, HPALETTE palette, RowOrder order) {
  // The caller's bitmap, not the driver's: a fault sweep does not fail it.
  z9::eng::HostAllocations host;
  Bitmap b;
  HBITMAP hbm = EngCreateBitmap(size, 0, iFormat, order == RowOrder::kTopDown ? FLONG(BMF_TOPDOWN) : FLONG(0),
                                nullptr);
  if (!hbm) return b;
  b.hsurf = reinterpret_cast<HSURF>(hbm);
  b.so = EngLockSurface(b.hsurf);
  // Each host bitmap owns its palette, even when the colours are the screen's, so that
  // DeleteBitmap can delete it without touching palette_. A later SetPalette on the screen
  // therefore does not recolour the bitmap.
  b.palette = palette ? CopyPalette(palette)
                      : (iFormat == format() ? CopyPalette(palette_) : CreateScreenPalette(iFormat));
  bitmaps_.push_back(b);
  return b;
}

// Asks the driver for a bitmap first; when there is no device or the driver declines, an engine
// bitmap in the screen's format takes its place. b.device records which of the two it is, since
// they are deleted by different calls.
Bitmap Canvas::CreateDeviceBitmap(SIZEL size) {
  Bitmap b;
  if (device_) {
    b.hsurf = device_->CreateDeviceBitmap(size, format());
    if (b.hsurf) {
      b.so = EngLockSurface(b.hsurf);
      b.device = true;
      bitmaps_.push_back(b);
      return b;
    }
  }
  HBITMAP hbm = EngCreateBitmap(size, 0, format(), BMF_TOPDOWN, nullptr);
  if (!hbm) return b;
  b.hsurf = reinterpret_cast<HSURF>(hbm);
  b.so = EngLockSurface(b.hsurf);
  bitmaps_.push_back(b);
  return b;
}

void Canvas::DeleteBitmap(Bitmap* b) {
  if (!b->hsurf) return;
  // The record is found by handle, because callers hold their own copy of the Bitmap.
  auto it = std::find_if(bitmaps_.begin(), bitmaps_.end(),
                         [&](const Bitmap& x) { return x.hsurf == b->hsurf; });
  if (it != bitmaps_.end()) bitmaps_.erase(it);
  if (b->so) EngUnlockSurface(b->so);
  // A bitmap the driver made must go back through the device, while one from EngCreateBitmap is
  // deleted by the engine; the lock has been released by now in both cases.
  if (b->device && device_)
    device_->DeleteDeviceBitmap(b->hsurf);
  else
    EngDeleteSurface(b->hsurf);
  if (b->palette) EngDeletePalette(b->palette);
  *b = Bitmap{};
}

// --- Dispatch --------------------------------------------------------------

void Canvas::CountDriverCall(ULONG index) {
  ++counts_.driver;
  ++counts_.byEntry[index];
  callIndex_ = index;
  callSoftwareStart_ = z9::eng::SoftwareCallsOnThisThread();
}

// A driver may return TRUE and still have passed the work to an Eng routine. The thread's count of
// software calls reveals that: if it was 7 at CountDriverCall and is 8 now, the entry counts as
// fallen back, once, however many such calls it made.
BOOL Canvas::Finish(BOOL drawn) {
  if (!drawn || z9::eng::SoftwareCallsOnThisThread() != callSoftwareStart_)
    ++counts_.fellBack[callIndex_];
  return drawn;
}

BOOL Canvas::BitBlt(SURFOBJ* trg, SURFOBJ* src, SURFOBJ* mask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                    RECTL* prcl, POINTL* pptlSrc, POINTL* pptlMask, BRUSHOBJ* pbo,
                    POINTL* pptlBrush, ROP4 rop4) {
  auto f = Hooked<INDEX_DrvBitBlt>(trg, HOOK_BITBLT);
  // For a copy from video memory to an engine bitmap only the source belongs to the driver, so its
  // hook is tried when the target has none.
  if (!f && src) f = Hooked<INDEX_DrvBitBlt>(src, HOOK_BITBLT);
  if (f) {
    CountDriverCall(INDEX_DrvBitBlt);
    // The driver's answer is final here: a FALSE is passed on to the caller and not followed by
    // EngBitBlt, unlike in StrokePath.
    return Drawn(Finish(f(trg, src, mask, pco, pxlo, prcl, pptlSrc, pptlMask, pbo, pptlBrush, rop4)));
  }
  ++counts_.software;
  return Drawn(EngBitBlt(trg, src, mask, pco, pxlo, prcl, pptlSrc, pptlMask, pbo, pptlBrush, rop4));
}

BOOL Canvas::StrokePath(SURFOBJ* trg, PATHOBJ* ppo, CLIPOBJ* pco, BRUSHOBJ* pbo, LINEATTRS* pla,
                        MIX mix) {
  POINTL org{0, 0};
  if (auto f = Hooked<INDEX_DrvStrokePath>(trg, HOOK_STROKEPATH)) {
    CountDriverCall(INDEX_DrvStrokePath);
    // FALSE from the driver means that it declines the path, so the same arguments go on to the
    // engine; such a stroke counts both as a driver call and as a software call.
    if (Finish(f(trg, ppo, pco, nullptr, pbo, &org, pla, mix))) return TRUE;
  }
  ++counts_.software;
  return Drawn(EngStrokePath(trg, ppo, pco, nullptr, pbo, &org, pla, mix));
}

// --- Drawing ---------------------------------------------------------------

namespace {

// Colours are converted to device values here, once per brush. The target is needed as well,
// because a brush is realized in the format of the surface it draws on.
CallBrush MakeBrush(const Canvas& canvas, const Brush& b, SURFOBJ* target, HPALETTE targetPal) {
  CallBrush cb;
  switch (b.kind) {
    case Brush::Kind::kSolid:
      cb.brush = std::make_unique<BrushObject>(canvas.DeviceColor(b.rgb), target);
      break;
    case Brush::Kind::kHatch:
      cb.brush = std::make_unique<BrushObject>(
          BrushObject::Hatch{b.hatch, canvas.DeviceColor(b.rgb), canvas.DeviceColor(b.backRgb)},
          target);
      break;
    case Brush::Kind::kPattern:
      // The translation maps the pattern's own palette to the target's and must live as long as
      // the brush, which is why it is kept in the CallBrush and not in a local.
      cb.xlate = std::make_unique<z9::eng::XlateObject>(b.patternPalette, targetPal);
      cb.brush = std::make_unique<BrushObject>(b.pattern, nullptr, cb.xlate->get(),
                                               z9::eng::HS_DDI_MAX, target);
      break;
    case Brush::Kind::kDither:
      // A dither needs both forms of the colour: the RGB value to approximate, and the nearest
      // device value. It is realized for DitherTarget, which may differ from the surface being
      // drawn on.
      cb.brush = std::make_unique<BrushObject>(
          BrushObject::Dither{SwapRedBlue(b.rgb), canvas.DeviceColor(b.rgb)},
          canvas.DitherTarget(target));
      break;
  }
  return cb;
}

}  // namespace

void Canvas::FillRects(SURFOBJ* target, const std::vector<RECTL>& rects, const Brush& brush,
                       ROP4 rop4, const Region* clip, POINTL brushOrg) {
  SURFOBJ* trg = Target(target);
  CallBrush cb = MakeBrush(*this, brush, trg, PaletteOf(trg));
  Region region = ClipRegion(trg, clip);
  // One brush serves all the rectangles, so a realization can be reused between them. The
  // rectangle is copied because the DDI takes a pointer to non-const, and each gets its own clip
  // object bounded by it.
  for (RECTL r : rects) {
    ClipObject co(region, r);
    BitBlt(trg, nullptr, nullptr, co.get(), nullptr, &r, nullptr, nullptr, cb.get(), &brushOrg,
           rop4);
  }
}

void Canvas::PaintRegion(SURFOBJ* target, const Region& region, const Brush& brush, MIX mix,
                         POINTL brushOrg) {
  SURFOBJ* trg = Target(target);
  CallBrush cb = MakeBrush(*this, brush, trg, PaletteOf(trg));
  Region area = ClipRegion(trg, &region);
  if (area.empty()) return;
  ClipObject co(area);
  // DrvPaint takes no rectangle: the clip object alone describes the area. If the entry is missing
  // or returns FALSE, the same area is drawn as a BitBlt over its bounds, which may still reach
  // the driver through DrvBitBlt.
  if (auto f = Hooked<INDEX_DrvPaint>(trg, HOOK_PAINT)) {
    CountDriverCall(INDEX_DrvPaint);
    if (Finish(f(trg, co.get(), cb.get(), &brushOrg, mix))) return;
  }
  RECTL bounds = area.bounds();
  BitBlt(trg, nullptr, nullptr, co.get(), nullptr, &bounds, nullptr, nullptr, cb.get(), &brushOrg,
         z9::render::Rop4FromMix(mix));
}

void Canvas::Copy(SURFOBJ* dst, const RECTL& dstRect, SURFOBJ* src, POINTL srcPt, ROP4 rop4,
                  const Region* clip, HPALETTE srcPalette, const Brush* brush) {
  SURFOBJ* trg = Target(dst);
  SURFOBJ* from = Target(src);
  z9::eng::XlateObject xlate(srcPalette ? srcPalette : PaletteOf(from), PaletteOf(trg));
  Region region = ClipRegion(trg, clip);
  RECTL r = dstRect;
  // The low byte of a ROP4 applies where a mask is set and the high byte where it is clear, so
  // either may read the source. Without a source operand, as in 0xF0F0, the target rectangle must
  // not be cut to the source's size.
  if (z9::render::Rop3UsesSource(rop4 & 0xFF) || z9::render::Rop3UsesSource(rop4 >> 8)) {
    if (!ClipToSource(&r, &srcPt, from)) return;
  }
  // Built only after the cut above, so that the clip object's bounds match the rectangle the
  // driver receives.
  ClipObject co(region, r);
  // 0xCCCC is a plain source copy in both halves, the one operation DrvCopyBits can express.
  // Everything else needs the raster operation and brush arguments of BitBlt.
  if (rop4 == 0xCCCC && !brush) {
    auto f = Hooked<INDEX_DrvCopyBits>(trg, HOOK_COPYBITS);
    if (!f) f = Hooked<INDEX_DrvCopyBits>(from, HOOK_COPYBITS);
    if (f) {
      CountDriverCall(INDEX_DrvCopyBits);
      Finish(f(trg, from, co.get(), xlate.get(), &r, &srcPt));
      return;
    }
  }
  CallBrush cb;
  if (brush) cb = MakeBrush(*this, *brush, trg, PaletteOf(trg));
  POINTL org{0, 0};
  BitBlt(trg, from, nullptr, co.get(), xlate.get(), &r, &srcPt, nullptr, cb.get(), &org, rop4);
}

void Canvas::MaskedCopy(SURFOBJ* dst, const RECTL& dstRect, SURFOBJ* src, POINTL srcPt,
                        SURFOBJ* mask, POINTL maskPt, ROP4 rop4, HPALETTE srcPalette,
                        const Region* clip) {
  SURFOBJ* trg = Target(dst);
  SURFOBJ* from = Target(src);
  z9::eng::XlateObject xlate(srcPalette ? srcPalette : PaletteOf(from), PaletteOf(trg));
  Region region = ClipRegion(trg, clip);
  RECTL r = dstRect;
  // Target, source and mask have to stay aligned through two cuts. Take a target starting at x =
  // 0, srcPt.x = -10 and maskPt.x = -30. The source cut moves the left edge to 10, srcPt.x to 0
  // and maskPt.x to -20; the mask cut then moves the edge to 30, maskPt.x to 0 and srcPt.x to 20.
  if (!ClipToSource(&r, &srcPt, from)) return;
  // The mask moves with the cut target rectangle too.
  if (!FollowCorner(&maskPt, dstRect, r)) return;
  // Kept because the second cut moves r again, and the source point must follow only that second
  // move.
  RECTL cut = r;
  if (!ClipToSource(&r, &maskPt, mask)) return;
  if (!FollowCorner(&srcPt, cut, r)) return;
  ClipObject co(region, r);
  POINTL org{0, 0};
  BitBlt(trg, from, mask, co.get(), xlate.get(), &r, &srcPt, &maskPt, nullptr, &org, rop4);
}

void Canvas::Stretch(SURFOBJ* dst, const RECTL& dstRect, SURFOBJ* src, const RECTL& srcRect,
                     ULONG iMode, const Region* clip, HPALETTE srcPalette) {
  SURFOBJ* trg = Target(dst);
  SURFOBJ* from = Target(src);
  z9::eng::XlateObject xlate(srcPalette ? srcPalette : PaletteOf(from), PaletteOf(trg));
  Region region = ClipRegion(trg, clip);
  RECTL d = dstRect, s = srcRect;
  // A mirrored stretch arrives with left > right or top > bottom. Clipping needs ordered corners,
  // but d itself is passed on unsorted, since its order tells the driver to mirror.
  RECTL bounds{std::min(d.left, d.right), std::min(d.top, d.bottom), std::max(d.left, d.right),
               std::max(d.top, d.bottom)};
  ClipObject co(region, bounds);
  if (auto f = Hooked<INDEX_DrvStretchBlt>(trg, HOOK_STRETCHBLT)) {
    CountDriverCall(INDEX_DrvStretchBlt);
    if (Finish(f(trg, from, nullptr, co.get(), xlate.get(), nullptr, nullptr, &d, &s, nullptr,
                 iMode)))
      return;
  }
  ++counts_.software;
  Drawn(EngStretchBlt(trg, from, nullptr, co.get(), xlate.get(), nullptr, nullptr, &d, &s, nullptr,
                      iMode));
}

void Canvas::Text(SURFOBJ* target, Font& font, const std::string& text, POINTL origin,
                  ULONG foreRgb, std::optional<ULONG> opaqueRgb, const Region* clip,
                  ULONG batch) {
  SURFOBJ* trg = Target(target);
  Font::Placement layout = font.Layout(text, origin);
  bool fixed = font.pitch() == Pitch::kFixed;
  // A fixed pitch or an explicit batch size makes the driver fetch glyphs in batches; only
  // proportional text with batch 0 is handed over as one array. The fixed advance is passed as
  // charInc, 0 meaning that each glyph has its own position.
  bool enumerated = fixed || batch != 0;
  z9::eng::StrObject str(layout.glyphs, fixed ? ULONG(font.charInc()) : 0,
                         enumerated ? z9::eng::GlyphDelivery::Enumerated
                                    : z9::eng::GlyphDelivery::Array,
                         batch ? batch : z9::eng::StrObject::kDefaultBatch);
  FONTOBJ fo{};
  fo.iUniq = font.uniq();
  fo.iFace = font.uniq();
  fo.cxMax = ULONG(font.charInc());
  BrushObject fore(DeviceColor(foreRgb), trg);
  BrushObject back(DeviceColor(opaqueRgb.value_or(0)), trg);
  RECTL opaque = layout.box;
  RECTL* prclOpaque = opaqueRgb ? &opaque : nullptr;
  RECTL bounds = str.get()->rclBkGround;
  // Glyphs can reach past the opaque box and the box past the glyphs, so the clip bounds must
  // cover both: (5,0)-(40,12) and (0,0)-(38,16) give (0,0)-(40,16).
  bounds = prclOpaque ? Union(bounds, opaque) : bounds;
  Region region = ClipRegion(trg, clip);
  ClipObject co(region, bounds);
  POINTL org{0, 0};
  if (auto f = Hooked<INDEX_DrvTextOut>(trg, HOOK_TEXTOUT)) {
    // A driver without GCAPS_OPAQUERECT must not be given an opaque rectangle, so the background
    // is filled first with 0xF0F0, a plain pattern copy. Clearing prclOpaque also keeps the
    // software fallback below from filling it a second time.
    if (prclOpaque && !device_->HasCaps(GCAPS_OPAQUERECT)) {
      ClipObject oco(region, opaque);
      BitBlt(trg, nullptr, nullptr, oco.get(), nullptr, &opaque, nullptr, nullptr, back.get(),
             &org, 0xF0F0);
      prclOpaque = nullptr;
    }
    // Counted only after the background fill, whose own BitBlt may count a driver call and would
    // replace the remembered index.
    CountDriverCall(INDEX_DrvTextOut);
    if (Finish(f(trg, str.get(), &fo, co.get(), nullptr, prclOpaque, fore.get(), back.get(), &org,
                 kCopyPen)))
      return;
  }
  ++counts_.software;
  Drawn(EngTextOut(trg, str.get(), &fo, co.get(), nullptr, prclOpaque, fore.get(), back.get(), &org,
                   kCopyPen));
}

void Canvas::Stroke(SURFOBJ* trg, const std::vector<PathFigure>& figures, const Pen& pen, MIX mix,
                    const Region* clip) {
  Region region = ClipRegion(trg, clip);
  // The line attributes point into this vector, so it has to stay alive and unchanged until the
  // last StrokePath returns. The lengths go into the integer member of FLOAT_LONG.
  std::vector<FLOAT_LONG> style(pen.style.size());
  for (size_t i = 0; i < style.size(); ++i) style[i].l = pen.style[i];
  LINEATTRS la{};
  if (pen.alternate) la.fl |= LA_ALTERNATE;
  if (!style.empty()) {
    la.fl |= LA_STYLED;
    la.cstyle = ULONG(style.size());
    la.pstyle = style.data();
  }
  bool styled = pen.alternate || !style.empty();
  PathObject path(figures);
  RECTFX b = path.Bounds();
  // Path coordinates are in sixteenths of a pixel, so >> 4 gives whole pixels, widened by one on
  // each side for rounding; the right and bottom edges are exclusive and take one more. x from 24
  // to 40 (1.5 to 2.5) gives left 0 and right 4.
  RECTL bounds{(b.xLeft >> 4) - 1, (b.yTop >> 4) - 1, (b.xRight >> 4) + 2, (b.yBottom >> 4) + 2};
  ClipObject co(region, bounds);
  // Gaps of an opaque styled pen show the background colour: a solid line in that colour goes down
  // first and the dashes are drawn over it. The order matters, as the solid line would cover the
  // dashes.
  if (styled && pen.background == PenBackground::kOpaque) {
    LINEATTRS solid{};
    BrushObject back(DeviceColor(pen.backRgb), trg);
    StrokePath(trg, path.get(), co.get(), back.get(), &solid, mix);
  }
  BrushObject fore(DeviceColor(pen.rgb), trg);
  StrokePath(trg, path.get(), co.get(), fore.get(), &la, mix);
}

void Canvas::Polyline(SURFOBJ* target, const std::vector<POINTFIX>& points, const Pen& pen,
                      MIX mix, const Region* clip, z9::eng::FigureEnd end) {
  PathFigure f{points, end};
  Stroke(Target(target), {f}, pen, mix, clip);
}

void Canvas::Polygon(SURFOBJ* target, const std::vector<std::vector<POINTFIX>>& figures,
                     const Brush& brush, MIX mix, FillRule rule, const Region* clip) {
  SURFOBJ* trg = Target(target);
  std::vector<PathFigure> fig;
  for (const auto& pts : figures) fig.push_back(PathFigure{pts, z9::eng::FigureEnd::Closed});
  PathObject path(fig);
  RECTFX b = path.Bounds();
  RECTL bounds{(b.xLeft >> 4) - 1, (b.yTop >> 4) - 1, (b.xRight >> 4) + 2, (b.yBottom >> 4) + 2};
  Region region = ClipRegion(trg, clip);
  ClipObject co(region, bounds);
  CallBrush cb = MakeBrush(*this, brush, trg, PaletteOf(trg));
  FLONG options = rule == FillRule::kWinding ? FP_WINDINGMODE : FP_ALTERNATEMODE;
  FLONG cap = rule == FillRule::kWinding ? GCAPS_WINDINGFILL : GCAPS_ALTERNATEFILL;
  POINTL org{0, 0};
  auto f = Hooked<INDEX_DrvFillPath>(trg, HOOK_FILLPATH);
  // Hooking the call is not enough: the driver must also announce the fill rule asked for. A
  // driver with only GCAPS_ALTERNATEFILL is not called for a winding fill, which goes to the
  // engine.
  if (f && device_ && device_->HasCaps(cap)) {
    CountDriverCall(INDEX_DrvFillPath);
    if (Finish(f(trg, path.get(), co.get(), cb.get(), &org, mix, options))) return;
  }
  ++counts_.software;
  Drawn(EngFillPath(trg, path.get(), co.get(), cb.get(), &org, mix, options));
}

void Canvas::Rectangle(SURFOBJ* target, const RECTL& given, const Pen& pen, const Brush* brush,
                       MIX mix, const Region* clip) {
  // The engine puts the corners in order first; only a zero width or
  // height draws nothing.
  const RECTL r{std::min(given.left, given.right), std::min(given.top, given.bottom),
                std::max(given.left, given.right), std::max(given.top, given.bottom)};
  if (r.right == r.left || r.bottom == r.top) return;
  SURFOBJ* trg = Target(target);
  // The interior lies one pixel inside the outline, so no pixel gets both brush and pen, which
  // would show under a mix such as XOR. For (10,10)-(20,20) it is (11,11)-(19,19). At a width or
  // height of 2 or less the outline covers everything. The differences are taken in 64 bits, since
  // corners far apart overflow a LONG.
  if (brush && int64_t(r.right) - r.left > 2 && int64_t(r.bottom) - r.top > 2)
    FillRects(trg, {RECTL{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1}}, *brush,
              z9::render::Rop4FromMix(mix), clip);
  // Right and bottom are exclusive, so the outline runs through right - 1 and bottom - 1; times 16
  // converts to path units, pixel 19 becoming 304. The figure starts at the top right corner and
  // runs left, which fixes where a styled pen's dashes begin.
  auto P = [](LONG x, LONG y) { return POINTFIX{x * 16, y * 16}; };
  PathFigure outline{{P(r.right - 1, r.top), P(r.left, r.top), P(r.left, r.bottom - 1),
                      P(r.right - 1, r.bottom - 1)},
                     z9::eng::FigureEnd::Closed};
  Stroke(trg, {outline}, pen, mix, clip);
}

void Canvas::LineTo(SURFOBJ* target, POINTL from, POINTL to, ULONG rgb, MIX mix,
                    const Region* clip) {
  SURFOBJ* trg = Target(target);
  Region region = ClipRegion(trg, clip);
  RECTL bounds{std::min(from.x, to.x), std::min(from.y, to.y), std::max(from.x, to.x) + 1,
               std::max(from.y, to.y) + 1};
  ClipObject co(region, bounds);
  BrushObject pen(DeviceColor(rgb), trg);
  // There are three ways to draw the line. DrvLineTo goes first if hooked; if it returns FALSE,
  // the line is retried as a path through StrokePath. With neither entry hooked, EngLineTo draws
  // it. With only DrvStrokePath hooked, the driver gets it as an open path of two points.
  if (auto f = Hooked<INDEX_DrvLineTo>(trg, HOOK_LINETO)) {
    CountDriverCall(INDEX_DrvLineTo);
    if (Finish(f(trg, co.get(), pen.get(), from.x, from.y, to.x, to.y, &bounds, mix))) return;
  } else if (!Hooked<INDEX_DrvStrokePath>(trg, HOOK_STROKEPATH)) {
    ++counts_.software;
    Drawn(EngLineTo(trg, co.get(), pen.get(), from.x, from.y, to.x, to.y, &bounds, mix));
    return;
  }
  PathObject path({PathFigure{{POINTFIX{from.x * 16, from.y * 16}, POINTFIX{to.x * 16, to.y * 16}},
                              z9::eng::FigureEnd::Open}});
  LINEATTRS solid{};
  StrokePath(trg, path.get(), co.get(), pen.get(), &solid, mix);
}

// --- Device state ----------------------------------------------------------

bool Canvas::SetPalette(ULONG start, const std::vector<ULONG>& rgb) {
  z9::eng::Palette* p = z9::eng::PaletteFromHandle(palette_);
  // Only an indexed palette can be changed; for direct colour formats there is nothing to do, and
  // that counts as success.
  if (!p || p->mode != PAL_INDEXED) return true;
  std::vector<ULONG> entries;
  for (ULONG c : rgb) entries.push_back(SwapRedBlue(c));
  // The engine's palette is updated before the driver is called, because the driver reads the new
  // colours from it through the PALOBJ.
  p->SetEntries(start, ULONG(entries.size()), entries.data());
  if (!device_) return true;
  if (auto f = device_->table().Get<INDEX_DrvSetPalette>()) {
    z9::eng::PalObject pal(palette_);
    return f(device_->dhpdev(), pal.get(), 0, start, ULONG(entries.size())) != FALSE;
  }
  return true;
}

ULONG Canvas::SetPointerShape(SURFOBJ* mask, LONG xHot, LONG yHot, LONG x, LONG y,
                              SURFOBJ* color, HPALETTE colorPalette) {
  if (!device_) return SPS_DECLINE;
  ULONG result = SPS_DECLINE;
  if (auto f = device_->table().Get<INDEX_DrvSetPointerShape>()) {
    std::optional<z9::eng::XlateObject> xlate;
    if (color) xlate.emplace(colorPalette ? colorPalette : PaletteOf(color), palette_);
    result = f(screen_, mask, color, xlate ? xlate->get() : nullptr, xHot, yHot, x, y, nullptr,
               SPS_CHANGE);
  }
  // Once the driver shows the shape, an earlier software pointer must go, or Picture would draw a
  // second one.
  if (result == SPS_ACCEPT_NOEXCLUDE || result == SPS_ACCEPT_EXCLUDE) {
    softPointer_.reset();
    return result;
  }
  // Declined (or failed): the engine shows the shape itself, so that the
  // user still has a pointer.
  SoftPointer p;
  p.xHot = xHot;
  p.yHot = yHot;
  p.x = x;
  p.y = y;
  // A pointer mask is two bitmaps stacked, the AND half above the XOR half, so a 32x64 mask
  // describes a 32x32 pointer. Without a readable 1 bpp mask the size is not set from it.
  if (mask && mask->iBitmapFormat == BMF_1BPP && mask->pvScan0) {
    p.width = std::max<LONG>(mask->sizlBitmap.cx, 0);
    p.height = std::max<LONG>(mask->sizlBitmap.cy / 2, 0);
  }
  p.andRgb.assign(size_t(p.width) * size_t(p.height), 0xFFFFFF);
  p.xorRgb.assign(p.andRgb.size(), 0);
  z9::Image colors = color ? SurfacePicture(color, colorPalette) : z9::Image();
  auto bit = [&](LONG row, LONG col) {
    // Going by lDelta from pvScan0 works for bottom-up bitmaps too, where lDelta is negative. The
    // leftmost pixel is the high bit: column 10 is byte 1, mask 0x20.
    const BYTE* bits = static_cast<const BYTE*>(mask->pvScan0) + row * mask->lDelta;
    return (bits[col >> 3] & (0x80 >> (col & 7))) != 0;
  };
  for (LONG sy = 0; sy < p.height; ++sy)
    for (LONG sx = 0; sx < p.width; ++sx) {
      size_t i = size_t(sy) * size_t(p.width) + size_t(sx);
      // A set AND bit keeps the screen's pixel and a clear one blackens it before the XOR value is
      // applied; both set in a monochrome shape inverts the screen. With a colour bitmap the XOR
      // values come from its picture, and stay 0 where that is smaller than the mask.
      p.andRgb[i] = bit(sy, sx) ? 0xFFFFFF : 0;
      if (!color)
        p.xorRgb[i] = bit(p.height + sy, sx) ? 0xFFFFFF : 0;
      else if (sx < colors.width && sy < colors.height)
        p.xorRgb[i] = colors.at(sx, sy);
    }
  softPointer_ = std::move(p);
  return result;
}

void Canvas::MovePointer(LONG x, LONG y) {
  if (!device_) return;
  // While the engine shows the pointer the driver is not told of moves; the position is only
  // stored, for ComposePointer to use at the next Picture.
  if (softPointer_) {
    softPointer_->x = x;
    softPointer_->y = y;
    return;
  }
  if (auto f = device_->table().Get<INDEX_DrvMovePointer>()) f(screen_, x, y, nullptr);
}

ULONG Canvas::Escape(ULONG iEsc, ULONG cjIn, void* pvIn, ULONG cjOut, void* pvOut) {
  if (!device_) return 0;
  auto f = device_->table().Get<INDEX_DrvEscape>();
  return f ? f(screen_, iEsc, cjIn, pvIn, cjOut, pvOut) : 0;
}

// Lets the device finish drawing it has queued, so that reading the screen's memory afterwards
// sees the result. Drivers that do not hook HOOK_SYNCHRONIZE are not called.
void Canvas::Synchronize() {
  z9::eng::Surface* s = z9::eng::SurfaceFromObject(screen_);
  if (device_ && s && s->Hooked(HOOK_SYNCHRONIZE)) device_->Synchronize(nullptr);
}

// --- Pictures --------------------------------------------------------------

z9::Image Canvas::Picture() {
  // Has to come before the read, or drawing still under way in the device could be missing from
  // the picture. The pointer is composed last, into the picture alone, so the surface keeps its
  // pixels.
  Synchronize();
  z9::Image image = picture_ ? picture_() : SurfacePicture(screen_);
  ComposePointer(&image);
  return image;
}

void Canvas::ComposePointer(z9::Image* picture) const {
  // An x of -1 hides the pointer; the test is on the position given, before the hot spot is
  // subtracted.
  if (!softPointer_ || softPointer_->x == -1) return;
  const SoftPointer& p = *softPointer_;
  const LONG left = p.x - p.xHot, top = p.y - p.yHot;
  // A picture of another size than the screen is taken as the whole desktop
  // scaled to it: picture pixel (x, y) shows screen pixel (x * sw / pw,
  // y * sh / ph), and the pointer is scaled with the desktop it lies on.
  const int64_t sw = size().cx, sh = size().cy, pw = picture->width, ph = picture->height;
  if (sw <= 0 || sh <= 0) return;
  auto firstOut = [](int64_t screen, int64_t s, int64_t out) {  // first picture pixel >= screen
    // Rounds up, to the first picture pixel whose screen pixel is not left of the given one. With
    // a 640 wide screen, a 320 wide picture and screen pixel 101 the result is 51, which shows
    // pixel 102; 50 would show 100 and index in front of the pointer's first column.
    return std::clamp<int64_t>((screen * out + s - 1) / s, 0, out);
  };
  const int64_t x0 = firstOut(std::max<int64_t>(left, 0), sw, pw);
  const int64_t x1 = firstOut(std::max<int64_t>(left + p.width, 0), sw, pw);
  const int64_t y0 = firstOut(std::max<int64_t>(top, 0), sh, ph);
  const int64_t y1 = firstOut(std::max<int64_t>(top + p.height, 0), sh, ph);
  std::vector<size_t> column(size_t(std::max<int64_t>(x1 - x0, 0)));
  // The pointer column for each picture column is worked out once and reused for every row. The
  // bounds from firstOut keep it within 0 .. width - 1; a pointer whose left is -5 starts at its
  // column 5.
  for (int64_t x = x0; x < x1; ++x) column[size_t(x - x0)] = size_t(x * sw / pw - left);
  for (int64_t y = y0; y < y1; ++y) {
    const size_t row = size_t(y * sh / ph - top) * size_t(p.width);
    uint32_t* out = &picture->at(0, int(y));
    for (int64_t x = x0; x < x1; ++x) {
      const size_t i = row + column[size_t(x - x0)];
      out[x] = (out[x] & p.andRgb[i]) ^ p.xorRgb[i];
    }
  }
}

// Reads raw pixel values row by row and converts them through the given palette, or the surface's
// own if none is given. If the surface cannot be read or has no palette, the image still has the
// surface's size but nothing is written to it.
z9::Image Canvas::SurfacePicture(SURFOBJ* so, HPALETTE palette) {
  z9::Image image(so->sizlBitmap.cx, so->sizlBitmap.cy);
  z9::eng::Palette* p = z9::eng::PaletteFromHandle(palette ? palette : PaletteOf(so));
  z9::render::SurfaceRead read(so, RECTL{0, 0, image.width, image.height});
  if (!read.valid() || !p) return image;
  std::vector<ULONG> row(size_t(image.width));
  for (LONG y = 0; y < image.height; ++y) {
    read.bits().Read(0, y, image.width, row.data());
    p->RowToRgb(row.data(), &image.at(0, y), row.size(), z9::eng::Palette::Order::kRedHigh);
  }
  return image;
}

}  // namespace z9::frontend
