/*
 * Checks the size calculations for bitmap formats and the reading and writing of pixel rows. Rows
 * are written with WriteRow, one ULONG per pixel, and read back with ReadRow, both in plain memory
 * and in a bitmap whose bits belong to a bus device. The plain bitmap serves as the reference:
 * after the same writes, both must hold the same bytes.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "ddi/winddi.h"
#include "engine/bus_device.h"
#include "engine/pixels.h"
#include "engine/surface.h"
#include "fixture.h"

namespace z9::eng {
namespace {

using PixelsTest = test::EngineTest;

// Memory behind a bus range, counting the accesses that reach it.
class MemoryDevice : public z9::bus::Device {
 public:
  explicit MemoryDevice(size_t size) : bytes(size, 0) {}
  // The value starts at zero, so for reads narrower than four bytes the unused high bytes stay
  // clear. The copy assumes a little-endian host and an access that lies within the array.
  uint32_t Read(uint32_t offset, unsigned size) override {
    ++reads;
    uint32_t v = 0;
    std::memcpy(&v, &bytes[offset], size);
    return v;
  }
  void Write(uint32_t offset, unsigned size, uint32_t value) override {
    ++writes;
    std::memcpy(&bytes[offset], &value, size);
  }
  std::vector<BYTE> bytes;
  int reads = 0, writes = 0;
};

TEST_F(PixelsTest, SizesOfFormats) {
  EXPECT_EQ(BitsPerPixel(BMF_1BPP), 1u);
  EXPECT_EQ(BitsPerPixel(BMF_24BPP), 24u);
  // A run-length format has no fixed pixel size, so the answer is 0.
  EXPECT_EQ(BitsPerPixel(BMF_8RLE), 0u);
  // Bits are rounded up to whole bytes: 9 pixels of 1 bit need 2. The aligned form then rounds up
  // to 4 bytes, so 33 bits take 5 bytes and become 8.
  EXPECT_EQ(RowBytes(BMF_1BPP, 9), 2u);
  EXPECT_EQ(RowBytes(BMF_4BPP, 3), 2u);
  EXPECT_EQ(RowBytes(BMF_24BPP, 3), 9u);
  EXPECT_EQ(AlignedRowBytes(BMF_24BPP, 3), 12u);
  EXPECT_EQ(AlignedRowBytes(BMF_1BPP, 33), 8u);
}

// Rows written in the middle of sub-byte pixels keep their neighbours.
TEST_F(PixelsTest, RowsOfSubBytePixelsKeepNeighbours) {
  for (ULONG format : {BMF_1BPP, BMF_4BPP}) {
    HBITMAP hbm = EngCreateBitmap(SIZEL{20, 2}, 0, format, BMF_TOPDOWN, nullptr);
    SURFOBJ* pso = EngLockSurface(ToHsurf(hbm));
    const ULONG ones = format == BMF_1BPP ? 1 : 0xF;
    std::vector<ULONG> fill(20, ones);
    WriteRow(pso, 0, 1, 20, fill.data());
    std::vector<ULONG> zeros(7, 0);
    // Writes pixels 3 to 9. At 1 bit per pixel both ends fall inside a byte, and at 4 bits pixel 3
    // shares its byte with pixel 2, so the write must merge with what is there.
    WriteRow(pso, 3, 1, 7, zeros.data());
    std::vector<ULONG> row(20);
    ReadRow(pso, 0, 1, 20, row.data());
    for (LONG x = 0; x < 20; ++x) EXPECT_EQ(row[x], (x >= 3 && x < 10) ? 0 : ones) << x;
    EXPECT_EQ(ReadPixel(pso, 5, 0), 0u);  // the other row is untouched
    EngUnlockSurface(pso);
    EngDeleteSurface(ToHsurf(hbm));
  }
}

// Rows of a bitmap whose bits lie behind a bus device go through the
// register-access routines and give the same values as plain memory.
TEST_F(PixelsTest, RowsBehindABusDevice) {
  // An odd width makes the rows end inside a byte at 1 and 4 bits. The largest bitmap is 148 * 3 =
  // 444 bytes, well inside the 4096-byte window.
  const LONG cx = 37, cy = 3;
  for (ULONG format : {BMF_1BPP, BMF_4BPP, BMF_8BPP, BMF_16BPP, BMF_24BPP, BMF_32BPP}) {
    const ULONG stride = AlignedRowBytes(format, cx);
    MemoryDevice device(4096);
    void* window = z9::bus::MapDevice(&device, 4096);
    ASSERT_TRUE(window);
    HBITMAP onBus = EngCreateBitmap(SIZEL{cx, cy}, LONG(stride), format, BMF_TOPDOWN, window);
    HBITMAP plain = EngCreateBitmap(SIZEL{cx, cy}, LONG(stride), format, BMF_TOPDOWN, nullptr);
    SURFOBJ* a = EngLockSurface(ToHsurf(onBus));
    SURFOBJ* b = EngLockSurface(ToHsurf(plain));
    // 32 bits are handled apart because shifting a 32-bit value by 32 is undefined.
    const ULONG mask = format == BMF_32BPP ? 0xFFFFFFFF : (1u << BitsPerPixel(format)) - 1;
    std::vector<ULONG> values(cx);
    for (LONG x = 0; x < cx; ++x) values[x] = (0x9E3779B9u * ULONG(x + 1)) & mask;
    // Starts at x = 2 and writes 32 pixels, leaving untouched pixels on both sides.
    WriteRow(a, 2, 1, cx - 5, values.data());
    WriteRow(b, 2, 1, cx - 5, values.data());
    EXPECT_GT(device.writes, 0);
    // Compares all three rows with their padding, so a stray write outside the target pixels is
    // found as well.
    EXPECT_EQ(std::memcmp(device.bytes.data(), b->pvBits, stride * cy), 0) << "format " << format;
    std::vector<ULONG> back(cx, 0xDEAD);
    ReadRow(a, 2, 1, cx - 5, back.data());
    EXPECT_GT(device.reads, 0);
    for (LONG x = 0; x < cx - 5; ++x) ASSERT_EQ(back[x], values[x]) << "format " << format << " x " << x;
    EngUnlockSurface(a);
    EngUnlockSurface(b);
    EngDeleteSurface(ToHsurf(onBus));
    EngDeleteSurface(ToHsurf(plain));
    // Unmapped only after the bitmap that points into the window is deleted, and while the device
    // behind it still exists.
    z9::bus::UnmapDevice(window);
  }
}

}  // namespace
}  // namespace z9::eng
