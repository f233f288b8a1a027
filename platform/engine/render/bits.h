// CPU access to the pixels of a surface for the software routines. Bits in
// host memory are used in place; bits on the board (an address range of a
// bus device) are staged: the touched rectangle is read through the bus
// routines, drawn in host memory and written back when the access ends.
#pragma once

#include <vector>

#include "ddi/winddi.h"

namespace z9::render {

enum class Access { kRead, kReadWrite };

class Bits {
 public:
  // Opens rect (already within the surface) of pso. valid() is false when
  // the surface has no bits the CPU can reach or an unsupported format.
  Bits(SURFOBJ* pso, const RECTL& rect, Access access);
  // The same over a host copy whose pixel (0, 0) is the surface's origin.
  Bits(SURFOBJ* copy, const RECTL& rect, Access access, POINTL origin);
  ~Bits();
  Bits(const Bits&) = delete;
  Bits& operator=(const Bits&) = delete;

  bool valid() const { return valid_; }
  ULONG format() const { return format_; }
  // Pixel words of row y from x (both in surface coordinates, inside rect).
  void Read(LONG x, LONG y, LONG count, ULONG* out) const;
  void Write(LONG x, LONG y, LONG count, const ULONG* in);
  ULONG Get(LONG x, LONG y) const {
    ULONG v;
    Read(x, y, 1, &v);
    return v;
  }
  void Set(LONG x, LONG y, ULONG v) { Write(x, y, 1, &v); }
  // The first byte of pixel (x, y), for formats of whole bytes per pixel
  // (8 bpp and up). Writing through it needs MarkWritten().
  BYTE* PixelAddress(LONG x, LONG y) {
    return Row(y - origin_.y) + LONG_PTR(staged_ ? x - origin_.x - xOrigin_ : x - origin_.x) *
                                    bytesPerPixel_;
  }
  const BYTE* PixelAddress(LONG x, LONG y) const {
    return Row(y - origin_.y) + LONG_PTR(staged_ ? x - origin_.x - xOrigin_ : x - origin_.x) *
                                    bytesPerPixel_;
  }
  void MarkWritten() { dirty_ = true; }
  // Bytes from a pixel to the one below it.
  LONG RowStep() const { return staged_ ? rowBytes_ : delta_; }

 private:
  const BYTE* Row(LONG y) const;
  BYTE* Row(LONG y);

  bool valid_ = false;
  bool staged_ = false;
  bool dirty_ = false;
  Access access_;
  ULONG format_ = 0;
  LONG bytesPerPixel_ = 0;
  RECTL rect_{};
  BYTE* scan0_ = nullptr;
  LONG delta_ = 0;
  // Staging: bytes [firstByte_, firstByte_ + rowBytes_) of each row of rect_.
  LONG firstByte_ = 0;
  LONG xOrigin_ = 0;  // pixel at firstByte_'s first bit
  POINTL origin_{0, 0};
  LONG rowBytes_ = 0;
  std::vector<BYTE> stage_;
};

// The rectangle of the whole surface.
inline RECTL SurfaceRect(const SURFOBJ* pso) {
  return RECTL{0, 0, pso->sizlBitmap.cx, pso->sizlBitmap.cy};
}

}  // namespace z9::render
