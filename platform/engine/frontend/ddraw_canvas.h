// DirectDraw calls in a client's terms: a primary surface with back
// buffers, offscreen surfaces, lock-write-unlock, blits (colour fill, copy,
// source-keyed copy, stretched copy), flips, vertical blank and scan line.
// On a device they go through the engine's DirectDraw runtime to the
// driver; the model makes the same calls on plain memory in software, so
// that its front buffer is the picture the monitor must show.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ddi/ddraw.h"
#include "engine/frontend/canvas.h"
#include "image/image.h"

namespace z9::eng {
class DirectDraw;
}

namespace z9::frontend {

enum class OverlayFormat { Yuy2, Uyvy, Rgb565 };

// How the monitor's flat panel shows the desktop: expanded by n/d in each
// direction and shifted by the offsets (the panel's own ratios).
struct PanelView {
  LONG width = 0, height = 0;
  ULONG hNum = 1, hDen = 1, vNum = 1, vDen = 1;
  LONG xOffset = 0, yOffset = 0;
};

class DirectDrawCanvas {
 public:
  using SurfaceId = int;

  // The runtime over a device whose GDI canvas is gdi; picture gives what
  // the monitor shows. Null with a reason when the driver offers no
  // DirectDraw.
  static std::unique_ptr<DirectDrawCanvas> OnDevice(Canvas& gdi, std::function<z9::Image()> picture,
                                                    std::string* error);
  // The software model of the same calls; reference gives the format,
  // palette and size of the screen.
  static std::unique_ptr<DirectDrawCanvas> Model(Canvas& reference);
  virtual ~DirectDrawCanvas() = default;

  SIZEL size() const { return size_; }
  ULONG bytesPerPixel() const { return bytesPerPixel_; }
  // The pixel value of an RGB colour (0x00RRGGBB) in the screen's format.
  ULONG Colour(ULONG rgb) const { return gdi_.DeviceColor(rgb); }

  // *front receives the primary; BackBuffer(front) the surface behind it.
  virtual HRESULT CreatePrimary(DWORD backBuffers, SurfaceId* front) = 0;
  virtual SurfaceId BackBuffer(SurfaceId front) const = 0;
  // An offscreen surface of the screen's format, with a source colour key.
  virtual HRESULT CreateOffscreen(DWORD width, DWORD height, ULONG sourceKey, SurfaceId* id) = 0;
  // Locks the area, writes pixels (rows of width values, packed in the
  // screen's format) and unlocks.
  virtual HRESULT Write(SurfaceId id, const RECTL& area, const std::vector<ULONG>& pixels) = 0;
  virtual HRESULT Fill(SurfaceId id, const RECTL& area, ULONG colour) = 0;
  // A copy; stretched when the rectangles differ in size, through the
  // surface's source key with keyed.
  virtual HRESULT Copy(SurfaceId dst, const RECTL& dstRect, SurfaceId src, const RECTL& srcRect,
                       bool keyed) = 0;
  virtual HRESULT Flip(SurfaceId front) = 0;
  // Locks a surface without waiting and then with DDLOCK_WAIT; both results.
  virtual void LockTwice(SurfaceId id, HRESULT* withoutWait, HRESULT* withWait) = 0;
  virtual HRESULT WaitForVerticalBlank() = 0;
  virtual HRESULT ScanLine(DWORD* line) = 0;
  // Overlays. A surface of the format with back buffers to flip with; raw
  // rows of its own pixels (width x its bytes per pixel each).
  virtual HRESULT CreateOverlay(OverlayFormat format, DWORD width, DWORD height, DWORD backBuffers,
                                SurfaceId* id) = 0;
  virtual HRESULT WriteRaw(SurfaceId id, const RECTL& area, const std::vector<uint8_t>& rows) = 0;
  // The screen's destination overlay key (a pixel value of the screen).
  virtual HRESULT SetDestinationKey(ULONG colour) = 0;
  // Shows (or re-scales) the overlay: over the whole window, only where the
  // screen shows its destination key, or except where the overlay's own
  // pixel is the source key (0x00YYUUVV for YUV sources, else a pixel value).
  enum class OverlayKey { None, Destination, Source };
  virtual HRESULT ShowOverlay(SurfaceId id, const RECTL& src, const RECTL& dst, OverlayKey key,
                              ULONG sourceKey = 0) = 0;
  virtual HRESULT MoveOverlay(SurfaceId id, LONG x, LONG y) = 0;
  virtual HRESULT HideOverlay(SurfaceId id) = 0;
  // The model's picture on a flat panel (the device's monitor knows its own).
  virtual void SetPanel(const PanelView&) {}
  // The model's palette DAC width at 8 bpp: the desktop's colours reach the
  // monitor through it, the overlay's do not.
  virtual void SetDacWidth(int) {}

  // What the monitor shows.
  virtual z9::Image Picture() = 0;
  Canvas& gdi() { return gdi_; }
  // The runtime on a device; null for the model.
  virtual z9::eng::DirectDraw* runtime() { return nullptr; }

 protected:
  explicit DirectDrawCanvas(Canvas& gdi);
  Canvas& gdi_;
  SIZEL size_;
  ULONG bytesPerPixel_;
};

// "DD_OK", "DDERR_WASSTILLDRAWING"... for a result.
std::string ResultName(HRESULT result);

}  // namespace z9::frontend
