// CPU copies of whole rows between video memory and host memory.
#include "ddi/bus.h"
#include "engine/cmdbuf.h"
#include "heap/device_bitmap.h"

namespace {

// Words move through this buffer so that the side that is not aligned is
// read or written byte-wise and the aligned side sees whole, aligned words.
constexpr ULONG kBounceWords = 256;

ULONG HeadBytes(const BYTE* aligned, ULONG bytesPerRow) {
  ULONG head = (4 - (reinterpret_cast<ULONG_PTR>(aligned) & 3)) & 3;
  return head > bytesPerRow ? 0 : head;
}

void CopyRow(BYTE* dst, const BYTE* src, ULONG bytes, BOOL alignOnDst) {
  const ULONG head = HeadBytes(alignOnDst ? dst : src, bytes);
  ULONG words = (bytes - head) / 4;
  const ULONG tail = (bytes - head) % 4;
  for (ULONG i = 0; i < head; ++i) {
    WRITE_REGISTER_UCHAR(dst++, READ_REGISTER_UCHAR(const_cast<BYTE*>(src++)));
  }
  ULONG bounce[kBounceWords];
  while (words > 0) {
    const ULONG n = words < kBounceWords ? words : kBounceWords;
    if (alignOnDst) {
      READ_REGISTER_BUFFER_UCHAR(const_cast<BYTE*>(src), reinterpret_cast<UCHAR*>(bounce), n * 4);
      WRITE_REGISTER_BUFFER_ULONG(reinterpret_cast<volatile ULONG*>(dst), bounce, n);
    } else {
      READ_REGISTER_BUFFER_ULONG(reinterpret_cast<volatile ULONG*>(const_cast<BYTE*>(src)), bounce,
                                 n);
      WRITE_REGISTER_BUFFER_UCHAR(dst, reinterpret_cast<const UCHAR*>(bounce), n * 4);
    }
    dst += n * 4;
    src += n * 4;
    words -= n;
  }
  for (ULONG i = 0; i < tail; ++i) {
    WRITE_REGISTER_UCHAR(dst++, READ_REGISTER_UCHAR(const_cast<BYTE*>(src++)));
  }
}

}  // namespace

void CopyRowsAfterIdle(PDEV* pdev, BYTE** dst, LONG dstStride, BYTE** src, LONG srcStride,
                       ULONG bytesPerRow, ULONG rows, BOOL alignOnDst) {
  WaitForEngineIdle(pdev);
  BYTE* d = *dst;
  BYTE* s = *src;
  for (ULONG row = 0; row < rows; ++row) {
    CopyRow(d, s, bytesPerRow, alignOnDst);
    d += dstStride;
    s += srcStride;
  }
  *dst = d;
  *src = s;
}
