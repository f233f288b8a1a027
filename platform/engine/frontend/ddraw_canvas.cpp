/*
 * Carries out one set of DirectDraw operations in two ways: through the engine's DirectDraw
 * runtime on a device, or on plain byte arrays in a software model. Callers name surfaces by
 * SurfaceId, which in both is an index into surfaces_; entries are appended and not removed, so an
 * id stays valid as long as its canvas. On a device, requests go to the runtime and the picture
 * comes from a callback the caller supplies. In the model, drawing changes the surface bytes at
 * once, while the overlay, destination key, panel and DAC settings are merely stored until Picture
 * applies them.
 */
#include "engine/frontend/ddraw_canvas.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "engine/directdraw/runtime.h"
#include "engine/frontend/picture.h"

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

// The struct starts zeroed, so the FOURCC formats leave the bit count and masks at 0 and the RGB
// format leaves the FOURCC at 0; dwFlags says which group is meant.
DDPIXELFORMAT PixelFormatOf(OverlayFormat format) {
  DDPIXELFORMAT f = {};
  f.dwSize = sizeof(f);
  switch (format) {
    case OverlayFormat::Yuy2:
      f.dwFlags = DDPF_FOURCC;
      f.dwFourCC = FOURCC_YUY2;
      break;
    case OverlayFormat::Uyvy:
      f.dwFlags = DDPF_FOURCC;
      f.dwFourCC = FOURCC_UYVY;
      break;
    case OverlayFormat::Rgb565:
      f.dwFlags = DDPF_RGB;
      f.dwRGBBitCount = 16;
      f.dwRBitMask = 0xF800;
      f.dwGBitMask = 0x7E0;
      f.dwBBitMask = 0x1F;
      break;
  }
  return f;
}

// The conversion below can leave the byte range on either side, and an unclamped value would spill
// into the neighbouring colour channels when shifted into place.
uint32_t Clamp8(int v) { return uint32_t(v < 0 ? 0 : v > 255 ? 255 : v); }

// BT.601 with studio range, as the overlay unit converts.
uint32_t YuvToRgb(int y, int u, int v) {
  // The factors are scaled by 256, and the 128 added before the shift by 8 rounds to nearest.
  // Studio white y = 235 with u = v = 128 gives c = 219, then (298 * 219 + 128) >> 8 = 255; black
  // y = 16 gives 0.
  const int c = y - 16, d = u - 128, e = v - 128;
  return Clamp8((298 * c + 409 * e + 128) >> 8) << 16 |
         Clamp8((298 * c - 100 * d - 208 * e + 128) >> 8) << 8 | Clamp8((298 * c + 516 * d + 128) >> 8);
}

// The colour of pixel x of a row of the overlay format.
uint32_t OverlayPixel(OverlayFormat format, const uint8_t* row, LONG x) {
  // Two neighbouring YUV pixels share four bytes, with a Y for each and one U and V for both, so x
  // is rounded down to even to find the group. For x = 5 the group starts at byte 8, and its Y is
  // at byte 10 in YUY2 or byte 11 in UYVY.
  const uint8_t* pair = row + size_t(x & ~1L) * 2;
  switch (format) {
    case OverlayFormat::Yuy2: return YuvToRgb(pair[x & 1 ? 2 : 0], pair[1], pair[3]);
    case OverlayFormat::Uyvy: return YuvToRgb(pair[x & 1 ? 3 : 1], pair[0], pair[2]);
    case OverlayFormat::Rgb565: {
      const uint32_t p = uint32_t(row[size_t(x) * 2]) | uint32_t(row[size_t(x) * 2 + 1]) << 8;
      const uint32_t r = p >> 11, g = (p >> 5) & 0x3F, b = p & 0x1F;
      // Repeating the top bits in the low ones spreads each channel over the full 0 to 255: red 31
      // becomes 248 | 7 = 255, where a bare shift would stop at 248.
      return (r << 3 | r >> 2) << 16 | (g << 2 | g >> 4) << 8 | (b << 3 | b >> 2);
    }
  }
  return 0;
}

// The value a source key names pixel x by: 0x00YYUUVV, or the 16-bit pixel.
ULONG KeyOf(OverlayFormat format, const uint8_t* row, LONG x) {
  // Same addressing as OverlayPixel, but the raw bytes are kept unconverted, so a key is compared
  // in the overlay's own format. The two pixels of a group differ at most in the YY part.
  const uint8_t* pair = row + size_t(x & ~1L) * 2;
  switch (format) {
    case OverlayFormat::Yuy2: return ULONG(pair[x & 1 ? 2 : 0]) << 16 | ULONG(pair[1]) << 8 | pair[3];
    case OverlayFormat::Uyvy: return ULONG(pair[x & 1 ? 3 : 1]) << 16 | ULONG(pair[0]) << 8 | pair[2];
    case OverlayFormat::Rgb565: return ULONG(row[size_t(x) * 2]) | ULONG(row[size_t(x) * 2 + 1]) << 8;
  }
  return 0;
}

// Takes the low bpp bytes of each value as they lie in memory, which on a little-endian host drops
// the unused high bytes: 0x00112233 at 3 bytes becomes 33 22 11. The values must already be in the
// surface's pixel format; no colour conversion happens here.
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

  // No width or height is requested for a primary. The front is remembered in primary_, because
  // the overlay calls need it as their destination.
  HRESULT CreatePrimary(DWORD backBuffers, SurfaceId* front) override {
    z9::eng::SurfaceRequest request;
    request.caps = DDSCAPS_PRIMARYSURFACE;
    request.backBuffers = backBuffers;
    HRESULT r = Add(request, front);
    if (r == DD_OK) primary_ = surfaces_[size_t(*front)];
    return r;
  }
  SurfaceId BackBuffer(SurfaceId front) const override {
    // A surface without a chain has a null next, which matches no entry in surfaces_, so the
    // search ends in -1.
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
    // A key is a range with a low and a high end; giving both the same value keys exactly one
    // colour.
    request.sourceKey = {sourceKey, sourceKey};
    return Add(request, id);
  }
  // Expects pixels row by row without padding, width times height of area. The lock covers just
  // the area, so row numbers passed to WriteSurfaceRow count from the area's top, not the
  // surface's.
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
    // The fill value is a raw pixel in the surface's format, not an RGB colour.
    fx.dwFillColor = colour;
    return dd_->Blt(surfaces_[size_t(id)], &area, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx);
  }
  HRESULT Copy(SurfaceId dst, const RECTL& dstRect, SurfaceId src, const RECTL& srcRect,
               bool keyed) override {
    return dd_->Blt(surfaces_[size_t(dst)], &dstRect, surfaces_[size_t(src)], &srcRect,
                    DDBLT_WAIT | (keyed ? DWORD(DDBLT_KEYSRC) : 0u), nullptr);
  }
  HRESULT Flip(SurfaceId front) override { return dd_->Flip(surfaces_[size_t(front)], DDFLIP_WAIT); }
  // Reports what a lock answers with and without waiting. A successful first lock is released
  // before the second attempt, since otherwise the surface would still be held by this very call.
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
  HRESULT CreateOverlay(OverlayFormat format, DWORD width, DWORD height, DWORD backBuffers,
                        SurfaceId* id) override {
    z9::eng::SurfaceRequest request;
    request.caps = DDSCAPS_OVERLAY;
    request.width = width;
    request.height = height;
    request.hasFormat = true;
    request.format = PixelFormatOf(format);
    request.backBuffers = backBuffers;
    return Add(request, id);
  }
  // Like Write, but the rows are already bytes in the surface's format. The pixel size therefore
  // comes from the surface, because an overlay pixel may differ in size from a screen pixel.
  HRESULT WriteRaw(SurfaceId id, const RECTL& area, const std::vector<uint8_t>& rows) override {
    z9::eng::DirectDrawSurface* s = surfaces_[size_t(id)];
    z9::eng::LockedSurface locked;
    HRESULT r = dd_->Lock(s, &area, DDLOCK_WAIT, &locked);
    if (r != DD_OK) return r;
    const ULONG bytes = ULONG(area.right - area.left) * s->bytesPerPixel();
    for (LONG y = 0; y < area.bottom - area.top; ++y)
      z9::eng::WriteSurfaceRow(locked, y, &rows[size_t(y) * bytes], bytes);
    return dd_->Unlock(s);
  }
  // The destination key belongs to the surface under the overlay, so it is set on the primary,
  // which is created first if there is none.
  HRESULT SetDestinationKey(ULONG colour) override {
    HRESULT r = Primary();
    if (r != DD_OK) return r;
    return dd_->SetColorKey(primary_, DDCKEY_DESTOVERLAY, DDCOLORKEY{colour, colour});
  }
  HRESULT ShowOverlay(SurfaceId id, const RECTL& src, const RECTL& dst, OverlayKey key,
                      ULONG sourceKey) override {
    HRESULT r = Primary();
    if (r != DD_OK) return r;
    DDOVERLAYFX fx = {};
    fx.dwSize = sizeof(fx);
    // The source key is filled in for any key mode, but takes effect only with
    // DDOVER_KEYSRCOVERRIDE. With DDOVER_KEYDEST the key is the one SetDestinationKey stored on
    // the primary.
    fx.dckSrcColorkey = {sourceKey, sourceKey};
    DWORD flags = DDOVER_SHOW;
    if (key == OverlayKey::Destination) flags |= DDOVER_KEYDEST;
    if (key == OverlayKey::Source) flags |= DDOVER_KEYSRCOVERRIDE;
    return dd_->UpdateOverlay(surfaces_[size_t(id)], &src, primary_, &dst, flags, &fx);
  }
  // Passes primary_ as it stands instead of creating it, so the overlay must have been shown
  // first; the same holds for HideOverlay.
  HRESULT MoveOverlay(SurfaceId id, LONG x, LONG y) override {
    return dd_->SetOverlayPosition(surfaces_[size_t(id)], primary_, x, y);
  }
  HRESULT HideOverlay(SurfaceId id) override {
    return dd_->UpdateOverlay(surfaces_[size_t(id)], nullptr, primary_, nullptr, DDOVER_HIDE, nullptr);
  }
  z9::Image Picture() override { return picture_(); }
  z9::eng::DirectDraw* runtime() override { return dd_.get(); }

 private:
  // The primary surface an overlay is shown on, made when first needed.
  HRESULT Primary() {
    // An existing primary is reused, whatever its back buffers; one made here has none. A caller
    // that wants to flip creates its own with CreatePrimary before using overlays.
    if (primary_) return DD_OK;
    SurfaceId id;
    return CreatePrimary(0, &id);
  }
  // Creates the surface and enters its whole chain in surfaces_, so back buffers get the ids
  // following the front's. On failure the runtime's result is returned and *id is left untouched.
  HRESULT Add(const z9::eng::SurfaceRequest& request, SurfaceId* id) {
    HRESULT r = DD_OK;
    z9::eng::DirectDrawSurface* s = dd_->Create(request, &r);
    if (!s) return r;
    *id = SurfaceId(surfaces_.size());
    // The chain may end in null or lead back to the front, and both end the walk. Without the test
    // against s a ring would be entered forever.
    for (z9::eng::DirectDrawSurface* t = s;;) {
      surfaces_.push_back(t);
      t = t->next;
      if (t == nullptr || t == s) break;
    }
    return DD_OK;
  }

  std::function<z9::Image()> picture_;
  std::unique_ptr<z9::eng::DirectDraw> dd_;
  // Plain pointers, indexed by SurfaceId; this class does not delete them.
  std::vector<z9::eng::DirectDrawSurface*> surfaces_;
  z9::eng::DirectDrawSurface* primary_ = nullptr;
};

// --- The software model -----------------------------------------------------

class ModelDirectDraw : public DirectDrawCanvas {
 public:
  explicit ModelDirectDraw(Canvas& reference) : DirectDrawCanvas(reference) {}

  // A byte size of 0 makes Make use the screen's pixel size. The chain is marked primary so that
  // Flip knows to put it on show.
  HRESULT CreatePrimary(DWORD backBuffers, SurfaceId* front) override {
    *front = MakeChain(DWORD(size_.cx), DWORD(size_.cy), 0, backBuffers, true);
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
  // Inside turns down empty areas as well as those that stick out, and nothing is written in that
  // case.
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
    // Besides keeping the reads and writes in bounds, this guarantees that dw and dh are at least
    // 1 for the divisions below.
    if (!Inside(dst, rd) || !Inside(src, rs)) return DDERR_INVALIDRECT;
    // Read first, so that a copy within one surface is made as if at once.
    const Surface snapshot = src;
    const LONG dw = rd.right - rd.left, dh = rd.bottom - rd.top;
    const LONG sw = rs.right - rs.left, sh = rs.bottom - rs.top;
    for (LONG y = 0; y < dh; ++y) {
      for (LONG x = 0; x < dw; ++x) {
        // Scales by picking the nearest source pixel at or before the exact position. With sw = 2
        // and dw = 4, x = 0, 1, 2, 3 reads columns 0, 0, 1, 1. The result stays below sw because x
        // is below dw, and the 64-bit product cannot overflow.
        const uint8_t* p = At(snapshot, rs.left + LONG(int64_t(x) * sw / dw),
                              rs.top + LONG(int64_t(y) * sh / dh));
        // Cleared first because memcpy fills just 1 to 4 bytes; stale high bytes would make the
        // comparison with the key fail.
        ULONG value = 0;
        std::memcpy(&value, p, bytesPerPixel_);
        if (keyed && value == src.key) continue;
        std::memcpy(At(dst, rd.left + x, rd.top + y), p, bytesPerPixel_);
      }
    }
    return DD_OK;
  }
  // Rotates the contents around the ring while the ids stay where they are. With contents A, B, C
  // in front, first and second back buffer, a flip leaves B, C, A, so drawing goes on through the
  // same back buffer id.
  HRESULT Flip(SurfaceId front) override {
    Surface& f = surfaces_[size_t(front)];
    if (f.next < 0) return DDERR_NOTFLIPPABLE;
    // The front's contents are set aside before the loop overwrites them, and go to the last
    // surface of the ring at the end.
    std::vector<uint8_t> first = std::move(f.bits);
    SurfaceId at = front;
    for (SurfaceId n = f.next; n != front; at = n, n = surfaces_[size_t(n)].next)
      surfaces_[size_t(at)].bits = std::move(surfaces_[size_t(n)].bits);
    surfaces_[size_t(at)].bits = std::move(first);
    if (f.primary) shown_ = front;
    return DD_OK;
  }
  // The model draws at once and is never busy, so both kinds of lock succeed.
  void LockTwice(SurfaceId, HRESULT* withoutWait, HRESULT* withWait) override {
    *withoutWait = DD_OK;
    *withWait = DD_OK;
  }
  HRESULT WaitForVerticalBlank() override { return DD_OK; }
  HRESULT ScanLine(DWORD* line) override {
    *line = 0;
    return DD_OK;
  }
  // Builds the picture in the order of the display path: flipped front buffer, DAC width, panel
  // expansion, overlay. The overlay comes last because it is placed in panel coordinates and its
  // colours do not pass through the DAC cut. The call also has a lasting effect: once a primary
  // was flipped, its pixels overwrite the reference canvas's screen.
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
    z9::Image picture = gdi_.Picture();
    if (dacBits_ && gdi_.format() == BMF_8BPP) CutToDacWidth(&picture, dacBits_);
    if (panel_.width) picture = Expand(picture);
    if (overlay_.id >= 0) ComposeOverlay(&picture);
    return picture;
  }
  HRESULT CreateOverlay(OverlayFormat format, DWORD width, DWORD height, DWORD backBuffers,
                        SurfaceId* id) override {
    *id = MakeChain(width, height, 2, backBuffers, false);
    // MakeChain has just appended this chain at the end, so running from its first id to the end
    // of surfaces_ reaches exactly its members.
    for (SurfaceId i = *id; i < SurfaceId(surfaces_.size()); ++i) surfaces_[size_t(i)].format = format;
    return DD_OK;
  }
  HRESULT WriteRaw(SurfaceId id, const RECTL& area, const std::vector<uint8_t>& rows) override {
    Surface& s = surfaces_[size_t(id)];
    if (!Inside(s, area)) return DDERR_INVALIDRECT;
    // Uses the surface's own pixel size; At would step by the screen's, which is wrong for an
    // overlay on, say, an 8 bpp screen.
    const size_t bytes = size_t(area.right - area.left) * s.bytes;
    for (LONG y = area.top; y < area.bottom; ++y)
      std::memcpy(&s.bits[size_t(y) * s.pitch + size_t(area.left) * s.bytes],
                  &rows[size_t(y - area.top) * bytes], bytes);
    return DD_OK;
  }
  HRESULT SetDestinationKey(ULONG colour) override {
    key_ = colour;
    return DD_OK;
  }
  HRESULT ShowOverlay(SurfaceId id, const RECTL& src, const RECTL& dst, OverlayKey key,
                      ULONG sourceKey) override {
    // Any member of a chain stands for its front. Flip moves the contents and not the ids, so the
    // front's id always leads to the image to be shown.
    overlay_ = {surfaces_[size_t(id)].front >= 0 ? surfaces_[size_t(id)].front : id, src, dst, key,
                sourceKey};
    return DD_OK;
  }
  HRESULT MoveOverlay(SurfaceId, LONG x, LONG y) override {
    RECTL& d = overlay_.dst;
    // The right side is worked out in full from the old rectangle before the assignment, which
    // keeps the size: a span of 10 to 30 moved to x = 100 becomes 100 to 120.
    d = {x, y, x + d.right - d.left, y + d.bottom - d.top};
    return DD_OK;
  }
  HRESULT HideOverlay(SurfaceId) override {
    // Only the id is reset, as Picture tests nothing else to decide whether an overlay is on;
    // ShowOverlay replaces the whole record.
    overlay_.id = -1;
    return DD_OK;
  }
  void SetPanel(const PanelView& panel) override { panel_ = panel; }
  void SetDacWidth(int bits) override { dacBits_ = bits; }

 private:
  // Pixels lie top-down in bits, pitch bytes to a row. front and next are ids within surfaces_,
  // and -1 for a surface outside a chain; ids are used because pointers would break when the
  // vector grows.
  struct Surface {
    LONG width = 0, height = 0;
    ULONG bytes = 0;
    size_t pitch = 0;
    std::vector<uint8_t> bits;
    ULONG key = 0;
    SurfaceId front = -1, next = -1;
    bool primary = false;
    OverlayFormat format = OverlayFormat::Yuy2;
  };
  struct ShownOverlay {
    SurfaceId id = -1;
    RECTL src{}, dst{};
    OverlayKey key = OverlayKey::None;
    ULONG sourceKey = 0;
  };
  Surface Make(DWORD width, DWORD height, ULONG bytes = 0) const {
    Surface s;
    s.width = LONG(width);
    s.height = LONG(height);
    s.bytes = bytes ? bytes : bytesPerPixel_;
    // Rows have no padding, so whole rows can be addressed by pitch alone.
    s.pitch = size_t(width) * s.bytes;
    s.bits.assign(s.pitch * height, 0);
    return s;
  }
  // A chain of 1 + backBuffers surfaces; the first is its front.
  SurfaceId MakeChain(DWORD width, DWORD height, ULONG bytes, DWORD backBuffers, bool primary) {
    const SurfaceId first = SurfaceId(surfaces_.size());
    for (DWORD i = 0; i <= backBuffers; ++i) {
      Surface s = Make(width, height, bytes);
      s.primary = primary;
      s.front = first;
      // Closes the ring: with two back buffers the offsets 0, 1, 2 lead to 1, 2, 0. A lone surface
      // gets -1, which Flip answers with DDERR_NOTFLIPPABLE.
      s.next = backBuffers ? first + SurfaceId((i + 1) % (backBuffers + 1)) : -1;
      surfaces_.push_back(std::move(s));
    }
    return first;
  }
  // The overlay as the scan-out composes it over the (expanded) desktop.
  void ComposeOverlay(z9::Image* out) const {
    const Surface& src = surfaces_[size_t(overlay_.id)];
    const RECTL& rs = overlay_.src;
    const RECTL& rd = overlay_.dst;
    const LONG sw = rs.right - rs.left, sh = rs.bottom - rs.top;
    LONG wx = rd.left, wy = rd.top, ww = rd.right - rd.left, wh = rd.bottom - rd.top;
    // On a panel the window is scaled and shifted like the desktop beneath it: with a ratio of 8
    // to 5 and offset 0, a left edge of 100 moves to 160 and a width of 50 becomes 80.
    if (panel_.width) {
      wx = LONG(ULONG(wx) * panel_.hNum / panel_.hDen) + panel_.xOffset;
      wy = LONG(ULONG(wy) * panel_.vNum / panel_.vDen) + panel_.yOffset;
      ww = LONG(ULONG(ww) * panel_.hNum / panel_.hDen);
      wh = LONG(ULONG(wh) * panel_.vNum / panel_.vDen);
    }
    // Source steps are fixed point with 15 fraction bits, 0x8000 being one pixel. The step is cut
    // off, so a position may fall one pixel before the exact quotient: 100 pixels over 300 give a
    // step of 10922, and x = 3 yields 32766 >> 15 = 0, not 1. Copy's exact division would
    // therefore give a different picture here.
    const uint64_t hStep = sw == ww ? 0x8000 : uint64_t(sw) * 32768 / uint64_t(ww);
    const uint64_t vStep = sh == wh ? 0x8000 : uint64_t(sh) * 32768 / uint64_t(wh);
    const SURFOBJ* screen = gdi_.screen();
    for (LONG y = 0; y < wh; ++y) {
      const LONG oy = wy + y;
      if (oy < 0 || oy >= out->height) continue;
      const LONG sy = std::min<LONG>(LONG((uint64_t(y) * vStep) >> 15), sh - 1);
      // Groups of two YUV pixels are counted from this start, so rs.left must be even for those
      // formats.
      const uint8_t* row = &src.bits[size_t(rs.top + sy) * src.pitch + size_t(rs.left) * src.bytes];
      for (LONG x = 0; x < ww; ++x) {
        const LONG ox = wx + x;
        if (ox < 0 || ox >= out->width) continue;
        const LONG sx = std::min<LONG>(LONG((uint64_t(x) * hStep) >> 15), sw - 1);
        if (overlay_.key == OverlayKey::Source && KeyOf(src.format, row, sx) == overlay_.sourceKey)
          continue;
        if (overlay_.key == OverlayKey::Destination) {
          // The key is tested on the desktop pixel the monitor shows there.
          LONG dx = ox, dy = oy;
          // The key lives in unexpanded screen memory, so the output position is taken back
          // through the inverse ratio: with 8 to 5, panel column 160 tests desktop column 100.
          if (panel_.width) {
            dx = LONG(int64_t(ox - panel_.xOffset) * panel_.hDen / panel_.hNum);
            dy = LONG(int64_t(oy - panel_.yOffset) * panel_.vDen / panel_.vNum);
          }
          if (dx < 0 || dy < 0 || dx >= size_.cx || dy >= size_.cy) continue;
          ULONG value = 0;
          std::memcpy(&value,
                      static_cast<const uint8_t*>(screen->pvScan0) + ptrdiff_t(dy) * screen->lDelta +
                          size_t(dx) * bytesPerPixel_,
                      bytesPerPixel_);
          // Compares the raw screen pixel with the key, before any palette or DAC cut, and leaves
          // the desktop visible where they differ.
          if (value != key_) continue;
        }
        out->at(ox, oy) = OverlayPixel(src.format, row, sx);
      }
    }
  }
  // The desktop expanded onto the panel; black where it does not reach.
  z9::Image Expand(const z9::Image& desktop) const {
    z9::Image out(panel_.width, panel_.height, 0);
    for (LONG py = 0; py < panel_.height; ++py) {
      const int64_t dy = int64_t(py - panel_.yOffset) * panel_.vDen / panel_.vNum;
      // The test against the offset is needed because integer division rounds towards zero: one
      // row above the offset, -1 * 5 / 8 is 0 and would repeat the desktop's first row in the
      // border.
      if (py < panel_.yOffset || dy >= desktop.height) continue;
      for (LONG px = 0; px < panel_.width; ++px) {
        const int64_t dx = int64_t(px - panel_.xOffset) * panel_.hDen / panel_.hNum;
        if (px < panel_.xOffset || dx >= desktop.width) continue;
        out.at(px, py) = desktop.at(int(dx), int(dy));
      }
    }
    return out;
  }
  // Also rejects empty and reversed rectangles, which Copy relies on for its divisions.
  static bool Inside(const Surface& s, const RECTL& r) {
    return r.left >= 0 && r.top >= 0 && r.left < r.right && r.top < r.bottom && r.right <= s.width &&
           r.bottom <= s.height;
  }
  // Steps by the screen's pixel size, so it suits surfaces made in the screen's format and not
  // overlays.
  uint8_t* At(Surface& s, LONG x, LONG y) const {
    return &s.bits[size_t(y) * s.pitch + size_t(x) * bytesPerPixel_];
  }
  const uint8_t* At(const Surface& s, LONG x, LONG y) const {
    return &s.bits[size_t(y) * s.pitch + size_t(x) * bytesPerPixel_];
  }

  std::vector<Surface> surfaces_;
  // The primary front whose pixels Picture shows; it stays -1 until the first flip of a primary,
  // and until then the canvas's own screen is shown.
  SurfaceId shown_ = -1;
  ShownOverlay overlay_;
  ULONG key_ = 0;
  // A width of 0 means no panel, and a dacBits_ of 0 means no cut; Picture skips the step in
  // either case.
  PanelView panel_;
  int dacBits_ = 0;
};

}  // namespace

// Size and pixel size are read once here, so a later change of the canvas's mode would not be
// noticed. The canvas is held by reference and must outlive this object.
DirectDrawCanvas::DirectDrawCanvas(Canvas& gdi)
    : gdi_(gdi), size_(gdi.size()), bytesPerPixel_(BytesPerPixelOf(gdi.format())) {}

// Returns null when the canvas has no device or the runtime does not open. error must point to a
// string, and picture must hold a callable, since Picture invokes it unchecked.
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
  // Room for "0x", eight digits and the terminator, 11 characters in all; a result of 1 reads
  // "0x00000001".
  char text[16];
  std::snprintf(text, sizeof(text), "0x%08X", unsigned(result));
  return text;
}

}  // namespace z9::frontend
