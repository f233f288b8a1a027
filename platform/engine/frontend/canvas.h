// The drawing front end: a device with drawing calls in the engine's terms.
// Each call builds the DDI objects (clip, brush, path, string, translation)
// and hands them to the driver's entry point when the target surface hooks
// it and the driver has it, else to the engine's software routine, as the
// graphics engine does. A reference canvas is the same front end over a
// plain engine bitmap, drawn entirely in software.
//
// Dispatch:
// - block transfers: DrvBitBlt of the target's driver when the target hooks
//   HOOK_BITBLT, else that of the source's driver when the source does,
//   else EngBitBlt; plain copies prefer DrvCopyBits (HOOK_COPYBITS) the
//   same way; region fills use DrvPaint with HOOK_PAINT, else the transfer;
// - text: DrvTextOut with HOOK_TEXTOUT; without GCAPS_OPAQUERECT the opaque
//   rectangle is filled first as a transfer and not passed on;
// - paths: DrvStrokePath / DrvFillPath with their hooks (fills only for a
//   rule the device declares in GCAPS_ALTERNATEFILL / GCAPS_WINDINGFILL);
//   single lines DrvLineTo with HOOK_LINETO; a FALSE from any of them sends
//   the call to the path entry point or the software routine;
// - stretches: DrvStretchBlt with HOOK_STRETCHBLT, FALSE to EngStretchBlt.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "ddi/winddi.h"
#include "engine/device.h"
#include "engine/frontend/font.h"
#include "engine/path.h"
#include "engine/region.h"
#include "image/image.h"

namespace z9::frontend {

struct Brush {
  enum class Kind { kSolid, kHatch, kPattern, kDither };
  Kind kind = Kind::kSolid;
  ULONG rgb = 0;        // solid and dither colour, hatch foreground (0x00RRGGBB)
  ULONG backRgb = 0;    // hatch background
  ULONG hatch = 0;      // HS_*
  SURFOBJ* pattern = nullptr;  // 8 x 8 pattern bitmap of any format
  HPALETTE patternPalette = nullptr;

  static Brush Solid(ULONG rgb) {
    Brush b;
    b.rgb = rgb;
    return b;
  }
  static Brush Hatched(ULONG style, ULONG fore, ULONG back) {
    Brush b;
    b.kind = Kind::kHatch;
    b.rgb = fore;
    b.backRgb = back;
    b.hatch = style;
    return b;
  }
  static Brush Patterned(SURFOBJ* pattern, HPALETTE palette) {
    Brush b;
    b.kind = Kind::kPattern;
    b.pattern = pattern;
    b.patternPalette = palette;
    return b;
  }
  static Brush Dithered(ULONG rgb) {
    Brush b;
    b.kind = Kind::kDither;
    b.rgb = rgb;
    return b;
  }
};

enum class PenBackground { kTransparent, kOpaque };

struct Pen {
  ULONG rgb = 0;
  std::vector<LONG> style;  // dash and gap lengths in style units; empty for solid
  bool alternate = false;
  PenBackground background = PenBackground::kTransparent;
  ULONG backRgb = 0;

  static Pen Solid(ULONG rgb) {
    Pen p;
    p.rgb = rgb;
    return p;
  }
  static Pen Styled(ULONG rgb, std::vector<LONG> dashes) {
    Pen p;
    p.rgb = rgb;
    p.style = std::move(dashes);
    return p;
  }
  static Pen Alternate(ULONG rgb) {
    Pen p;
    p.rgb = rgb;
    p.alternate = true;
    return p;
  }
};

enum class FillRule { kAlternate, kWinding };
enum class RowOrder { kTopDown, kBottomUp };

// A bitmap the front end made: a host bitmap with its own palette, or a
// device bitmap of the screen's format.
struct Bitmap {
  HSURF hsurf = nullptr;
  SURFOBJ* so = nullptr;
  HPALETTE palette = nullptr;  // the bitmap's own (host bitmaps)
  bool device = false;         // made by the driver
};

class Canvas {
 public:
  // A plain engine bitmap of the format with the standard screen palette.
  static std::unique_ptr<Canvas> Reference(SIZEL size, ULONG iFormat);
  // A reference of the same size, format and palette as another canvas.
  // Dithered brushes take the other canvas's device dither cells (the
  // device's choice of colours), so that both show the same dither.
  static std::unique_ptr<Canvas> ReferenceLike(const Canvas& other);
  // The primary surface of an enabled device. picture gives what the
  // monitor shows (the board's scan-out); without it the screen surface is
  // read through the engine.
  static std::unique_ptr<Canvas> OnDevice(z9::eng::Device& device,
                                          std::function<z9::Image()> picture = nullptr);
  ~Canvas();
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;

  SURFOBJ* screen() const { return screen_; }
  // The surface whose device makes dither cells for brushes drawn on target.
  SURFOBJ* DitherTarget(SURFOBJ* target) const;
  SIZEL size() const { return screen_->sizlBitmap; }
  ULONG format() const { return screen_->iBitmapFormat; }
  HPALETTE palette() const { return palette_; }
  bool onDevice() const { return device_ != nullptr; }
  z9::eng::Device* device() const { return device_; }
  // The device colour nearest to an RGB (0x00RRGGBB).
  ULONG DeviceColor(ULONG rgb) const;

  // --- Surfaces --------------------------------------------------------
  // A host bitmap of any format; palette null gives the screen palette for
  // the screen's format, else the standard palette of the format.
  Bitmap CreateHostBitmap(SIZEL size, ULONG iFormat, HPALETTE palette = nullptr,
                          RowOrder order = RowOrder::kTopDown);
  // A device bitmap when the driver makes one, else a host bitmap of the
  // screen's format.
  Bitmap CreateDeviceBitmap(SIZEL size);
  void DeleteBitmap(Bitmap* bitmap);

  // --- Drawing; target null means the screen, clip null no clipping ------
  void FillRects(SURFOBJ* target, const std::vector<RECTL>& rects, const Brush& brush, ROP4 rop4,
                 const z9::eng::Region* clip = nullptr, POINTL brushOrg = {0, 0});
  void PaintRegion(SURFOBJ* target, const z9::eng::Region& region, const Brush& brush, MIX mix,
                   POINTL brushOrg = {0, 0});
  // Copies src (palette srcPalette, null for the screen palette) to dst.
  void Copy(SURFOBJ* dst, const RECTL& dstRect, SURFOBJ* src, POINTL srcPt, ROP4 rop4 = 0xCCCC,
            const z9::eng::Region* clip = nullptr, HPALETTE srcPalette = nullptr,
            const Brush* brush = nullptr);
  // Copies src through a 1-bpp mask with rop4 (foreground ROP where the
  // mask is 1, background where it is 0): 0xAACC draws an icon's shape.
  void MaskedCopy(SURFOBJ* dst, const RECTL& dstRect, SURFOBJ* src, POINTL srcPt, SURFOBJ* mask,
                  POINTL maskPt, ROP4 rop4, HPALETTE srcPalette = nullptr,
                  const z9::eng::Region* clip = nullptr);
  void Stretch(SURFOBJ* dst, const RECTL& dstRect, SURFOBJ* src, const RECTL& srcRect,
               ULONG iMode, const z9::eng::Region* clip = nullptr, HPALETTE srcPalette = nullptr);
  // Fixed-pitch strings are enumerated in batches of 32 glyphs and
  // proportional ones delivered as one array, unless batch (not 0) asks for
  // enumeration in batches of that many glyphs.
  void Text(SURFOBJ* target, Font& font, const std::string& text, POINTL origin, ULONG foreRgb,
            std::optional<ULONG> opaqueRgb = std::nullopt, const z9::eng::Region* clip = nullptr,
            ULONG batch = 0);
  void Polyline(SURFOBJ* target, const std::vector<POINTFIX>& points, const Pen& pen, MIX mix,
                const z9::eng::Region* clip = nullptr,
                z9::eng::FigureEnd end = z9::eng::FigureEnd::Open);
  void Polygon(SURFOBJ* target, const std::vector<std::vector<POINTFIX>>& figures,
               const Brush& brush, MIX mix, FillRule rule, const z9::eng::Region* clip = nullptr);
  // Rectangle as the engine draws it: corners put in order, the interior in
  // the brush, the outline in the pen from the top-right corner
  // anticlockwise; a zero width or height draws nothing.
  void Rectangle(SURFOBJ* target, const RECTL& rect, const Pen& pen, const Brush* brush, MIX mix,
                 const z9::eng::Region* clip = nullptr);
  // A single line in whole pixels.
  void LineTo(SURFOBJ* target, POINTL from, POINTL to, ULONG rgb, MIX mix,
              const z9::eng::Region* clip = nullptr);

  // --- Device state ----------------------------------------------------
  // Replaces palette entries from start (0x00RRGGBB), at 8 bpp. False when
  // the driver's DrvSetPalette refused them.
  bool SetPalette(ULONG start, const std::vector<ULONG>& rgb);
  // Pointer shape (a 1-bpp AND/XOR mask of 2 * height rows; with color, a
  // colour pointer whose colours the bitmap gives, its AND plane the mask's
  // upper half) and moves; x = -1 hides the pointer. A shape the driver
  // declines (or a driver without DrvSetPointerShape) becomes the software
  // pointer: the canvas keeps it and composes it onto Picture(), leaving the
  // screen surface as drawn; moves then go to it instead of the driver. The
  // reference keeps no pointer and returns SPS_DECLINE. Returns the
  // driver's answer.
  ULONG SetPointerShape(SURFOBJ* mask, LONG xHot, LONG yHot, LONG x, LONG y,
                        SURFOBJ* color = nullptr, HPALETTE colorPalette = nullptr);
  void MovePointer(LONG x, LONG y);
  // True while the front end draws the pointer itself.
  bool softwarePointer() const { return softPointer_.has_value(); }
  ULONG Escape(ULONG iEsc, ULONG cjIn, void* pvIn, ULONG cjOut, void* pvOut);
  // Waits until the device has finished drawing.
  void Synchronize();

  // What the monitor shows, as RGB, with the software pointer on top.
  z9::Image Picture();
  // A surface's pixels as RGB through a palette (null: the screen's).
  z9::Image SurfacePicture(SURFOBJ* so, HPALETTE palette = nullptr);

  // Calls of each kind that went to the driver and to the software, and
  // the driver calls by entry point (INDEX_Drv*).
  // fellBack counts the driver calls that the driver did not draw itself:
  // it returned FALSE, or it handed the call to a software routine.
  struct Counts {
    ULONG driver = 0;
    ULONG software = 0;
    ULONG failed = 0;  // calls whose last routine (driver or software) reported failure
    ULONG byEntry[INDEX_LAST] = {};
    ULONG fellBack[INDEX_LAST] = {};
  };
  const Counts& counts() const { return counts_; }

 private:
  Canvas() = default;
  SURFOBJ* Target(SURFOBJ* so) const { return so ? so : screen_; }
  template <ULONG Index>
  typename z9::eng::DrvEntry<Index>::Fn Hooked(SURFOBJ* so, FLONG hook) const;
  void CountDriverCall(ULONG index);
  // The driver's answer to the call CountDriverCall announced, counted.
  BOOL Finish(BOOL drawn);
  BOOL Drawn(BOOL ok) {
    if (!ok) ++counts_.failed;
    return ok;
  }
  BOOL BitBlt(SURFOBJ* trg, SURFOBJ* src, SURFOBJ* mask, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prcl,
              POINTL* pptlSrc, POINTL* pptlMask, BRUSHOBJ* pbo, POINTL* pptlBrush, ROP4 rop4);
  BOOL StrokePath(SURFOBJ* trg, PATHOBJ* ppo, CLIPOBJ* pco, BRUSHOBJ* pbo, LINEATTRS* pla, MIX mix);
  void Stroke(SURFOBJ* trg, const std::vector<z9::eng::PathFigure>& figures, const Pen& pen,
              MIX mix, const z9::eng::Region* clip);
  z9::eng::Region ClipRegion(SURFOBJ* trg, const z9::eng::Region* clip) const;
  void ComposePointer(z9::Image* picture) const;
  HPALETTE PaletteOf(SURFOBJ* so) const;

  z9::eng::Device* device_ = nullptr;
  HSURF screenSurf_ = nullptr;
  bool ownsScreen_ = false;
  SURFOBJ* screen_ = nullptr;
  HPALETTE palette_ = nullptr;
  bool ownsPalette_ = false;
  std::function<z9::Image()> picture_;
  std::vector<Bitmap> bitmaps_;  // device bitmaps, for their palette
  SURFOBJ* ditherTarget_ = nullptr;  // the surface whose device dithers brushes
  Counts counts_;
  ULONG callIndex_ = 0;         // the driver call in progress
  ULONG callSoftwareStart_ = 0;  // software-routine calls before it

  // A pointer shape the driver declined, decoded once: each pixel becomes
  // (picture AND andRgb) XOR xorRgb, so transparent is (0xFFFFFF, 0), black
  // (0, 0), white (0, 0xFFFFFF) and inverting (0xFFFFFF, 0xFFFFFF).
  struct SoftPointer {
    LONG width = 0, height = 0;
    LONG xHot = 0, yHot = 0;
    LONG x = -1, y = -1;  // hot-spot position; x = -1 hidden
    std::vector<ULONG> andRgb, xorRgb;  // row by row
  };
  std::optional<SoftPointer> softPointer_;
};

}  // namespace z9::frontend
