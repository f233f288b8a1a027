// The software routines' way into a surface: waits for the driver before
// touching a surface it hooks, and reaches device bitmaps through the
// driver's DrvCopyBits into a host copy of the touched rectangle.
#pragma once

#include <optional>
#include <span>

#include "engine/render/bits.h"

namespace z9::render {

class SurfaceAccess {
 public:
  SurfaceAccess(SURFOBJ* pso, const RECTL& rect, Access access)
      : SurfaceAccess(pso, std::span<const RECTL>(&rect, 1), access) {}
  // Only the parts (within the surface, not overlapping) are staged; a
  // device bitmap is copied over their bounding box.
  SurfaceAccess(SURFOBJ* pso, std::span<const RECTL> parts, Access access);
  ~SurfaceAccess();
  SurfaceAccess(const SurfaceAccess&) = delete;
  SurfaceAccess& operator=(const SurfaceAccess&) = delete;
  bool valid() const { return bits_ && bits_->valid(); }
  Bits& bits() { return *bits_; }

 private:
  SURFOBJ* pso_;
  RECTL rect_;
  Access access_;
  SURFOBJ* copy_ = nullptr;  // host copy of a device bitmap's rectangle
  HSURF copySurf_ = nullptr;
  bool loaded_ = false;  // the copy holds the device bitmap's pixels
  std::optional<Bits> bits_;
};

class SurfaceRead : public SurfaceAccess {
 public:
  SurfaceRead(SURFOBJ* pso, const RECTL& rect) : SurfaceAccess(pso, rect, Access::kRead) {}
};
class SurfaceWrite : public SurfaceAccess {
 public:
  SurfaceWrite(SURFOBJ* pso, const RECTL& rect) : SurfaceAccess(pso, rect, Access::kReadWrite) {}
  SurfaceWrite(SURFOBJ* pso, std::span<const RECTL> parts)
      : SurfaceAccess(pso, parts, Access::kReadWrite) {}
};

}  // namespace z9::render
