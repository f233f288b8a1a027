// Calls DrvEscape with an input made of dwords and an output buffer of a
// stated size inside guard bytes, and checks that nothing outside the
// stated sizes changed.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/entry_points.h"

namespace z9test {

constexpr size_t kGuardBytes = 64;
constexpr uint8_t kGuardByte = 0xE7;

struct EscapeResult {
  ULONG result;
  std::vector<uint8_t> out;  // the stated output bytes after the call
  bool guardsIntact;
};

inline std::vector<uint8_t> Dwords(std::initializer_list<ULONG> words) {
  std::vector<uint8_t> bytes(words.size() * 4);
  size_t i = 0;
  for (ULONG w : words) std::memcpy(&bytes[4 * i++], &w, 4);
  return bytes;
}

// cjIn is the input's size unless given; the output starts filled with
// 0xCC.
inline EscapeResult CallEscape(SURFOBJ* pso, ULONG iEsc, std::vector<uint8_t> in, ULONG cjOut,
                               long cjIn = -1) {
  std::vector<uint8_t> inBuffer(in.size() + 2 * kGuardBytes, kGuardByte);
  if (!in.empty()) std::memcpy(inBuffer.data() + kGuardBytes, in.data(), in.size());
  std::vector<uint8_t> outBuffer(cjOut + 2 * kGuardBytes, kGuardByte);
  std::memset(outBuffer.data() + kGuardBytes, 0xCC, cjOut);
  ULONG inSize = cjIn < 0 ? ULONG(in.size()) : ULONG(cjIn);
  EscapeResult r;
  r.result = DrvEscape(pso, iEsc, inSize, in.empty() ? nullptr : inBuffer.data() + kGuardBytes,
                       cjOut, cjOut ? outBuffer.data() + kGuardBytes : nullptr);
  r.out.assign(outBuffer.begin() + kGuardBytes, outBuffer.begin() + kGuardBytes + cjOut);
  r.guardsIntact = true;
  for (size_t i = 0; i < kGuardBytes; ++i)
    r.guardsIntact &= outBuffer[i] == kGuardByte && outBuffer[kGuardBytes + cjOut + i] == kGuardByte &&
                      inBuffer[i] == kGuardByte && inBuffer[kGuardBytes + in.size() + i] == kGuardByte;
  if (!in.empty()) r.guardsIntact &= std::memcmp(inBuffer.data() + kGuardBytes, in.data(), in.size()) == 0;
  return r;
}

inline ULONG OutDword(const EscapeResult& r, size_t k) {
  ULONG v = 0;
  if (r.out.size() >= 4 * k + 4) std::memcpy(&v, &r.out[4 * k], 4);
  return v;
}

}  // namespace z9test
