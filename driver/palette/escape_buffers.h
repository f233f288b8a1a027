// The caller's escape buffers, bounded by their stated sizes: a null buffer
// counts as size 0, and nothing is read or written past the size.
#pragma once

#include <cstring>

#include "core/pdev.h"

class EscapeBuffers {
 public:
  EscapeBuffers(ULONG cjIn, PVOID pvIn, ULONG cjOut, PVOID pvOut)
      : in_(static_cast<BYTE*>(pvIn)),
        inSize_(pvIn ? cjIn : 0),
        out_(static_cast<BYTE*>(pvOut)),
        outSize_(pvOut ? cjOut : 0) {}

  ULONG InSize() const { return inSize_; }
  ULONG OutSize() const { return outSize_; }
  BYTE* In() const { return inSize_ ? in_ : nullptr; }
  BYTE* Out() const { return outSize_ ? out_ : nullptr; }

  // Input dword k (bytes 4k to 4k + 3); FALSE when it lies past the input.
  bool InDword(ULONG k, ULONG* value) const { return Read(4 * k, value, 4); }
  bool InWord(ULONG k, USHORT* value) const { return Read(2 * k, value, 2); }
  ULONG InDwordOr(ULONG k, ULONG fallback) const {
    ULONG v = fallback;
    return InDword(k, &v) ? v : fallback;
  }
  // Copies bytes into the output at the given offset when they fit.
  bool Put(ULONG offset, const void* data, ULONG size) const {
    if (offset > outSize_ || size > outSize_ - offset) return false;
    std::memcpy(out_ + offset, data, size);
    return true;
  }
  bool PutDword(ULONG k, ULONG value) const { return Put(4 * k, &value, 4); }

 private:
  bool Read(ULONG offset, void* value, ULONG size) const {
    if (offset > inSize_ || size > inSize_ - offset) return false;
    std::memcpy(value, in_ + offset, size);
    return true;
  }

  BYTE* in_;
  ULONG inSize_;
  BYTE* out_;
  ULONG outSize_;
};
