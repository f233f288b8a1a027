#include "engine/frontend/ddraw_canvas.h"

#include <cstdio>
#include <cstring>

#include "engine/directdraw/runtime.h"

namespace z9::frontend {
namespace {

ULONG BytesPerPixelOf(ULONG format) {
  switch (format) {
    case BMF_8BPP: return 1;
    case BMF_16BPP: return 2;
    case BMF_24BPP: return 3;
    default: return 4;
  }
}

std::vector<uint8_t> Pack(const std::vector<ULONG>& pixels, ULONG bpp) {
  std::vector<uint8_t> bytes(pixels.size() * bpp);
  for (size_t i = 0; i < pixels.size(); ++i) std::memcpy(&bytes[i * bpp], &pixels[i], bpp);
  return bytes;
}

// --- Through the runtime and the driver ------------------------------------

class DeviceDirectDraw : public DirectDrawCanvas {
 public:
  DeviceDirectDraw(Canvas& gdi, std::function<z9::Image()> picture,
                   std::unique_ptr<z9::eng::DirectDraw> dd)
      : DirectDrawCanvas(gdi), picture_(std::move(picture)), dd_(std::move(dd)) {}

  HRESULT CreatePrimary(DWORD backBuffers, SurfaceId* front) override {
    z9::eng::SurfaceRequest request;
    request.caps = DDSCAPS_PRIMARYSURFACE;
    request.backBuffers = backBuffers;
    return Add(request, front);
  }
  SurfaceId BackBuffer(SurfaceId front) const override {
    const z9::eng::DirectDrawSurface* next = surfaces_[size_t(front)]->next;
    for (size_t i = 0; i < surfaces_.size(); ++i)
      if (surfaces_[i] == next) return SurfaceId(i);
    return -1;
  }
  HRESULT CreateOffscreen(DWORD width, DWORD height, ULONG sourceKey, SurfaceId* id) override {
    z9::eng::SurfaceRequest request;
    request.caps = DDSCAPS_OFFSCREENPLAIN;
    request.width = width;
    request.height = height;
    request.sourceKey = {sourceKey, sourceKey};
    return Add(request, id);
  }
  HRESULT Write(SurfaceId id, const RECTL& area, const std::vector<ULONG>& pixels) override {
    z9::eng::LockedSurface locked;
    HRESULT r = dd_->Lock(surfaces_[size_t(id)], &area, DDLOCK_WAIT, &locked);
    if (r != DD_OK) return r;
    const LONG w = area.right - area.left;
    std::vector<uint8_t> bytes = Pack(pixels, bytesPerPixel_);
    for (LONG y = 0; y < area.bottom - area.top; ++y)
      z9::eng::WriteSurfaceRow(locked, y, &bytes[size_t(y) * w * bytesPerPixel_], ULONG(w) * bytesPerPixel_);
    return dd_->Unlock(surfaces_[size_t(id)]);
  }
  HRESULT Fill(SurfaceId id, const RECTL& area, ULONG colour) override {
    DDBLTFX fx = {};
    fx.dwSize = sizeof(fx);
    fx.dwFillColor = colour;
    return dd_->Blt(surfaces_[size_t(id)], &area, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx);
  }
  HRESULT Copy(SurfaceId dst, const RECTL& dstRect, SurfaceId src, const RECTL& srcRect,
               bool keyed) override {
    return dd_->Blt(surfaces_[size_t(dst)], &dstRect, surfaces_[size_t(src)], &srcRect,
                    DDBLT_WAIT | (keyed ? DWORD(DDBLT_KEYSRC) : 0u), nullptr);
  }
  HRESULT Flip(SurfaceId front) override { return dd_->Flip(surfaces_[size_t(front)], DDFLIP_WAIT); }
  void LockTwice(SurfaceId id, HRESULT* withoutWait, HRESULT* withWait) override {
    z9::eng::DirectDrawSurface* s = surfaces_[size_t(id)];
    z9::eng::LockedSurface locked;
    *withoutWait = dd_->Lock(s, nullptr, 0, &locked);
    if (*withoutWait == DD_OK) dd_->Unlock(s);
    *withWait = dd_->Lock(s, nullptr, DDLOCK_WAIT, &locked);
    if (*withWait == DD_OK) dd_->Unlock(s);
  }
  HRESULT WaitForVerticalBlank() override {
    return dd_->WaitForVerticalBlank(DDWAITVB_BLOCKBEGIN, nullptr);
  }
  HRESULT ScanLine(DWORD* line) override { return dd_->GetScanLine(line); }
  z9::Image Picture() override { return picture_(); }
  z9::eng::DirectDraw* runtime() override { return dd_.get(); }

 private:
  HRESULT Add(const z9::eng::SurfaceRequest& request, SurfaceId* id) {
    HRESULT r = DD_OK;
    z9::eng::DirectDrawSurface* s = dd_->Create(request, &r);
    if (!s) return r;
    *id = SurfaceId(surfaces_.size());
    for (z9::eng::DirectDrawSurface* t = s;;) {
      surfaces_.push_back(t);
      t = t->next;
      if (t == nullptr || t == s) break;
    }
    return DD_OK;
  }

  std::function<z9::Image()> picture_;
  std::unique_ptr<z9::eng::DirectDraw> dd_;
  std::vector<z9::eng::DirectDrawSurface*> surfaces_;
};

// --- The software model -----------------------------------------------------

class ModelDirectDraw : public DirectDrawCanvas {
 public:
  explicit ModelDirectDraw(Canvas& reference) : DirectDrawCanvas(reference) {}

  HRESULT CreatePrimary(DWORD backBuffers, SurfaceId* front) override {
    const SurfaceId first = SurfaceId(surfaces_.size());
    for (DWORD i = 0; i <= backBuffers; ++i) {
      Surface s = Make(DWORD(size_.cx), DWORD(size_.cy));
      s.front = first;
      s.next = backBuffers ? first + SurfaceId((i + 1) % (backBuffers + 1)) : -1;
      surfaces_.push_back(std::move(s));
    }
    *front = first;
    return DD_OK;
  }
  SurfaceId BackBuffer(SurfaceId front) const override { return surfaces_[size_t(front)].next; }
  HRESULT CreateOffscreen(DWORD width, DWORD height, ULONG sourceKey, SurfaceId* id) override {
    Surface s = Make(width, height);
    s.key = sourceKey;
    *id = SurfaceId(surfaces_.size());
    surfaces_.push_back(std::move(s));
    return DD_OK;
  }
  HRESULT Write(SurfaceId id, const RECTL& area, const std::vector<ULONG>& pixels) override {
    Surface& s = surfaces_[size_t(id)];
    if (!Inside(s, area)) return DDERR_INVALIDRECT;
    const LONG w = area.right - area.left;
    std::vector<uint8_t> bytes = Pack(pixels, bytesPerPixel_);
    for (LONG y = area.top; y < area.bottom; ++y)
      std::memcpy(At(s, area.left, y), &bytes[size_t(y - area.top) * w * bytesPerPixel_],
                  size_t(w) * bytesPerPixel_);
    return DD_OK;
  }
  HRESULT Fill(SurfaceId id, const RECTL& area, ULONG colour) override {
    Surface& s = surfaces_[size_t(id)];
    if (!Inside(s, area)) return DDERR_INVALIDRECT;
    for (LONG y = area.top; y < area.bottom; ++y)
      for (LONG x = area.left; x < area.right; ++x) std::memcpy(At(s, x, y), &colour, bytesPerPixel_);
    return DD_OK;
  }
  HRESULT Copy(SurfaceId dstId, const RECTL& rd, SurfaceId srcId, const RECTL& rs,
               bool keyed) override {
    Surface& dst = surfaces_[size_t(dstId)];
    const Surface& src = surfaces_[size_t(srcId)];
    if (!Inside(dst, rd) || !Inside(src, rs)) return DDERR_INVALIDRECT;
    // Read first, so that a copy within one surface is made as if at once.
    const Surface snapshot = src;
    const LONG dw = rd.right - rd.left, dh = rd.bottom - rd.top;
    const LONG sw = rs.right - rs.left, sh = rs.bottom - rs.top;
    for (LONG y = 0; y < dh; ++y) {
      for (LONG x = 0; x < dw; ++x) {
        const uint8_t* p = At(snapshot, rs.left + LONG(int64_t(x) * sw / dw),
                              rs.top + LONG(int64_t(y) * sh / dh));
        ULONG value = 0;
        std::memcpy(&value, p, bytesPerPixel_);
        if (keyed && value == src.key) continue;
        std::memcpy(At(dst, rd.left + x, rd.top + y), p, bytesPerPixel_);
      }
    }
    return DD_OK;
  }
  HRESULT Flip(SurfaceId front) override {
    Surface& f = surfaces_[size_t(front)];
    if (f.next < 0) return DDERR_NOTFLIPPABLE;
    std::vector<uint8_t> first = std::move(f.bits);
    SurfaceId at = front;
    for (SurfaceId n = f.next; n != front; at = n, n = surfaces_[size_t(n)].next)
      surfaces_[size_t(at)].bits = std::move(surfaces_[size_t(n)].bits);
    surfaces_[size_t(at)].bits = std::move(first);
    shown_ = front;
    return DD_OK;
  }
  void LockTwice(SurfaceId, HRESULT* withoutWait, HRESULT* withWait) override {
    *withoutWait = DD_OK;
    *withWait = DD_OK;
  }
  HRESULT WaitForVerticalBlank() override { return DD_OK; }
  HRESULT ScanLine(DWORD* line) override {
    *line = 0;
    return DD_OK;
  }
  z9::Image Picture() override {
    if (shown_ >= 0) {
      // The front buffer replaces the screen's pixels; the picture is taken
      // the way the reference shows any screen.
      const Surface& s = surfaces_[size_t(shown_)];
      SURFOBJ* screen = gdi_.screen();
      for (LONG y = 0; y < size_.cy; ++y)
        std::memcpy(static_cast<uint8_t*>(screen->pvScan0) + ptrdiff_t(y) * screen->lDelta,
                    &s.bits[size_t(y) * s.pitch], size_t(size_.cx) * bytesPerPixel_);
    }
    return gdi_.Picture();
  }

 private:
  struct Surface {
    LONG width = 0, height = 0;
    size_t pitch = 0;
    std::vector<uint8_t> bits;
    ULONG key = 0;
    SurfaceId front = -1, next = -1;
  };
  Surface Make(DWORD width, DWORD height) const {
    Surface s;
    s.width = LONG(width);
    s.height = LONG(height);
    s.pitch = size_t(width) * bytesPerPixel_;
    s.bits.assign(s.pitch * height, 0);
    return s;
  }
  static bool Inside(const Surface& s, const RECTL& r) {
    return r.left >= 0 && r.top >= 0 && r.left < r.right && r.top < r.bottom && r.right <= s.width &&
           r.bottom <= s.height;
  }
  uint8_t* At(Surface& s, LONG x, LONG y) const {
    return &s.bits[size_t(y) * s.pitch + size_t(x) * bytesPerPixel_];
  }
  const uint8_t* At(const Surface& s, LONG x, LONG y) const {
    return &s.bits[size_t(y) * s.pitch + size_t(x) * bytesPerPixel_];
  }

  std::vector<Surface> surfaces_;
  SurfaceId shown_ = -1;
};

}  // namespace

DirectDrawCanvas::DirectDrawCanvas(Canvas& gdi)
    : gdi_(gdi), size_(gdi.size()), bytesPerPixel_(BytesPerPixelOf(gdi.format())) {}

std::unique_ptr<DirectDrawCanvas> DirectDrawCanvas::OnDevice(Canvas& gdi,
                                                             std::function<z9::Image()> picture,
                                                             std::string* error) {
  z9::eng::Device* device = gdi.device();
  if (!device) {
    *error = "the canvas has no device";
    return nullptr;
  }
  auto dd = z9::eng::DirectDraw::Open(*device, error);
  if (!dd) return nullptr;
  return std::make_unique<DeviceDirectDraw>(gdi, std::move(picture), std::move(dd));
}

std::unique_ptr<DirectDrawCanvas> DirectDrawCanvas::Model(Canvas& reference) {
  return std::make_unique<ModelDirectDraw>(reference);
}

std::string ResultName(HRESULT result) {
  switch (result) {
    case DD_OK: return "DD_OK";
    case DDERR_WASSTILLDRAWING: return "DDERR_WASSTILLDRAWING";
    case DDERR_INVALIDRECT: return "DDERR_INVALIDRECT";
    case DDERR_INVALIDPARAMS: return "DDERR_INVALIDPARAMS";
    case DDERR_INVALIDPIXELFORMAT: return "DDERR_INVALIDPIXELFORMAT";
    case DDERR_OUTOFMEMORY: return "DDERR_OUTOFMEMORY";
    case DDERR_OUTOFVIDEOMEMORY: return "DDERR_OUTOFVIDEOMEMORY";
    case DDERR_SURFACELOST: return "DDERR_SURFACELOST";
    case DDERR_SURFACEBUSY: return "DDERR_SURFACEBUSY";
    case DDERR_NOTFLIPPABLE: return "DDERR_NOTFLIPPABLE";
    case DDERR_NOTLOCKED: return "DDERR_NOTLOCKED";
    case DDERR_UNSUPPORTED: return "DDERR_UNSUPPORTED";
    case DDERR_GENERIC: return "DDERR_GENERIC";
    case DDERR_VERTICALBLANKINPROGRESS: return "DDERR_VERTICALBLANKINPROGRESS";
    default: break;
  }
  char text[16];
  std::snprintf(text, sizeof(text), "0x%08X", unsigned(result));
  return text;
}

}  // namespace z9::frontend
