#include "engine/render/surface_hooks.h"

#include <algorithm>

#include "engine/device.h"
#include "engine/surface.h"

namespace z9::render {
namespace {

// A driver whose DrvCopyBits hands a device bitmap straight back to the
// engine would bring the engine back here for the same pixels; such a
// nested request is refused instead of recursing without end.
thread_local int g_copyDepth = 0;

struct CopyScope {
  CopyScope() { ++g_copyDepth; }
  ~CopyScope() { --g_copyDepth; }
};

}  // namespace

SurfaceAccess::SurfaceAccess(SURFOBJ* pso, std::span<const RECTL> parts, Access access)
    : pso_(pso), access_(access) {
  if (!pso || parts.empty()) return;
  rect_ = parts[0];
  for (const RECTL& p : parts) {
    rect_.left = std::min(rect_.left, p.left);
    rect_.top = std::min(rect_.top, p.top);
    rect_.right = std::max(rect_.right, p.right);
    rect_.bottom = std::max(rect_.bottom, p.bottom);
  }
  const RECTL& rect = rect_;
  z9::eng::Surface* surface = z9::eng::SurfaceFromObject(pso);
  if (surface && surface->Hooked(HOOK_SYNCHRONIZE)) {
    RECTL r = rect;
    z9::eng::SynchronizeSurface(pso, &r);
  }
  if (pso->iType == STYPE_DEVBITMAP || !pso->pvScan0) {
    // The driver keeps the pixels: work on a host copy of the rectangle.
    z9::eng::Device* device = surface ? surface->device : nullptr;
    if (!device || rect.left >= rect.right || rect.top >= rect.bottom) return;
    if (g_copyDepth > 0) return;
    SIZEL size{rect.right - rect.left, rect.bottom - rect.top};
    HBITMAP hbm = EngCreateBitmap(size, 0, pso->iBitmapFormat, BMF_TOPDOWN, nullptr);
    if (!hbm) return;
    copySurf_ = reinterpret_cast<HSURF>(hbm);
    copy_ = EngLockSurface(copySurf_);
    if (!copy_) return;
    RECTL whole{0, 0, size.cx, size.cy};
    POINTL from{rect.left, rect.top};
    CopyScope scope;
    if (!device->CopyBits(copy_, pso, nullptr, nullptr, &whole, &from)) return;
    loaded_ = true;
    bits_.emplace(copy_, rect, access, POINTL{rect.left, rect.top});
    return;
  }
  bits_.emplace(pso, parts, access);
}

SurfaceAccess::~SurfaceAccess() {
  bits_.reset();
  if (copy_) {
    z9::eng::Surface* surface = z9::eng::SurfaceFromObject(pso_);
    // Written back only when the copy was read in whole.
    if (loaded_ && access_ == Access::kReadWrite && surface && surface->device) {
      RECTL dst = rect_;
      POINTL from{0, 0};
      CopyScope scope;
      surface->device->CopyBits(pso_, copy_, nullptr, nullptr, &dst, &from);
    }
    EngUnlockSurface(copy_);
  }
  if (copySurf_) EngDeleteSurface(copySurf_);
}

}  // namespace z9::render
