// The dice of the seeded random cases and the words their descriptions use.
#pragma once

#include <random>
#include <sstream>
#include <string>

#include "ddi/winddi.h"

namespace z9::frontend::cases {

class Dice {
 public:
  explicit Dice(uint32_t seed) : rng_(seed) {}
  void Reseed(std::seed_seq& seq) { rng_.seed(seq); }
  LONG Int(LONG lo, LONG hi) { return std::uniform_int_distribution<LONG>(lo, hi)(rng_); }
  bool Chance(int percent) { return Int(0, 99) < percent; }
  ULONG Color() { return ULONG(rng_()) & 0xFFFFFF; }
  // 1 to max pixels a side, starting up to 8 pixels left of or above s.
  RECTL Rect(SIZEL s, LONG maxW, LONG maxH) {
    LONG w = Int(1, maxW), h = Int(1, maxH);
    LONG x = Int(-8, s.cx - 1), y = Int(-8, s.cy - 1);
    return RECTL{x, y, x + w, y + h};
  }
  template <typename T, size_t N>
  T Pick(const T (&items)[N]) {
    return items[size_t(Int(0, LONG(N) - 1))];
  }

 private:
  std::mt19937 rng_;
};

inline std::string Hex(ULONG v) {
  std::ostringstream os;
  os << "0x" << std::hex << v;
  return os.str();
}

inline std::string RectText(const RECTL& r) {
  std::ostringstream os;
  os << "(" << r.left << "," << r.top << ")-(" << r.right << "," << r.bottom << ")";
  return os.str();
}

}  // namespace z9::frontend::cases
