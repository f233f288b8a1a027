// CopyRowsAfterIdle: the bytes, the pointers it leaves, and the widths and
// alignment of the accesses it makes on the video-memory side.
#include <gtest/gtest.h>

#include <ostream>

#include <cstring>
#include <vector>

#include "engine/bus_device.h"
#include "heap/device_bitmap.h"
#include "heap/heap.h"
#include "heap_fixture.h"

namespace z9::test {
namespace {

// Memory behind the register-access routines that records every access.
class RecordingMemory : public bus::Device {
 public:
  // The contents start as zeros. Tests fill or inspect bytes_ directly, which leaves the access
  // counts alone.
  explicit RecordingMemory(size_t size) : bytes_(size, 0) {}
  uint32_t Read(uint32_t offset, unsigned size) override {
    Note(offset, size);
    // Cleared first because a byte read copies only one byte into the value and the rest must not
    // be left undefined.
    uint32_t v = 0;
    std::memcpy(&v, &bytes_[offset], size);
    return v;
  }
  void Write(uint32_t offset, unsigned size, uint32_t value) override {
    Note(offset, size);
    std::memcpy(&bytes_[offset], &value, size);
  }
  std::vector<BYTE> bytes_;
  ULONG byteAccesses = 0;
  ULONG wordAccesses = 0;
  ULONG misalignedWords = 0;
  ULONG otherAccesses = 0;

 private:
  // Alignment is judged by the offset from the start of the device, not by the address of the
  // backing memory.
  void Note(uint32_t offset, unsigned size) {
    if (size == 1) {
      ++byteAccesses;
    } else if (size == 4) {
      ++wordAccesses;
      if (offset % 4) ++misalignedWords;
    } else {
      ++otherAccesses;
    }
  }
};

struct CopyCase {
  const char* name;
  ULONG bytesPerRow;
  ULONG rows;
  ULONG dstSkew;  // bytes past a word boundary
  ULONG srcSkew;
  // Chooses the side whose accesses are aligned to words: TRUE for the destination, FALSE for the
  // source. It is meant to be the side in video memory.
  BOOL alignOnDst;
};
// Makes a failed case print its name instead of the raw bytes of the structure.
void PrintTo(const CopyCase& c, std::ostream* os) { *os << c.name; }
class CopyRows : public HeapTest, public ::testing::WithParamInterface<CopyCase> {};

TEST_P(CopyRows, CopiesTheRowsAndLeavesThePointersAfterTheLast) {
  const CopyCase& c = GetParam();
  world_ = std::make_unique<HeapWorld>(HeapConfig{});
  // The strides differ, so using one side's stride for the other puts rows in the wrong place.
  const LONG dstStride = 4096, srcStride = 3000;
  // The spare row and 8 bytes leave room for up to 3 bytes of alignment and 3 of skew, and catch
  // writes past the last row.
  std::vector<BYTE> dst(dstStride * (c.rows + 1) + 8, 0xEE);
  std::vector<BYTE> src(srcStride * (c.rows + 1) + 8);
  FillPattern(src.data(), static_cast<ULONG>(src.size()), 3);
  // Word-aligned starts plus the skew.
  BYTE* d0 = dst.data() + ((4 - reinterpret_cast<uintptr_t>(dst.data()) % 4) % 4) + c.dstSkew;
  BYTE* s0 = src.data() + ((4 - reinterpret_cast<uintptr_t>(src.data()) % 4) % 4) + c.srcSkew;
  std::vector<BYTE> expected = dst;
  for (ULONG r = 0; r < c.rows; ++r) {
    std::memcpy(expected.data() + (d0 - dst.data()) + r * dstStride, s0 + r * srcStride,
                c.bytesPerRow);
  }
  BYTE* d = d0;
  BYTE* s = s0;
  CopyRowsAfterIdle(pdev(), &d, dstStride, &s, srcStride, c.bytesPerRow, c.rows, c.alignOnDst);
  // Each pointer moves by whole strides, so it ends at the start of the row after the last, not
  // behind the last byte copied. With no rows it stays where it was.
  EXPECT_EQ(d, d0 + c.rows * dstStride);
  EXPECT_EQ(s, s0 + c.rows * srcStride);
  EXPECT_TRUE(dst == expected);  // rows copied, every other byte untouched
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CopyRows,
    ::testing::Values(CopyCase{"Aligned", 64, 5, 0, 0, TRUE},
                      CopyCase{"DstSkew1", 67, 4, 1, 0, TRUE},
                      CopyCase{"DstSkew3SrcSkew2", 130, 3, 3, 2, TRUE},
                      CopyCase{"SrcSkew2", 1031, 3, 0, 2, FALSE},
                      CopyCase{"ShortRow", 2, 4, 1, 1, TRUE},  // shorter than the head
                      CopyCase{"OneByte", 1, 2, 3, 0, FALSE},
                      CopyCase{"LongRow", 2900, 2, 2, 1, FALSE},  // more than one bounce
                      CopyCase{"NoRows", 100, 0, 0, 0, TRUE}),
    [](const auto& info) { return std::string(info.param.name); });

struct AccessCase {
  const char* name;
  BOOL alignOnDst;
  ULONG videoSkew;
  ULONG hostSkew;
  ULONG bytesPerRow;
  ULONG headBytes;  // bytes before the first aligned word on the video side
};
void PrintTo(const AccessCase& c, std::ostream* os) { *os << c.name; }
class CopyRowsAccesses : public HeapTest, public ::testing::WithParamInterface<AccessCase> {};

TEST_P(CopyRowsAccesses, VideoSideSeesAlignedWordsBetweenHeadAndTailBytes) {
  const AccessCase& c = GetParam();
  world_ = std::make_unique<HeapWorld>(HeapConfig{});
  constexpr ULONG kRows = 3;
  constexpr LONG kVideoStride = 2048;
  constexpr LONG kHostStride = 1536;
  RecordingMemory memory(kVideoStride * kRows + 16);
  // Accesses to the mapped range arrive at the recording device, where each one is counted with
  // its size and offset.
  BYTE* video = static_cast<BYTE*>(bus::MapDevice(&memory, memory.bytes_.size()));
  ASSERT_NE(video, nullptr);
  std::vector<BYTE> host(kHostStride * kRows + 16);
  FillPattern(host.data(), static_cast<ULONG>(host.size()), 5);
  FillPattern(memory.bytes_.data(), static_cast<ULONG>(memory.bytes_.size()), 6);
  BYTE* h0 = host.data() + ((4 - reinterpret_cast<uintptr_t>(host.data()) % 4) % 4) + c.hostSkew;
  BYTE* v0 = video + c.videoSkew;

  std::vector<BYTE> videoBefore = memory.bytes_;
  std::vector<BYTE> hostBefore = host;
  BYTE* v = v0;
  BYTE* h = h0;
  if (c.alignOnDst) {
    // Video memory is the destination here and the source in the other branch, and the alignment
    // flag follows it each time.
    CopyRowsAfterIdle(pdev(), &v, kVideoStride, &h, kHostStride, c.bytesPerRow, kRows, TRUE);
  } else {
    CopyRowsAfterIdle(pdev(), &h, kHostStride, &v, kVideoStride, c.bytesPerRow, kRows, FALSE);
  }
  // With 71 bytes at skew 1, 3 head bytes reach the word boundary and 68 bytes make 17 words with
  // no tail. Three rows then need 9 byte and 51 word accesses.
  const ULONG tail = (c.bytesPerRow - c.headBytes) % 4;
  EXPECT_EQ(memory.byteAccesses, kRows * (c.headBytes + tail));
  EXPECT_EQ(memory.wordAccesses, kRows * ((c.bytesPerRow - c.headBytes) / 4));
  // A misaligned start on the host side must not carry over to the video side.
  EXPECT_EQ(memory.misalignedWords, 0u);
  EXPECT_EQ(memory.otherAccesses, 0u);
  for (ULONG r = 0; r < kRows; ++r) {
    const BYTE* vr = memory.bytes_.data() + c.videoSkew + r * kVideoStride;
    const BYTE* hr = h0 + r * kHostStride;
    EXPECT_EQ(std::memcmp(vr, hr, c.bytesPerRow), 0) << "row " << r;
  }
  // Whichever side was the source must come out unchanged.
  if (c.alignOnDst) {
    EXPECT_TRUE(host == hostBefore);
  } else {
    EXPECT_TRUE(memory.bytes_ == videoBefore);
  }
  bus::UnmapDevice(video);
}

// The short read has 2 bytes at skew 1, which end before the next word boundary. Its head is given
// as 0, so both bytes are counted as the tail and no word access is expected.
INSTANTIATE_TEST_SUITE_P(
    Cases, CopyRowsAccesses,
    ::testing::Values(AccessCase{"WriteAligned", TRUE, 0, 1, 64, 0},
                      AccessCase{"WriteSkew1", TRUE, 1, 0, 71, 3},
                      AccessCase{"WriteSkew3", TRUE, 3, 2, 1200, 1},
                      AccessCase{"ReadSkew2", FALSE, 2, 3, 37, 2},
                      AccessCase{"ReadAligned", FALSE, 0, 1, 1028, 0},
                      AccessCase{"ReadShortRow", FALSE, 1, 0, 2, 0}),
    [](const auto& info) { return std::string(info.param.name); });

class CopyRowsWait : public HeapTest {};

TEST_F(CopyRowsWait, WaitsForTheEngineFirst) {
  Start();
  PDEV* p = pdev();
  // An idle wait frees the deferred list: a copy of no rows still waits.
  OffscreenNode* n = OffscreenAllocAligned(p, 64, 4, AllocKind::MovableNoEvict, p->VideoMemoryBase);
  ASSERT_NE(n, nullptr);
  DeferFree(p, n);
  // Confirms that the node is still waiting on the deferred list, so its release below can only
  // come from the copy.
  ASSERT_EQ(p->DeferredFrees[0], 1u);
  BYTE* d = nullptr;
  BYTE* s = nullptr;
  // Null pointers and zero strides will do because there is no row to copy. What remains of the
  // call is the wait.
  CopyRowsAfterIdle(p, &d, 0, &s, 0, 0, 0, FALSE);
  EXPECT_EQ(p->DeferredFrees[0], 0u);
  // The node has gone back to the spare state, so the deferred free was carried out and not just
  // dropped from the count.
  EXPECT_EQ(n->State, NodeSpare);
  EXPECT_TRUE(Consistent());
}

}  // namespace
}  // namespace z9::test
