#include "engine2d/rop.h"

#include <array>
#include <cstring>
#include <type_traits>
#include <utility>

#if defined(__i386__) || defined(__x86_64__)
#include <immintrin.h>
#endif

namespace z9::board {

namespace {

inline uint32_t Load(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
inline void Store(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }

// Four words at a time: the compiler's vector type, which the host build
// (SSE2) keeps in one register; the bitwise operators act on every bit as on
// a word. Loads and stores are unaligned.
typedef uint32_t Quad __attribute__((vector_size(16)));
inline Quad LoadQuad(const uint8_t* p) {
  Quad v;
  std::memcpy(&v, p, 16);
  return v;
}
inline void StoreQuad(uint8_t* p, Quad v) { std::memcpy(p, &v, 16); }
inline Quad Broadcast(uint32_t v) { return Quad{v, v, v, v}; }

// The sixteen functions of (S, D): bit (2S + D) of N is the result; T is a
// word or a Quad.
template <unsigned N, typename T>
inline T F2(T s, T d) {
  if constexpr (N == 0x0) return s ^ s;
  else if constexpr (N == 0x1) return ~(s | d);
  else if constexpr (N == 0x2) return ~s & d;
  else if constexpr (N == 0x3) return ~s;
  else if constexpr (N == 0x4) return s & ~d;
  else if constexpr (N == 0x5) return ~d;
  else if constexpr (N == 0x6) return s ^ d;
  else if constexpr (N == 0x7) return ~(s & d);
  else if constexpr (N == 0x8) return s & d;
  else if constexpr (N == 0x9) return ~(s ^ d);
  else if constexpr (N == 0xA) return d;
  else if constexpr (N == 0xB) return ~s | d;
  else if constexpr (N == 0xC) return s;
  else if constexpr (N == 0xD) return s | ~d;
  else if constexpr (N == 0xE) return s | d;
  else return ~(s ^ s);
}

// ROP = P ? F2<high nibble> : F2<low nibble>.
template <unsigned R, typename T>
inline T Rop(T p, T s, T d) {
  constexpr unsigned lo = R & 0xF, hi = R >> 4;
  if constexpr (lo == hi) {
    (void)p;
    return F2<lo>(s, d);
  } else {
    return (p & F2<hi>(s, d)) | (~p & F2<lo>(s, d));
  }
}

template <unsigned R>
void RopRow(uint8_t* d, const uint8_t* s, const uint8_t* p, size_t n) {
  constexpr bool usesP = (R >> 4) != (R & 0xF);
  size_t i = 0;
  for (; i + 16 <= n; i += 16) {
    const Quad pv = usesP ? LoadQuad(p + i) : Quad{};
    StoreQuad(d + i, Rop<R>(pv, LoadQuad(s + i), LoadQuad(d + i)));
  }
  for (; i + 4 <= n; i += 4)
    Store(d + i, Rop<R>(usesP ? Load(p + i) : 0u, Load(s + i), Load(d + i)));
  for (; i < n; ++i)
    d[i] = static_cast<uint8_t>(Rop<R>(uint32_t{usesP ? p[i] : 0u}, uint32_t{s[i]}, uint32_t{d[i]}));
}

template <size_t... I>
constexpr std::array<RopRowKernel, 256> MakeKernels(std::index_sequence<I...>) {
  return {&RopRow<I>...};
}

constexpr std::array<RopRowKernel, 256> kKernels = MakeKernels(std::make_index_sequence<256>{});

}  // namespace

RopRowKernel RopKernel(uint8_t rop) { return kKernels[rop]; }

namespace {

// Word loops over [0, n & ~3): 32 bytes per step as two Quads, then words;
// the tail is done bytewise by the caller. op takes a Quad or a word.
template <typename Op>
inline void WordLoop(uint8_t* d, size_t n, Op op) {
  size_t i = 0;
  for (; i + 32 <= n; i += 32) {
    StoreQuad(d + i, op(LoadQuad(d + i)));
    StoreQuad(d + i + 16, op(LoadQuad(d + i + 16)));
  }
  for (; i + 16 <= n; i += 16) StoreQuad(d + i, op(LoadQuad(d + i)));
  for (; i + 4 <= n; i += 4) Store(d + i, op(Load(d + i)));
}

}  // namespace


void ApplyMasks(uint8_t* d, size_t n, uint32_t a, uint32_t b) {
  if (a == 0) {
    FillPattern(d, n, b);
    return;
  }
  if (a == ~0u && b == 0) return;  // D unchanged
  // Each lambda takes a word or a Quad; a and b as Quads for the latter.
  const Quad qa = Broadcast(a), qb = Broadcast(b);
  const auto pick = [](auto v, uint32_t w, const Quad& q) {
    if constexpr (std::is_same_v<decltype(v), Quad>) return q;
    else return w;
  };
  if (a == ~0u)
    WordLoop(d, n, [&](auto v) { return v ^ pick(v, b, qb); });
  else if (b == 0)
    WordLoop(d, n, [&](auto v) { return v & pick(v, a, qa); });
  else if (b == ~a)
    WordLoop(d, n, [&](auto v) { return v | pick(v, b, qb); });
  else
    WordLoop(d, n, [&](auto v) { return (v & pick(v, a, qa)) ^ pick(v, b, qb); });
  for (size_t i = n & ~size_t{3}; i < n; ++i)
    d[i] = static_cast<uint8_t>((d[i] & (a >> (8 * (i & 3)))) ^ (b >> (8 * (i & 3))));
}

void ApplyMaskRows(uint8_t* d, const uint8_t* a, const uint8_t* b, size_t n) {
  size_t i = 0;
  for (; i + 16 <= n; i += 16)
    StoreQuad(d + i, (LoadQuad(d + i) & LoadQuad(a + i)) ^ LoadQuad(b + i));
  for (; i + 4 <= n; i += 4) Store(d + i, (Load(d + i) & Load(a + i)) ^ Load(b + i));
  for (; i < n; ++i) d[i] = static_cast<uint8_t>((d[i] & a[i]) ^ b[i]);
}

#if defined(__i386__) || defined(__x86_64__)
namespace {

// v turned so that its first byte is byte `phase` (0-3) of v.
inline uint32_t Turned(uint32_t v, size_t phase) {
  const uint32_t shift = static_cast<uint32_t>(8 * (phase & 3));
  return shift ? (v >> shift) | (v << (32 - shift)) : v;
}

// n >= 16. The first and last 16 bytes with unaligned stores, everything
// between with stores to 16-byte aligned addresses, so that no store of the
// loop splits a cache line; overlapping stores write the same bytes.
__attribute__((target("sse2"), always_inline)) inline void FillSse2(uint8_t* d, size_t n,
                                                                     uint32_t v) {
  if (((reinterpret_cast<uintptr_t>(d) | n) & 15) == 0) {
    // Aligned whole 16-byte blocks (a tile column's line, for one): nothing else.
    const __m128i x = _mm_set1_epi32(static_cast<int>(v));
    size_t i = 0;
    for (; i + 64 <= n; i += 64) {
      _mm_store_si128(reinterpret_cast<__m128i*>(d + i), x);
      _mm_store_si128(reinterpret_cast<__m128i*>(d + i + 16), x);
      _mm_store_si128(reinterpret_cast<__m128i*>(d + i + 32), x);
      _mm_store_si128(reinterpret_cast<__m128i*>(d + i + 48), x);
    }
    for (; i < n; i += 16) _mm_store_si128(reinterpret_cast<__m128i*>(d + i), x);
    return;
  }
  _mm_storeu_si128(reinterpret_cast<__m128i*>(d), _mm_set1_epi32(static_cast<int>(v)));
  size_t i = 16 - (reinterpret_cast<uintptr_t>(d) & 15);
  const __m128i x = _mm_set1_epi32(static_cast<int>(Turned(v, i)));
  for (; i + 64 <= n; i += 64) {
    _mm_store_si128(reinterpret_cast<__m128i*>(d + i), x);
    _mm_store_si128(reinterpret_cast<__m128i*>(d + i + 16), x);
    _mm_store_si128(reinterpret_cast<__m128i*>(d + i + 32), x);
    _mm_store_si128(reinterpret_cast<__m128i*>(d + i + 48), x);
  }
  for (; i + 16 <= n; i += 16) _mm_store_si128(reinterpret_cast<__m128i*>(d + i), x);
  if (i < n)
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + n - 16),
                     _mm_set1_epi32(static_cast<int>(Turned(v, n - 16))));
}

}  // namespace
#endif

#if defined(__i386__) || defined(__x86_64__)
namespace {

// n >= 16, d and s apart. As FillSse2: unaligned first and last 16 bytes,
// aligned stores between, loads as they fall.
__attribute__((target("sse2"), always_inline)) inline void CopySse2(uint8_t* d, const uint8_t* s,
                                                                    size_t n) {
  _mm_storeu_si128(reinterpret_cast<__m128i*>(d),
                   _mm_loadu_si128(reinterpret_cast<const __m128i*>(s)));
  size_t i = 16 - (reinterpret_cast<uintptr_t>(d) & 15);
  for (; i + 64 <= n; i += 64) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i + 16));
    const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i + 32));
    const __m128i e = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i + 48));
    _mm_store_si128(reinterpret_cast<__m128i*>(d + i), a);
    _mm_store_si128(reinterpret_cast<__m128i*>(d + i + 16), b);
    _mm_store_si128(reinterpret_cast<__m128i*>(d + i + 32), c);
    _mm_store_si128(reinterpret_cast<__m128i*>(d + i + 48), e);
  }
  for (; i + 16 <= n; i += 16)
    _mm_store_si128(reinterpret_cast<__m128i*>(d + i),
                    _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i)));
  if (i < n)
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + n - 16),
                     _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + n - 16)));
}

}  // namespace
#endif

void CopyRows(uint8_t* d, size_t dPitch, const uint8_t* s, size_t sPitch, size_t rows, size_t n) {
#if defined(__i386__) || defined(__x86_64__)
  static const bool sse2 = __builtin_cpu_supports("sse2");
  if (sse2 && n >= 16) {
    for (size_t y = 0; y < rows; ++y, d += dPitch, s += sPitch) CopySse2(d, s, n);
    return;
  }
#endif
  for (size_t y = 0; y < rows; ++y, d += dPitch, s += sPitch) std::memcpy(d, s, n);
}

void FillRows(uint8_t* d, size_t pitch, size_t rows, size_t n, uint32_t v) {
#if defined(__i386__) || defined(__x86_64__)
  static const bool sse2 = __builtin_cpu_supports("sse2");
  if (sse2 && n >= 16 && n < 2048) {
    for (size_t y = 0; y < rows; ++y, d += pitch) FillSse2(d, n, v);
    return;
  }
#endif
  for (size_t y = 0; y < rows; ++y, d += pitch) FillPattern(d, n, v);
}

void FillPattern(uint8_t* d, size_t n, uint32_t v) {
  const uint8_t b0 = static_cast<uint8_t>(v);
  if (v == b0 * 0x01010101u) {
    std::memset(d, b0, n);
    return;
  }
#if defined(__i386__) || defined(__x86_64__)
  // The string store fills long rows at memset speed on current x86 cores;
  // shorter ones go through 16-byte stores where the processor has them.
  if (n >= 2048) {
    size_t words = n / 4;
    uint8_t* p = d;
    __asm__ volatile("rep stosl" : "+D"(p), "+c"(words) : "a"(v) : "memory");
    for (size_t i = n & ~size_t{3}; i < n; ++i) d[i] = static_cast<uint8_t>(v >> (8 * (i & 3)));
    return;
  }
  static const bool sse2 = __builtin_cpu_supports("sse2");
  if (sse2 && n >= 16) {
    FillSse2(d, n, v);
    return;
  }
#endif
  const Quad q = Broadcast(v);
  WordLoop(d, n, [&](auto x) {
    if constexpr (std::is_same_v<decltype(x), Quad>) return q;
    else return v;
  });
  for (size_t i = n & ~size_t{3}; i < n; ++i) d[i] = static_cast<uint8_t>(v >> (8 * (i & 3)));
}

}  // namespace z9::board
