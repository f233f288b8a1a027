// Raster operations on pixel words. A ROP3 byte gives, in bit (4P + 2S + D),
// the result for pattern bit P, source bit S and destination bit D; it acts
// on every bit of the word independently.
//
// Two kernel families:
// - With P and S fixed for a pixel (solid colours, two-colour monochrome
//   sources and patterns), the result as a function of D is one of 0, 1, D
//   or NOT D per bit, so D' = (D AND A) XOR B with A and B computed once per
//   colour pair (RopMasks). Transparent pixels are A = all ones, B = 0.
// - With a source that varies per pixel, one compiled kernel per ROP
//   (RopRowKernel), the ROP split on P into two functions of S and D.
#pragma once

#include <cstddef>
#include <cstdint>

namespace z9::board {

// Reference evaluation over the eight minterms; used once per command to
// build masks, never per pixel.
constexpr uint32_t RopEvaluate(uint8_t rop, uint32_t p, uint32_t s, uint32_t d) {
  uint32_t r = 0;
  for (uint32_t i = 0; i < 8; ++i) {
    if (!((rop >> i) & 1)) continue;
    const uint32_t mp = (i & 4) ? p : ~p;
    const uint32_t ms = (i & 2) ? s : ~s;
    const uint32_t md = (i & 1) ? d : ~d;
    r |= mp & ms & md;
  }
  return r;
}

struct RopMasks {
  uint32_t a;  // D bits kept (then possibly inverted by b)
  uint32_t b;
};

// D left unchanged (transparent pixels).
inline constexpr RopMasks kKeepDest{~0u, 0};

// All ones where bit i of the ROP is set.
constexpr uint32_t RopBit(uint8_t rop, unsigned i) { return 0u - ((rop >> i) & 1u); }

// The result for D = 0 takes the even minterms (4P + 2S), for D = 1 the odd
// ones; b is the first, a what changes between the two. Equal to
// {RopEvaluate(rop, p, s, ~0) ^ b, b} with b = RopEvaluate(rop, p, s, 0).
constexpr RopMasks MasksFor(uint8_t rop, uint32_t p, uint32_t s) {
  const uint32_t ps = p & s, pNotS = p & ~s, notPS = ~p & s, neither = ~(p | s);
  const uint32_t d0 = (neither & RopBit(rop, 0)) | (notPS & RopBit(rop, 2)) |
                      (pNotS & RopBit(rop, 4)) | (ps & RopBit(rop, 6));
  const uint32_t d1 = (neither & RopBit(rop, 1)) | (notPS & RopBit(rop, 3)) |
                      (pNotS & RopBit(rop, 5)) | (ps & RopBit(rop, 7));
  return {d1 ^ d0, d0};
}

// True when the ROP's result does not depend on S / on P / on D.
constexpr bool RopIgnoresSource(uint8_t rop) { return ((rop >> 2) & 0x33) == (rop & 0x33); }
constexpr bool RopIgnoresPattern(uint8_t rop) { return (rop >> 4) == (rop & 0x0F); }
constexpr bool RopIgnoresDest(uint8_t rop) { return ((rop >> 1) & 0x55) == (rop & 0x55); }

// d[i] = (d[i] & a) ^ b over n bytes (a and b already replicated to 32 bits
// for the pixel size).
void ApplyMasks(uint8_t* d, size_t n, uint32_t a, uint32_t b);
// ApplyMasks for rows shorter than 16 bytes, inline.
inline void ApplyMasksShort(uint8_t* d, size_t n, uint32_t a, uint32_t b) {
  size_t i = 0;
  for (; i + 4 <= n; i += 4) {
    uint32_t v;
    __builtin_memcpy(&v, d + i, 4);
    v = (v & a) ^ b;
    __builtin_memcpy(d + i, &v, 4);
  }
  for (; i < n; ++i)
    d[i] = static_cast<uint8_t>((d[i] & (a >> (8 * (i & 3)))) ^ (b >> (8 * (i & 3))));
}
// FillPattern for rows shorter than 64 bytes, inline.
inline void FillShort(uint8_t* d, size_t n, uint32_t v) {
  size_t i = 0;
  for (; i + 4 <= n; i += 4) __builtin_memcpy(d + i, &v, 4);
  for (; i < n; ++i) d[i] = static_cast<uint8_t>(v >> (8 * (i & 3)));
}
// d[i] = (d[i] & a[i]) ^ b[i] over n bytes.
void ApplyMaskRows(uint8_t* d, const uint8_t* a, const uint8_t* b, size_t n);
// Fills n bytes with the 32-bit pattern v (little-endian), starting at byte
// phase 0 of v.
void FillPattern(uint8_t* d, size_t n, uint32_t v);
// Copies `rows` rows of n bytes; no byte of the source rows lies in the
// destination rows.
void CopyRows(uint8_t* d, size_t dPitch, const uint8_t* s, size_t sPitch, size_t rows, size_t n);
// FillPattern over `rows` rows `pitch` bytes apart.
void FillRows(uint8_t* d, size_t pitch, size_t rows, size_t n, uint32_t v);

// d[i] = ROP(p[i], s[i], d[i]) over n bytes; s and d may not overlap unless
// equal.
using RopRowKernel = void (*)(uint8_t* d, const uint8_t* s, const uint8_t* p, size_t n);
RopRowKernel RopKernel(uint8_t rop);

}  // namespace z9::board
