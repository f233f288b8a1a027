// CPU access to the pixels of a surface for the software routines. Bits in
// host memory are used in place; bits on the board (an address range of a
// bus device) are staged: the touched rectangles are read through the bus
// routines in one bulk call, drawn in host memory and written back in
// another when the access ends. Staging buffers are kept for reuse.
#pragma once

#include <span>

#include "ddi/winddi.h"

namespace z9::render {

enum class Access { kRead, kReadWrite };

struct Stage;

class Bits {
 public:
  // Opens rect (already within the surface) of pso. valid() is false when
  // the surface has no bits the CPU can reach or an unsupported format.
  Bits(SURFOBJ* pso, const RECTL& rect, Access access);
  // Opens several rectangles (within the surface, not overlapping): only
  // they are staged. The accessors name the part by its index in parts.
  Bits(SURFOBJ* pso, std::span<const RECTL> parts, Access access);
  // The same over a host copy whose pixel (0, 0) is the surface's origin.
  Bits(SURFOBJ* copy, const RECTL& rect, Access access, POINTL origin);
  ~Bits();
  Bits(const Bits&) = delete;
  Bits& operator=(const Bits&) = delete;

  bool valid() const { return valid_; }
  // Whether the pixels are a staged copy (not the surface's own memory).
  bool staged() const { return stage_ != nullptr; }
  ULONG format() const { return format_; }
  // Pixel words of row y from x (both in surface coordinates, inside the
  // part; part 0 is the single rectangle).
  void Read(LONG x, LONG y, LONG count, ULONG* out) const { ReadIn(0, x, y, count, out); }
  void Write(LONG x, LONG y, LONG count, const ULONG* in) { WriteIn(0, x, y, count, in); }
  void ReadIn(size_t part, LONG x, LONG y, LONG count, ULONG* out) const;
  void WriteIn(size_t part, LONG x, LONG y, LONG count, const ULONG* in);
  ULONG Get(LONG x, LONG y) const {
    ULONG v;
    Read(x, y, 1, &v);
    return v;
  }
  void Set(LONG x, LONG y, ULONG v) { Write(x, y, 1, &v); }
  // The first byte of pixel (x, y) of a part, for formats of whole bytes
  // per pixel (8 bpp and up). Writing through it needs MarkWritten().
  BYTE* PixelAddress(size_t part, LONG x, LONG y) {
    return Row(part, y) + LONG_PTR(XInRow(part, x)) * bytesPerPixel_;
  }
  const BYTE* PixelAddress(size_t part, LONG x, LONG y) const {
    return Row(part, y) + LONG_PTR(XInRow(part, x)) * bytesPerPixel_;
  }
  void MarkWritten() { dirty_ = true; }
  // Bytes from a pixel of a part to the one below it.
  LONG RowStep(size_t part) const;

 private:
  void Open(SURFOBJ* pso, std::span<const RECTL> parts);
  const BYTE* Row(size_t part, LONG y) const;
  BYTE* Row(size_t part, LONG y);
  LONG XInRow(size_t part, LONG x) const;

  bool valid_ = false;
  bool dirty_ = false;
  Access access_;
  ULONG format_ = 0;
  LONG bytesPerPixel_ = 0;
  BYTE* scan0_ = nullptr;
  LONG delta_ = 0;
  POINTL origin_{0, 0};
  Stage* stage_ = nullptr;  // staged surfaces only
};

// Whether the surface's bits lie on a bus device (and are staged).
bool BitsOnBus(const SURFOBJ* pso);

// The rectangle of the whole surface.
inline RECTL SurfaceRect(const SURFOBJ* pso) {
  return RECTL{0, 0, pso->sizlBitmap.cx, pso->sizlBitmap.cy};
}

}  // namespace z9::render
