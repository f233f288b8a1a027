#include "engine/render/bits.h"

#include "ddi/bus.h"
#include "engine/bus_device.h"
#include "engine/render/pixels.h"

namespace z9::render {

Bits::Bits(SURFOBJ* pso, const RECTL& rect, Access access) : access_(access), rect_(rect) {
  if (!pso || !pso->pvScan0 || rect.left >= rect.right || rect.top >= rect.bottom) return;
  format_ = pso->iBitmapFormat;
  ULONG bpp = BitsPerPixel(format_);
  if (!bpp) return;
  bytesPerPixel_ = LONG(bpp / 8);
  scan0_ = static_cast<BYTE*>(pso->pvScan0);
  delta_ = pso->lDelta;
  uint32_t offset = 0;
  // Any row of the rectangle tells: a surface is on the board or in host
  // memory as a whole.
  if (z9::bus::Lookup(scan0_ + LONG_PTR(rect.top) * delta_, &offset)) {
    staged_ = true;
    firstByte_ = LONG((LONGLONG(rect.left) * bpp) / 8);
    LONG lastByte = LONG((LONGLONG(rect.right) * bpp + 7) / 8);
    rowBytes_ = lastByte - firstByte_;
    xOrigin_ = LONG(LONGLONG(firstByte_) * 8 / bpp);
    stage_.resize(size_t(rowBytes_) * (rect.bottom - rect.top));
    for (LONG y = rect.top; y < rect.bottom; ++y) {
      auto* src = reinterpret_cast<volatile UCHAR*>(scan0_ + LONG_PTR(y) * delta_ + firstByte_);
      READ_REGISTER_BUFFER_UCHAR(src, &stage_[size_t(y - rect.top) * rowBytes_], ULONG(rowBytes_));
    }
  }
  valid_ = true;
}

Bits::Bits(SURFOBJ* copy, const RECTL& rect, Access access, POINTL origin)
    : Bits(copy,
           RECTL{rect.left - origin.x, rect.top - origin.y, rect.right - origin.x,
                 rect.bottom - origin.y},
           access) {
  origin_ = origin;
}

Bits::~Bits() {
  if (!staged_ || !dirty_) return;
  for (LONG y = rect_.top; y < rect_.bottom; ++y) {
    auto* dst = reinterpret_cast<volatile UCHAR*>(scan0_ + LONG_PTR(y) * delta_ + firstByte_);
    WRITE_REGISTER_BUFFER_UCHAR(dst, &stage_[size_t(y - rect_.top) * rowBytes_], ULONG(rowBytes_));
  }
}

const BYTE* Bits::Row(LONG y) const {
  if (staged_) return &stage_[size_t(y - rect_.top) * rowBytes_];
  return scan0_ + LONG_PTR(y) * delta_;
}

BYTE* Bits::Row(LONG y) {
  if (staged_) return &stage_[size_t(y - rect_.top) * rowBytes_];
  return scan0_ + LONG_PTR(y) * delta_;
}

void Bits::Read(LONG x, LONG y, LONG count, ULONG* out) const {
  x -= origin_.x;
  y -= origin_.y;
  ReadPixels(Row(y), format_, staged_ ? x - xOrigin_ : x, count, out);
}

void Bits::Write(LONG x, LONG y, LONG count, const ULONG* in) {
  x -= origin_.x;
  y -= origin_.y;
  dirty_ = true;
  WritePixels(Row(y), format_, staged_ ? x - xOrigin_ : x, count, in);
}

}  // namespace z9::render
