// Line commands: a run of pixels from a start point, stepped along the major
// axis, with an error term that decides the minor steps.
#include <algorithm>

#include "engine2d/engine_impl.h"

namespace z9::board::detail {

namespace {

struct LineWalk {
  int64_t x, y;
  int32_t e;
  int32_t k1, k2;
  uint32_t length;
  bool yMajor;
  int64_t sx, sy;  // +1 or -1

  // Visits each pixel: draw, step along the major axis, then step along the
  // minor axis when E >= 0 (E += K2), else E += K1.
  template <typename Fn>
  void ForEach(Fn&& fn) const {
    int64_t px = x, py = y;
    int32_t err = e;
    for (uint32_t i = 0; i < length; ++i) {
      fn(px, py);
      if (yMajor)
        py += sy;
      else
        px += sx;
      if (err >= 0) {
        if (yMajor)
          px += sx;
        else
          py += sy;
        err += k2;
      } else {
        err += k1;
      }
    }
  }
};

}  // namespace

Fault RunLine(const ParsedCommand& c, const DrawState& s, Work& work) {
  if (!s.dst.valid) return Fault::BadDescriptor;
  // A line draws in the colour word alone.
  if (c.src != SrcSelect::None || c.pat != PatSelect::None) return Fault::BadOperands;
  LineWalk walk;
  // Line coordinates are signed 16-bit, so that a clipped line may start
  // outside the bitmap.
  walk.x = PointX(c.lineStart);
  walk.y = PointY(c.lineStart);
  walk.k2 = static_cast<int16_t>(c.lineStep & 0xFFFF);
  walk.k1 = static_cast<int32_t>(c.lineStep >> 16);
  // E, K1 and K2 are added in 32 bits, so long lines cannot wrap the error.
  walk.e = static_cast<int16_t>(c.lineWord >> 16);
  walk.length = c.lineWord & GE_LINE_LENGTH_MASK;
  walk.yMajor = (c.lineWord & GE_LINE_Y_MAJOR) != 0;
  walk.sx = (c.lineWord & GE_LINE_X_INC) ? 1 : -1;
  walk.sy = (c.lineWord & GE_LINE_Y_INC) ? 1 : -1;

  int64_t left = 0, right = int64_t{s.dst.pitchPixels} - 1, top = 0, bottom = INT64_MAX;
  if (c.clip != ClipSelect::None) {
    left = std::max<int64_t>(left, c.clipBounds.left);
    right = std::min<int64_t>(right, c.clipBounds.right);
    top = std::max<int64_t>(top, c.clipBounds.top);
    bottom = std::min<int64_t>(bottom, c.clipBounds.bottom);
  }
  const uint32_t bpp = s.dst.bytesPerPixel;
  auto kept = [&](int64_t x, int64_t y) { return x >= left && x <= right && y >= top && y <= bottom; };
  auto address = [&](int64_t x, int64_t y) {
    return tiling::ByteAddress(s.dst.Surface(), static_cast<uint32_t>(x) * bpp,
                               static_cast<uint32_t>(y));
  };
  // Check the whole line before drawing any of it.
  uint64_t end = 0;
  int64_t x0 = INT64_MAX, x1 = INT64_MIN, y0 = INT64_MAX, y1 = INT64_MIN;
  walk.ForEach([&](int64_t x, int64_t y) {
    if (!kept(x, y)) return;
    end = std::max(end, address(x, y) + bpp);
    x0 = std::min(x0, x), x1 = std::max(x1, x + 1), y0 = std::min(y0, y), y1 = std::max(y1, y + 1);
  });
  if (end > s.memSize) return Fault::OutsideMemory;
  if (end) NoteReach(work, s.dst, x0, x1, y0, y1);

  const uint32_t colour = Replicate(s.foreground, bpp);
  const RopMasks m = MasksFor(c.rop, colour, colour);
  uint64_t pixels = 0;
  walk.ForEach([&](int64_t x, int64_t y) {
    if (!kept(x, y)) return;
    uint8_t* p = s.mem + address(x, y);
    StorePixel(p, (LoadPixel(p, bpp) & m.a) ^ m.b, bpp);
    ++pixels;
  });
  work.bytesWritten += pixels * bpp;
  return Fault::None;
}

}  // namespace z9::board::detail
