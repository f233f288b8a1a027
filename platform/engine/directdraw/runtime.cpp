/*
 * Runs DirectDraw on top of a display driver: it reads the driver's DirectDraw tables, creates
 * surfaces and passes locks, blits, flips and overlay calls to the driver's callbacks. Open calls
 * Enable, which fills the callback tables and the heap list that the other operations rely on.
 * Create builds a surface or a flip chain and Place gives each member its memory, which Flip later
 * rotates among them. Disable destroys the surfaces but keeps the objects, marked lost, so that a
 * later Lock, Blt or Flip on them answers DDERR_SURFACELOST. SoftwareBlt reaches pixels through
 * Lock and the row helpers.
 */
#include "engine/directdraw/runtime.h"

#include <algorithm>
#include <cstring>

#include "ddi/bus.h"

namespace z9::eng {
namespace {

// A WAIT request is retried this often before DDERR_WASSTILLDRAWING reaches
// the client: every attempt reads the board's status, which moves its clock,
// so a flip or a blit ends long before.
constexpr int kMaxRetries = 200000;

// DD_SURFACE_LOCAL.dwFlags: which keys the surface carries.
constexpr DWORD kHasDestOverlayKey = 0x100;
constexpr DWORD kHasSourceOverlayKey = 0x400;
constexpr DWORD kHasSourceBltKey = 0x800;

// Works for any alignment, not only powers of two; 0 and 1 mean none. AlignUp(1001, 8) gives 1008.
DWORD AlignUp(DWORD value, DWORD alignment) {
  return alignment > 1 ? (value + alignment - 1) / alignment * alignment : value;
}

// Signs are checked before the casts to ULONG, since a negative edge would otherwise turn into a
// large value. Empty and inverted rectangles fail too, so SoftwareBlt can divide by the
// destination's width and height.
bool RectInside(const RECTL& r, const DirectDrawSurface* s) {
  return r.left >= 0 && r.top >= 0 && r.left < r.right && r.top < r.bottom &&
         ULONG(r.right) <= s->width() && ULONG(r.bottom) <= s->height();
}

RECTL Whole(const DirectDrawSurface* s) { return RECTL{0, 0, LONG(s->width()), LONG(s->height())}; }

// The memory a flip hands from one surface to the next.
struct SurfaceMemory {
  FLATPTR fpVidMem;
  LONG lPitch;
  ULONG_PTR driverRecord;
  DirectDrawSurface::Memory memory;
  std::vector<uint8_t> systemBits;
  // The heap block travels with the address, so that FreeMemory later returns the block the
  // surface holds by then, not the one it was created with.
  FLATPTR heapOffset;
  DWORD heapBytes;
};

SurfaceMemory TakeMemory(DirectDrawSurface* s) {
  return {s->global.fpVidMem, s->global.lPitch, s->global.dwReserved1, s->memory,
          std::move(s->systemBits), s->heapOffset, s->heapBytes};
}
void GiveMemory(DirectDrawSurface* s, SurfaceMemory m) {
  s->global.fpVidMem = m.fpVidMem;
  s->global.lPitch = m.lPitch;
  s->global.dwReserved1 = m.driverRecord;
  s->memory = m.memory;
  s->systemBits = std::move(m.systemBits);
  s->heapOffset = m.heapOffset;
  s->heapBytes = m.heapBytes;
}

}  // namespace

// Goes through the register routines because the surface may lie in a device's routed range, where
// a plain memcpy would fault. y counts from the top row of the locked rectangle, and its product
// with the pitch is formed in pointer width.
void WriteSurfaceRow(const LockedSurface& locked, LONG y, const void* bytes, ULONG count) {
  WRITE_REGISTER_BUFFER_UCHAR(locked.bits + ptrdiff_t(y) * locked.pitch,
                              static_cast<const UCHAR*>(bytes), count);
}

void ReadSurfaceRow(const LockedSurface& locked, LONG y, void* bytes, ULONG count) {
  READ_REGISTER_BUFFER_UCHAR(locked.bits + ptrdiff_t(y) * locked.pitch, static_cast<UCHAR*>(bytes),
                             count);
}

DirectDraw::DirectDraw(Device& device, HANDLE process) : device_(device), process_(process) {}

std::unique_ptr<DirectDraw> DirectDraw::Open(Device& device, std::string* error, HANDLE process) {
  std::unique_ptr<DirectDraw> dd(new DirectDraw(device, process));
  if (!dd->Enable(error)) return nullptr;
  return dd;
}

DirectDraw::~DirectDraw() {
  if (enabled_) Disable();
}

bool DirectDraw::Enable(std::string* error) {
  const DriverTable& table = device_.table();
  auto getInfo = table.Get<INDEX_DrvGetDirectDrawInfo>();
  auto enable = table.Get<INDEX_DrvEnableDirectDraw>();
  if (!getInfo || !enable || !device_.dhpdev()) {
    *error = "the driver offers no DirectDraw";
    return false;
  }
  // First the counts, then the arrays, into records GDI has zero-filled.
  halInfo_ = {};
  DWORD heapCount = 0, fourCCCount = 0;
  if (!getInfo(device_.dhpdev(), &halInfo_, &heapCount, nullptr, &fourCCCount, nullptr)) {
    *error = "DrvGetDirectDrawInfo answered FALSE";
    return false;
  }
  heaps_.assign(heapCount, VIDEOMEMORY{});
  fourCC_.assign(fourCCCount, 0);
  halInfo_ = {};
  DWORD heapCount2 = 0, fourCCCount2 = 0;
  if (!getInfo(device_.dhpdev(), &halInfo_, &heapCount2, heaps_.empty() ? nullptr : heaps_.data(),
               &fourCCCount2, fourCC_.empty() ? nullptr : fourCC_.data()) ||
      heapCount2 != heapCount || fourCCCount2 != fourCCCount) {
    *error = "DrvGetDirectDrawInfo changed its counts between the two calls";
    return false;
  }
  if (halInfo_.dwSize != sizeof(DD_HALINFO)) {
    *error = "DrvGetDirectDrawInfo filled a DD_HALINFO of another size";
    return false;
  }
  callbacks_ = {};
  callbacks_.dwSize = sizeof(callbacks_);
  surfaceCallbacks_ = {};
  surfaceCallbacks_.dwSize = sizeof(surfaceCallbacks_);
  paletteCallbacks_ = {};
  paletteCallbacks_.dwSize = sizeof(paletteCallbacks_);
  if (!enable(device_.dhpdev(), &callbacks_, &surfaceCallbacks_, &paletteCallbacks_)) {
    *error = "DrvEnableDirectDraw failed";
    return false;
  }
  ddGlobal_ = {};
  ddGlobal_.dhpdev = device_.dhpdev();
  ddLocal_.lpGbl = &ddGlobal_;
  // Each enable starts with empty heaps. Surfaces from an earlier one are already lost, and
  // DestroyOne returns early for those, so they do not free a block again.
  heapBlocks_.clear();
  // Set before MapMemory so that the failure path below can run Disable, which clears it again.
  // mapped_ is set only on success, so Disable unmaps only a view that was mapped.
  enabled_ = true;
  if (callbacks_.dwFlags & DDHAL_CB32_MAPMEMORY) {
    DD_MAPMEMORYDATA map = {&ddGlobal_, TRUE, process_, 0, DD_OK};
    callbacks_.MapMemory(&map);
    if (map.ddRVal != DD_OK) {
      *error = "MapMemory could not map the client's view";
      Disable();
      return false;
    }
    fpProcess_ = map.fpProcess;
    mapped_ = true;
  }
  return true;
}

void DirectDraw::Disable() {
  // GDI's screen comes back on the monitor before DirectDraw lets it go.
  for (auto& s : surfaces_) {
    if (s->lost || s->front != s.get() || !(s->local.ddsCaps.dwCaps & DDSCAPS_PRIMARYSURFACE))
      continue;
    // Each flip moves the chain's memory on by one place, so a chain of three has the screen back
    // in front after at most two flips. The bound of 8 and the break on failure keep the teardown
    // from looping when the driver refuses or a surface is locked.
    for (size_t n = 0; s->memory != DirectDrawSurface::Memory::Screen && n < 8; ++n)
      if (Flip(s.get(), DDFLIP_WAIT) != DD_OK) break;
  }
  // Comes while enabled_ is still true, because DestroyOne calls the driver only then. The objects
  // stay in surfaces_.
  for (auto& s : surfaces_) DestroyOne(s.get());
  if (mapped_) {
    DD_MAPMEMORYDATA unmap = {&ddGlobal_, FALSE, process_, fpProcess_, DD_OK};
    callbacks_.MapMemory(&unmap);
    mapped_ = false;
  }
  if (auto disable = device_.table().Get<INDEX_DrvDisableDirectDraw>()) disable(device_.dhpdev());
  enabled_ = false;
}

// The two directions mirror each other: DirectDraw is shut down before the screen is given away,
// and the screen is taken back before DirectDraw is enabled. Surfaces lost on the way out stay
// lost, so the client has to create new ones.
bool DirectDraw::AssertMode(ModeAssert mode) {
  if (mode == ModeAssert::GiveAway) {
    if (enabled_) Disable();
    return device_.AssertMode(mode);
  }
  if (!device_.AssertMode(mode)) return false;
  std::string error;
  return Enable(&error);
}

DWORD DirectDraw::heapBytesUsed() const {
  DWORD used = 0;
  for (const HeapBlock& b : heapBlocks_) used += b.bytes;
  return used;
}

// Repeats the call while it answers DDERR_WASSTILLDRAWING and wait is set. Without wait the first
// answer is returned; with it there are at most kMaxRetries + 1 calls, after which the busy answer
// goes to the caller.
template <typename Fn>
HRESULT DirectDraw::Retry(bool wait, Fn call) {
  for (int attempt = 0;; ++attempt) {
    HRESULT result = call();
    if (result != DDERR_WASSTILLDRAWING || !wait || attempt >= kMaxRetries) return result;
    ++counts_.retries;
  }
}

// For video memory fpVidMem is an offset into the client's view, whose base MapMemory returned in
// fpProcess_. System surfaces have fpVidMem 0 and use their own vector instead.
uint8_t* DirectDraw::ClientAddress(const DirectDrawSurface* s) const {
  if (s->memory == DirectDrawSurface::Memory::System)
    return const_cast<uint8_t*>(s->systemBits.data());
  return reinterpret_cast<uint8_t*>(fpProcess_ + s->global.fpVidMem);
}

// Tries each heap in turn and returns false when none has a large enough gap. Example with
// alignment 8 and 64 bytes wanted: with blocks at 0..99 and 200..299, at moves from 0 to 104, and
// 104 + 64 = 168 fits before 200, so the new block goes between them.
bool DirectDraw::AllocateHeap(DirectDrawSurface* s, DWORD bytes) {
  const DWORD align = std::max<DWORD>(halInfo_.vmiData.dwOffscreenAlign, 1);
  for (const VIDEOMEMORY& heap : heaps_) {
    // A heap's caps are the uses it may not serve.
    if (!(heap.dwFlags & VIDMEM_ISLINEAR) || (heap.ddsCaps.dwCaps & s->local.ddsCaps.dwCaps))
      continue;
    // First fit among the blocks in use, which are kept in address order.
    uint64_t at = AlignUp(DWORD(heap.fpStart), align);
    auto it = heapBlocks_.begin();
    for (; it != heapBlocks_.end(); ++it) {
      // heapBlocks_ covers all heaps in one list, so this also passes over blocks in heaps that
      // lie lower.
      if (uint64_t(it->start) + it->bytes <= at) continue;
      if (at + bytes <= it->start) break;
      at = AlignUp(DWORD(it->start + it->bytes), align);
    }
    // fpEnd is the heap's last byte, not one past it, hence the + 1. The 64-bit sum keeps an end
    // of 0xFFFFFFFF from wrapping to 0.
    if (at + bytes > uint64_t(heap.fpEnd) + 1) continue;
    heapBlocks_.insert(it, HeapBlock{FLATPTR(at), bytes});
    s->heapOffset = FLATPTR(at);
    s->heapBytes = bytes;
    s->global.fpVidMem = FLATPTR(at);
    s->memory = DirectDrawSurface::Memory::Heap;
    return true;
  }
  return false;
}

void DirectDraw::FreeMemory(DirectDrawSurface* s) {
  if (s->memory == DirectDrawSurface::Memory::Heap) {
    auto it = std::find_if(heapBlocks_.begin(), heapBlocks_.end(),
                           [&](const HeapBlock& b) { return b.start == s->heapOffset; });
    if (it != heapBlocks_.end()) heapBlocks_.erase(it);
  }
  s->systemBits.clear();
  s->heapBytes = 0;
}

// A second call does nothing, because lost is already set. System surfaces skip the driver, which
// was told to forget them when Place moved them to host memory.
void DirectDraw::DestroyOne(DirectDrawSurface* s) {
  if (s->lost) return;
  if (s->memory != DirectDrawSurface::Memory::System && enabled_ &&
      (surfaceCallbacks_.dwFlags & DDHAL_SURFCB32_DESTROYSURFACE)) {
    DD_DESTROYSURFACEDATA data = {&ddGlobal_, &s->local, DD_OK, nullptr};
    surfaceCallbacks_.DestroySurface(&data);
  }
  FreeMemory(s);
  s->lost = true;
  s->locks = 0;
}

// Gives each surface its memory, trying in order the screen, the driver's own allocation, a video
// heap and host memory. On an error the surfaces already placed keep theirs, and Create then
// destroys them all.
HRESULT DirectDraw::Place(std::vector<DirectDrawSurface*>& made, const SurfaceRequest& request,
                          DWORD driverResult) {
  for (DirectDrawSurface* s : made) {
    const DWORD caps = s->local.ddsCaps.dwCaps;
    if (caps & DDSCAPS_PRIMARYSURFACE) {
      s->memory = DirectDrawSurface::Memory::Screen;
      continue;
    }
    if (driverResult == DDHAL_DRIVER_HANDLED) {
      s->memory = DirectDrawSurface::Memory::Driver;
      continue;
    }
    uint64_t bytes;
    // With this marker in fpVidMem the driver asks for a block of its own dimensions, and a heap
    // allocation then leaves lPitch untouched.
    if (s->global.fpVidMem == DDHAL_PLEASEALLOC_BLOCKSIZE) {
      bytes = uint64_t(s->global.dwBlockSizeX) * s->global.dwBlockSizeY;
    } else {
      // Back buffers of the primary are shown with the display's pitch.
      const bool primaryChain =
          s->front != nullptr && (s->front->local.ddsCaps.dwCaps & DDSCAPS_PRIMARYSURFACE);
      // Example: 101 pixels of 2 bytes are 202 bytes, which an alignment of 8 turns into a pitch
      // of 208.
      const DWORD pitch = primaryChain
                              ? DWORD(halInfo_.vmiData.lDisplayPitch)
                              : AlignUp(s->width() * s->bytesPerPixel(),
                                        std::max<DWORD>(halInfo_.vmiData.dwOffscreenAlign, 4));
      s->global.lPitch = LONG(pitch);
      bytes = uint64_t(pitch) * s->height();
    }
    if (bytes > 0 && bytes < 0x80000000u && AllocateHeap(s, DWORD(bytes))) continue;
    const bool systemAllowed =
        !(request.caps & DDSCAPS_VIDEOMEMORY) && !(caps & (DDSCAPS_FLIP | DDSCAPS_OVERLAY));
    const uint64_t pitch = AlignUp(s->width() * s->bytesPerPixel(), 4);
    if (!systemAllowed || pitch * s->height() > 0x10000000) return DDERR_OUTOFVIDEOMEMORY;
    // No video memory for it: the surface lives in host memory and the
    // driver forgets it.
    DD_DESTROYSURFACEDATA data = {&ddGlobal_, &s->local, DD_OK, nullptr};
    surfaceCallbacks_.DestroySurface(&data);
    s->memory = DirectDrawSurface::Memory::System;
    s->global.lPitch = LONG(pitch);
    s->global.fpVidMem = 0;
    s->systemBits.assign(size_t(pitch * s->height()), 0);
  }
  return DD_OK;
}

// Builds the whole chain before calling the driver and adds it to surfaces_ only once every member
// has memory; until then owned frees the objects on a return. When the answer is null, result
// holds the reason.
DirectDrawSurface* DirectDraw::Create(const SurfaceRequest& request, HRESULT* result) {
  if (!enabled_) {
    *result = DDERR_SURFACELOST;
    return nullptr;
  }
  const bool primary = (request.caps & DDSCAPS_PRIMARYSURFACE) != 0;
  if (!primary && (request.width == 0 || request.height == 0)) {
    *result = DDERR_INVALIDPARAMS;
    return nullptr;
  }
  const VIDEOMEMORYINFO& vmi = halInfo_.vmiData;
  // Primary and overlay surfaces may come with back buffers to flip with.
  const bool chain = primary || (request.caps & DDSCAPS_OVERLAY);
  const DWORD count = chain ? 1 + request.backBuffers : 1;
  DWORD caps = request.caps;
  if (chain && request.backBuffers > 0) caps |= DDSCAPS_FLIP | DDSCAPS_COMPLEX;
  std::vector<std::unique_ptr<DirectDrawSurface>> owned;
  std::vector<DirectDrawSurface*> made;
  std::vector<PDD_SURFACE_LOCAL> list;
  for (DWORD i = 0; i < count; ++i) {
    auto s = std::make_unique<DirectDrawSurface>();
    s->local.lpGbl = &s->global;
    s->local.lpSurfMore = &s->more;
    // Only the first surface keeps the primary cap, which is how Place and Disable tell it from
    // its back buffers.
    s->local.ddsCaps.dwCaps =
        i == 0 ? caps | (count > 1 ? DWORD(DDSCAPS_FRONTBUFFER) : 0u)
               : (caps & ~(DDSCAPS_PRIMARYSURFACE | DDSCAPS_FRONTBUFFER)) | DDSCAPS_BACKBUFFER;
    s->local.ddckCKSrcBlt = request.sourceKey;
    if (request.hasSourceKey) s->local.dwFlags |= kHasSourceBltKey;
    s->global.wWidth = primary ? vmi.dwDisplayWidth : request.width;
    s->global.wHeight = primary ? vmi.dwDisplayHeight : request.height;
    s->global.ddpfSurface = request.hasFormat && !primary ? request.format : vmi.ddpfDisplay;
    s->global.hCreatorProcess = process_;
    if (i == 0 && primary) {
      s->global.fpVidMem = vmi.fpPrimary;
      s->global.lPitch = vmi.lDisplayPitch;
    }
    made.push_back(s.get());
    list.push_back(&s->local);
    owned.push_back(std::move(s));
  }
  // next forms a ring that Flip and Destroy walk, while lpAttachList ends at the last surface. For
  // three surfaces next runs 0, 1, 2, 0, and the attach lists run from 0 to 1 to 2 and stop.
  if (count > 1) {
    for (DWORD i = 0; i < count; ++i) {
      made[i]->front = made[0];
      made[i]->next = made[(i + 1) % count];
      made[i]->attached = {nullptr, &made[(i + 1) % count]->local};
      made[i]->local.lpAttachList = i + 1 < count ? &made[i]->attached : nullptr;
    }
  }

  DDSURFACEDESC desc = {};
  desc.dwSize = sizeof(desc);
  desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | (request.hasFormat ? DWORD(DDSD_PIXELFORMAT) : 0u);
  desc.dwWidth = made[0]->width();
  desc.dwHeight = made[0]->height();
  desc.ddsCaps.dwCaps = made[0]->local.ddsCaps.dwCaps;
  desc.ddpfPixelFormat = made[0]->global.ddpfSurface;
  desc.dwBackBufferCount = request.backBuffers;
  if (callbacks_.dwFlags & DDHAL_CB32_CANCREATESURFACE) {
    DD_CANCREATESURFACEDATA can = {&ddGlobal_, &desc, request.hasFormat ? 1u : 0u, DD_OK, nullptr};
    if (callbacks_.CanCreateSurface(&can) == DDHAL_DRIVER_HANDLED && can.ddRVal != DD_OK) {
      *result = can.ddRVal;
      return nullptr;
    }
    // The driver may have changed the bit count in desc, and the surfaces must follow it before
    // Place works out their pitch.
    for (DirectDrawSurface* s : made)
      s->global.ddpfSurface.dwRGBBitCount = desc.ddpfPixelFormat.dwRGBBitCount;
  }

  DWORD driverResult = DDHAL_DRIVER_NOTHANDLED;
  if (callbacks_.dwFlags & DDHAL_CB32_CREATESURFACE) {
    DD_CREATESURFACEDATA create = {&ddGlobal_, &desc, list.data(), count, DD_OK, nullptr};
    driverResult = callbacks_.CreateSurface(&create);
    if (driverResult == DDHAL_DRIVER_HANDLED && create.ddRVal != DD_OK) {
      *result = create.ddRVal;
      return nullptr;
    }
  }
  *result = Place(made, request, driverResult);
  if (*result != DD_OK) {
    for (DirectDrawSurface* s : made) DestroyOne(s);
    return nullptr;
  }
  for (auto& s : owned) surfaces_.push_back(std::move(s));
  return made[0];
}

// Takes down the whole flip chain, whichever member is passed. The pointer is compared with the
// known surfaces before it is followed, so an unknown or null one gets DDERR_INVALIDPARAMS. After
// success the pointers to all members are invalid.
HRESULT DirectDraw::Destroy(DirectDrawSurface* surface) {
  auto it = std::find_if(surfaces_.begin(), surfaces_.end(),
                         [&](const auto& s) { return s.get() == surface; });
  if (it == surfaces_.end()) return DDERR_INVALIDPARAMS;
  DirectDrawSurface* front = surface->front ? surface->front : surface;
  std::vector<DirectDrawSurface*> chain;
  DirectDrawSurface* s = front;
  do {
    chain.push_back(s);
    s = s->next;
  } while (s != nullptr && s != front);
  for (DirectDrawSurface* c : chain) DestroyOne(c);
  surfaces_.erase(std::remove_if(surfaces_.begin(), surfaces_.end(),
                                 [&](const auto& p) {
                                   return std::find(chain.begin(), chain.end(), p.get()) !=
                                          chain.end();
                                 }),
                  surfaces_.end());
  return DD_OK;
}

// Asks the driver first, then works out the address itself; a driver that does not handle the call
// does not stop the lock. Each success raises locks, and Flip answers DDERR_SURFACEBUSY until as
// many Unlock calls have followed.
HRESULT DirectDraw::Lock(DirectDrawSurface* s, const RECTL* area, DWORD flags, LockedSurface* out) {
  if (s->lost) return DDERR_SURFACELOST;
  const RECTL r = area ? *area : Whole(s);
  if (!RectInside(r, s)) return DDERR_INVALIDRECT;
  if (s->inVideoMemory() && (surfaceCallbacks_.dwFlags & DDHAL_SURFCB32_LOCK)) {
    DD_LOCKDATA data = {};
    data.lpDD = &ddGlobal_;
    data.lpDDSurface = &s->local;
    data.bHasRect = area != nullptr;
    data.rArea = r;
    data.dwFlags = flags;
    data.fpProcess = fpProcess_;
    HRESULT result = Retry((flags & DDLOCK_WAIT) != 0, [&] {
      data.ddRVal = DD_OK;
      return surfaceCallbacks_.Lock(&data) == DDHAL_DRIVER_HANDLED ? data.ddRVal : DD_OK;
    });
    if (result != DD_OK) return result;
  }
  out->pitch = s->global.lPitch;
  // bits points at the rectangle's top left pixel. With left 10, top 2, pitch 640 and 2 bytes a
  // pixel it lies 2 * 640 + 20 = 1300 bytes past the start of the surface.
  out->bits = ClientAddress(s) + ptrdiff_t(r.top) * out->pitch + ptrdiff_t(r.left) * s->bytesPerPixel();
  ++s->locks;
  return DD_OK;
}

HRESULT DirectDraw::Unlock(DirectDrawSurface* s) {
  if (s->lost) return DDERR_SURFACELOST;
  if (s->locks == 0) return DDERR_NOTLOCKED;
  if (s->inVideoMemory() && (surfaceCallbacks_.dwFlags & DDHAL_SURFCB32_UNLOCK)) {
    DD_UNLOCKDATA data = {&ddGlobal_, &s->local, DD_OK, nullptr};
    surfaceCallbacks_.Unlock(&data);
  }
  --s->locks;
  return DD_OK;
}

// The driver gets the blit when the surfaces involved are in video memory; if it does not handle
// it, SoftwareBlt does the work. An error the driver reports for a handled blit goes back to the
// caller without a software attempt.
HRESULT DirectDraw::Blt(DirectDrawSurface* dst, const RECTL* dstRect, DirectDrawSurface* src,
                        const RECTL* srcRect, DWORD flags, const DDBLTFX* fx) {
  if (dst->lost || (src && src->lost)) return DDERR_SURFACELOST;
  const RECTL rd = dstRect ? *dstRect : Whole(dst);
  if (!RectInside(rd, dst)) return DDERR_INVALIDRECT;
  if (!(flags & DDBLT_COLORFILL) && !src) return DDERR_INVALIDPARAMS;
  const RECTL rs = src ? (srcRect ? *srcRect : Whole(src)) : RECTL{};
  if (src && !RectInside(rs, src)) return DDERR_INVALIDRECT;
  DDBLTFX effects = fx ? *fx : DDBLTFX{};
  // The surface's own key travels as an override, as the driver expects.
  if ((flags & DDBLT_KEYSRC) && src) {
    flags = (flags & ~DWORD(DDBLT_KEYSRC)) | DDBLT_KEYSRCOVERRIDE;
    effects.ddckSrcColorkey = src->local.ddckCKSrcBlt;
  }
  if (dst->inVideoMemory() && (!src || src->inVideoMemory()) &&
      (surfaceCallbacks_.dwFlags & DDHAL_SURFCB32_BLT)) {
    DD_BLTDATA data = {};
    data.lpDD = &ddGlobal_;
    data.lpDDDestSurface = &dst->local;
    data.rDest = rd;
    data.lpDDSrcSurface = src ? &src->local : nullptr;
    data.rSrc = rs;
    data.dwFlags = flags;
    data.bltFX = effects;
    data.rOrigDest = rd;
    data.rOrigSrc = rs;
    bool handled = false;
    HRESULT result = Retry((flags & DDBLT_WAIT) != 0, [&] {
      data.ddRVal = DD_OK;
      handled = surfaceCallbacks_.Blt(&data) == DDHAL_DRIVER_HANDLED;
      return handled ? data.ddRVal : DD_OK;
    });
    if (handled) {
      if (result == DD_OK) ++counts_.driverBlts;
      return result;
    }
  }
  ++counts_.softwareBlts;
  return SoftwareBlt(dst, rd, src, rs, flags, effects);
}

HRESULT DirectDraw::SoftwareBlt(DirectDrawSurface* dst, const RECTL& rd, DirectDrawSurface* src,
                                const RECTL& rs, DWORD flags, const DDBLTFX& fx) {
  const DWORD bpp = dst->bytesPerPixel();
  if (bpp == 0 || (src && src->bytesPerPixel() != bpp)) return DDERR_UNSUPPORTED;
  const LONG dw = rd.right - rd.left, dh = rd.bottom - rd.top;
  const LONG sw = rs.right - rs.left, sh = rs.bottom - rs.top;
  // The source is read whole before the destination is written, so that
  // overlapping copies within one surface come out as if made at once.
  std::vector<uint8_t> source;
  if (src && !(flags & DDBLT_COLORFILL)) {
    LockedSurface in;
    HRESULT r = Lock(src, &rs, DDLOCK_WAIT, &in);
    if (r != DD_OK) return r;
    source.resize(size_t(sw) * sh * bpp);
    for (LONG y = 0; y < sh; ++y) ReadSurfaceRow(in, y, &source[size_t(y) * sw * bpp], ULONG(sw) * bpp);
    Unlock(src);
  }
  LockedSurface out;
  HRESULT r = Lock(dst, &rd, DDLOCK_WAIT, &out);
  if (r != DD_OK) return r;
  std::vector<uint8_t> row(size_t(dw) * bpp);
  const bool keyed = (flags & DDBLT_KEYSRCOVERRIDE) != 0;
  const DWORD key = fx.ddckSrcColorkey.dwColorSpaceLowValue;
  for (LONG y = 0; y < dh; ++y) {
    if (flags & DDBLT_COLORFILL) {
      // Takes the low bytes of dwFillColor on a little-endian host: with 2 bytes a pixel,
      // 0x12345678 writes 0x5678.
      for (LONG x = 0; x < dw; ++x) std::memcpy(&row[size_t(x) * bpp], &fx.dwFillColor, bpp);
    } else {
      // Pixels that match the key are skipped below, so the row must start out with what the
      // destination already holds.
      if (keyed) ReadSurfaceRow(out, y, row.data(), ULONG(row.size()));
      // Nearest-sample scaling: stretching 2 columns to 4 reads source columns 0, 0, 1, 1. The
      // product is formed in 64 bits to avoid overflow, and the index stays below sh because y is
      // below dh.
      const LONG sy = LONG(int64_t(y) * sh / dh);
      for (LONG x = 0; x < dw; ++x) {
        const LONG sx = LONG(int64_t(x) * sw / dw);
        const uint8_t* p = &source[(size_t(sy) * sw + sx) * bpp];
        DWORD value = 0;
        std::memcpy(&value, p, bpp);
        // The key is cut to the pixel's width, to 0xFFFF for 2 bytes. Four bytes are a case of
        // their own because shifting a 32-bit 1 by 32 is undefined.
        if (keyed && value == (bpp == 4 ? key : key & ((1u << (8 * bpp)) - 1))) continue;
        std::memcpy(&row[size_t(x) * bpp], p, bpp);
      }
    }
    WriteSurfaceRow(out, y, row.data(), ULONG(row.size()));
  }
  Unlock(dst);
  return DD_OK;
}

// Only the head of a chain can be flipped, and no member may be locked, since its address would
// then belong to another surface. Memory changes hands only after the driver has accepted the
// flip, so a failure leaves the chain as it was.
HRESULT DirectDraw::Flip(DirectDrawSurface* front, DWORD flags) {
  if (front->lost) return DDERR_SURFACELOST;
  if (front->front != front || front->next == nullptr) return DDERR_NOTFLIPPABLE;
  std::vector<DirectDrawSurface*> chain;
  for (DirectDrawSurface* s = front;; s = s->next) {
    if (s->locks) return DDERR_SURFACEBUSY;
    chain.push_back(s);
    if (s->next == front) break;
  }
  if (!(surfaceCallbacks_.dwFlags & DDHAL_SURFCB32_FLIP)) return DDERR_UNSUPPORTED;
  DD_FLIPDATA data = {&ddGlobal_, &front->local, &front->next->local, flags, DD_OK, nullptr,
                      nullptr, nullptr};
  HRESULT result = Retry((flags & DDFLIP_WAIT) != 0, [&] {
    data.ddRVal = DD_OK;
    return surfaceCallbacks_.Flip(&data) == DDHAL_DRIVER_HANDLED ? data.ddRVal : DDERR_UNSUPPORTED;
  });
  if (result != DD_OK) return result;
  // The front takes the memory of the surface behind it, and so on round
  // the chain.
  SurfaceMemory first = TakeMemory(chain[0]);
  // With memory a, b, c the three surfaces end up with b, c, a. The first one's memory is set
  // aside beforehand, because step 0 overwrites it.
  for (size_t i = 0; i + 1 < chain.size(); ++i) GiveMemory(chain[i], TakeMemory(chain[i + 1]));
  GiveMemory(chain.back(), std::move(first));
  return DD_OK;
}

// Stores one key a call: with several flags set the source blit key wins, then the destination
// overlay key.
HRESULT DirectDraw::SetColorKey(DirectDrawSurface* s, DWORD flags, const DDCOLORKEY& key) {
  if (s->lost) return DDERR_SURFACELOST;
  // The surface keeps its keys; the driver is told of overlay keys.
  if (flags & DDCKEY_SRCBLT) {
    s->local.ddckCKSrcBlt = key;
    s->local.dwFlags |= kHasSourceBltKey;
  } else if (flags & DDCKEY_DESTOVERLAY) {
    s->local.ddckCKDestOverlay = key;
    s->local.dwFlags |= kHasDestOverlayKey;
  } else if (flags & DDCKEY_SRCOVERLAY) {
    s->local.ddckCKSrcOverlay = key;
    s->local.dwFlags |= kHasSourceOverlayKey;
  } else {
    return DDERR_INVALIDPARAMS;
  }
  // The key is already stored, so a driver without the entry, or one that does not handle the
  // call, counts as success.
  if (!(surfaceCallbacks_.dwFlags & DDHAL_SURFCB32_SETCOLORKEY)) return DD_OK;
  DD_SETCOLORKEYDATA data = {&ddGlobal_, &s->local, flags, key, DD_OK, nullptr};
  if (surfaceCallbacks_.SetColorKey(&data) != DDHAL_DRIVER_HANDLED) return DD_OK;
  return data.ddRVal;
}

HRESULT DirectDraw::UpdateOverlay(DirectDrawSurface* overlay, const RECTL* srcRect,
                                  DirectDrawSurface* dst, const RECTL* dstRect, DWORD flags,
                                  const DDOVERLAYFX* fx) {
  if (overlay->lost || (dst && dst->lost)) return DDERR_SURFACELOST;
  if (!(overlay->local.ddsCaps.dwCaps & DDSCAPS_OVERLAY)) return DDERR_INVALIDPARAMS;
  if (!(surfaceCallbacks_.dwFlags & DDHAL_SURFCB32_UPDATEOVERLAY)) return DDERR_UNSUPPORTED;
  DD_UPDATEOVERLAYDATA data = {};
  data.lpDD = &ddGlobal_;
  data.lpDDSrcSurface = &overlay->local;
  data.lpDDDestSurface = dst ? &dst->local : nullptr;
  data.rSrc = srcRect ? *srcRect : Whole(overlay);
  data.rDest = dstRect ? *dstRect
                       : RECTL{0, 0, LONG(halInfo_.vmiData.dwDisplayWidth),
                               LONG(halInfo_.vmiData.dwDisplayHeight)};
  data.dwFlags = flags;
  if (fx) data.overlayFX = *fx;
  data.ddRVal = DD_OK;
  if (surfaceCallbacks_.UpdateOverlay(&data) != DDHAL_DRIVER_HANDLED) return DDERR_UNSUPPORTED;
  // Recorded only on success, so that it holds the source rectangle the driver last accepted.
  if (data.ddRVal == DD_OK) overlay->local.rcOverlaySrc = data.rSrc;
  return data.ddRVal;
}

HRESULT DirectDraw::SetOverlayPosition(DirectDrawSurface* overlay, DirectDrawSurface* dst, LONG x,
                                       LONG y) {
  if (overlay->lost) return DDERR_SURFACELOST;
  if (!(surfaceCallbacks_.dwFlags & DDHAL_SURFCB32_SETOVERLAYPOSITION)) return DDERR_UNSUPPORTED;
  DD_SETOVERLAYPOSITIONDATA data = {&ddGlobal_, &overlay->local, dst ? &dst->local : nullptr,
                                    x, y, DD_OK, nullptr};
  if (surfaceCallbacks_.SetOverlayPosition(&data) != DDHAL_DRIVER_HANDLED) return DDERR_UNSUPPORTED;
  return data.ddRVal;
}

// A driver without the entry reads as having nothing pending. The callback's return value is
// ignored: ddRVal starts as DD_OK and stays so unless the driver changes it.
HRESULT DirectDraw::GetFlipStatus(DirectDrawSurface* s, DWORD flags) {
  if (s->lost) return DDERR_SURFACELOST;
  if (!(surfaceCallbacks_.dwFlags & DDHAL_SURFCB32_GETFLIPSTATUS)) return DD_OK;
  DD_GETFLIPSTATUSDATA data = {&ddGlobal_, &s->local, flags, DD_OK, nullptr};
  surfaceCallbacks_.GetFlipStatus(&data);
  return data.ddRVal;
}

HRESULT DirectDraw::GetBltStatus(DirectDrawSurface* s, DWORD flags) {
  if (s->lost) return DDERR_SURFACELOST;
  if (!(surfaceCallbacks_.dwFlags & DDHAL_SURFCB32_GETBLTSTATUS)) return DD_OK;
  DD_GETBLTSTATUSDATA data = {&ddGlobal_, &s->local, flags, DD_OK, nullptr};
  surfaceCallbacks_.GetBltStatus(&data);
  return data.ddRVal;
}

// inVerticalBlank may be null. Once the driver has handled the call it is filled in, even if
// ddRVal reports an error.
HRESULT DirectDraw::WaitForVerticalBlank(DWORD flags, BOOL* inVerticalBlank) {
  if (!enabled_ || !(callbacks_.dwFlags & DDHAL_CB32_WAITFORVERTICALBLANK)) return DDERR_UNSUPPORTED;
  DD_WAITFORVERTICALBLANKDATA data = {&ddGlobal_, flags, FALSE, 0, DD_OK, nullptr};
  if (callbacks_.WaitForVerticalBlank(&data) != DDHAL_DRIVER_HANDLED) return DDERR_UNSUPPORTED;
  if (inVerticalBlank) *inVerticalBlank = data.bIsInVB;
  return data.ddRVal;
}

// line must point to a DWORD; it is written once the driver has handled the call and left alone on
// DDERR_UNSUPPORTED.
HRESULT DirectDraw::GetScanLine(DWORD* line) {
  if (!enabled_ || !(callbacks_.dwFlags & DDHAL_CB32_GETSCANLINE)) return DDERR_UNSUPPORTED;
  DD_GETSCANLINEDATA data = {&ddGlobal_, 0, DD_OK, nullptr};
  if (callbacks_.GetScanLine(&data) != DDHAL_DRIVER_HANDLED) return DDERR_UNSUPPORTED;
  *line = data.dwScanLine;
  return data.ddRVal;
}

}  // namespace z9::eng
