// Raster operations on whole pixel words.
#pragma once

#include "ddi/winddi.h"

namespace z9::render {

// The ROP3 truth table applied to every bit: bit (p << 2 | s << 1 | d) of
// rop3 is the result for pattern bit p, source bit s and destination bit d.
inline ULONG ApplyRop3(ULONG rop3, ULONG p, ULONG s, ULONG d) {
  ULONG r = 0;
  for (ULONG i = 0; i < 8; ++i) {
    if (!((rop3 >> i) & 1)) continue;
    r |= ((i & 4) ? p : ~p) & ((i & 2) ? s : ~s) & ((i & 1) ? d : ~d);
  }
  return r;
}

// ApplyRop3 with the truth table turned into masks once per call, for the
// pixel loops.
class Rop3Eval {
 public:
  explicit Rop3Eval(ULONG rop3) {
    for (ULONG i = 0; i < 8; ++i) m_[i] = ((rop3 >> i) & 1) ? 0xFFFFFFFFu : 0u;
  }
  ULONG operator()(ULONG p, ULONG s, ULONG d) const {
    ULONG np = ~p, ns = ~s, nd = ~d;
    return (m_[0] & np & ns & nd) | (m_[1] & np & ns & d) | (m_[2] & np & s & nd) |
           (m_[3] & np & s & d) | (m_[4] & p & ns & nd) | (m_[5] & p & ns & d) |
           (m_[6] & p & s & nd) | (m_[7] & p & s & d);
  }

 private:
  ULONG m_[8];
};

inline bool Rop3UsesSource(ULONG rop3) { return ((rop3 >> 2) ^ rop3) & 0x33; }
inline bool Rop3UsesPattern(ULONG rop3) { return ((rop3 >> 4) ^ rop3) & 0x0F; }
inline bool Rop3UsesDest(ULONG rop3) { return ((rop3 >> 1) ^ rop3) & 0x55; }

// The ROP3 that a binary mix R2_* (1..16; 0 reads as 16) gives with the pen
// as the pattern: bit (p << 1 | d) of (mix - 1) is the result.
inline ULONG Rop3FromMix(ULONG mix) {
  ULONG m = ((mix & 0xF) + 15) & 0xF;  // R2_x - 1, with 0 and 16 both R2_WHITE
  ULONG rop3 = 0;
  for (ULONG i = 0; i < 8; ++i) {
    ULONG p = (i >> 2) & 1, d = i & 1;
    if ((m >> (p << 1 | d)) & 1) rop3 |= 1u << i;
  }
  return rop3;
}

// The ROP4 of a MIX: foreground mix in the low byte, background in the next.
// A background byte of 0 means the foreground mix throughout.
inline ROP4 Rop4FromMix(MIX mix) {
  ULONG fore = mix & 0xFF, back = (mix >> 8) & 0xFF;
  return Rop3FromMix(fore) | (Rop3FromMix(back ? back : fore) << 8);
}

}  // namespace z9::render
