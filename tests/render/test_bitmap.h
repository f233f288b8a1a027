// Engine bitmaps for the software-rendering tests.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "ddi/winddi.h"
#include "engine/render/pixels.h"

namespace z9::render::test {

enum class Orientation { kTopDown, kBottomUp };

class TestBitmap {
 public:
  TestBitmap(LONG cx, LONG cy, ULONG format, Orientation o = Orientation::kTopDown) {
    hbm_ = EngCreateBitmap(SIZEL{cx, cy}, 0, format, o == Orientation::kTopDown ? FLONG(BMF_TOPDOWN) : FLONG(0),
                           nullptr);
    // so_ stays null when the bitmap cannot be created. The accessors below read through it
    // without a check, so they may be used only after a successful creation and lock.
    so_ = hbm_ ? EngLockSurface(reinterpret_cast<HSURF>(hbm_)) : nullptr;
  }
  ~TestBitmap() {
    // The lock is given back first, because the surface it refers to is deleted next.
    if (so_) EngUnlockSurface(so_);
    if (hbm_) EngDeleteSurface(reinterpret_cast<HSURF>(hbm_));
  }
  // The destructor unlocks and deletes, so a copy would release the same surface twice.
  TestBitmap(const TestBitmap&) = delete;
  TestBitmap& operator=(const TestBitmap&) = delete;

  SURFOBJ* so() const { return so_; }
  LONG cx() const { return so_->sizlBitmap.cx; }
  LONG cy() const { return so_->sizlBitmap.cy; }
  // For a bottom-up bitmap lDelta is negative and pvScan0 points at the top row, so one formula
  // serves both orientations. The LONG_PTR cast does the multiplication at pointer width.
  BYTE* Row(LONG y) const { return static_cast<BYTE*>(so_->pvScan0) + LONG_PTR(y) * so_->lDelta; }
  ULONG Get(LONG x, LONG y) const {
    ULONG v;
    ReadPixels(Row(y), so_->iBitmapFormat, x, 1, &v);
    return v;
  }
  void Set(LONG x, LONG y, ULONG v) { WritePixels(Row(y), so_->iBitmapFormat, x, 1, &v); }
  void Fill(ULONG v) {
    for (LONG y = 0; y < cy(); ++y)
      for (LONG x = 0; x < cx(); ++x) Set(x, y, v);
  }
  // The pixels equal to v, as points, row by row.
  std::vector<POINTL> PixelsEqual(ULONG v) const {
    std::vector<POINTL> out;
    for (LONG y = 0; y < cy(); ++y)
      for (LONG x = 0; x < cx(); ++x)
        if (Get(x, y) == v) out.push_back(POINTL{x, y});
    return out;
  }

 private:
  HBITMAP hbm_ = nullptr;
  SURFOBJ* so_ = nullptr;
};

}  // namespace z9::render::test

// POINTL is a global type, so argument-dependent lookup finds these two operators from inside
// std::vector's comparison and gtest's failure printing only if they are global too.
inline bool operator==(const POINTL& a, const POINTL& b) { return a.x == b.x && a.y == b.y; }

inline std::ostream& operator<<(std::ostream& os, const POINTL& p) {
  return os << "(" << p.x << ", " << p.y << ")";
}
