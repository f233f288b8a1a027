// Drawing on a surface whose bits lie behind a bus device: the software
// routines reach them only through the register-access routines.
#include <cstring>
#include <vector>

#include "engine/bus_device.h"
#include "render/test_bitmap.h"

namespace z9::render::test {
namespace {

class Memory : public z9::bus::Device {
 public:
  explicit Memory(size_t size) : bytes(size, 0) {}
  uint32_t Read(uint32_t offset, unsigned size) override {
    ++reads;
    uint32_t v = 0;
    for (unsigned i = 0; i < size; ++i) v |= uint32_t(bytes[offset + i]) << (8 * i);
    return v;
  }
  void Write(uint32_t offset, unsigned size, uint32_t value) override {
    ++writes;
    for (unsigned i = 0; i < size; ++i) bytes[offset + i] = uint8_t(value >> (8 * i));
  }
  std::vector<uint8_t> bytes;
  int reads = 0, writes = 0;
};

TEST(BoardSurface, FillAndCopyThroughTheBus) {
  const LONG cx = 32, cy = 8, stride = cx * 4;
  Memory memory(size_t(stride) * cy);
  void* base = z9::bus::MapDevice(&memory, memory.bytes.size());
  ASSERT_NE(base, nullptr);
  HBITMAP hbm = EngCreateBitmap(SIZEL{cx, cy}, stride, BMF_32BPP, BMF_TOPDOWN, base);
  ASSERT_NE(hbm, nullptr);
  SURFOBJ* so = EngLockSurface(reinterpret_cast<HSURF>(hbm));
  ASSERT_NE(so, nullptr);
  BRUSHOBJ brush{0x11223344, nullptr, 0};
  RECTL fill{2, 1, 6, 3};
  ASSERT_TRUE(EngBitBlt(so, nullptr, nullptr, nullptr, nullptr, &fill, nullptr, nullptr, &brush,
                        nullptr, 0xF0F0));
  EXPECT_GT(memory.writes, 0);
  // Only the touched rectangle changed.
  for (LONG y = 0; y < cy; ++y)
    for (LONG x = 0; x < cx; ++x) {
      uint32_t v;
      std::memcpy(&v, &memory.bytes[size_t(y) * stride + 4 * x], 4);
      bool in = x >= 2 && x < 6 && y >= 1 && y < 3;
      ASSERT_EQ(v, in ? 0x11223344u : 0u) << x << "," << y;
    }
  // A copy from the board into a host bitmap reads through the bus.
  TestBitmap host(cx, cy, BMF_32BPP);
  RECTL all{0, 0, cx, cy};
  POINTL zero{0, 0};
  int readsBefore = memory.reads;
  ASSERT_TRUE(EngCopyBits(host.so(), so, nullptr, nullptr, &all, &zero));
  EXPECT_GT(memory.reads, readsBefore);
  EXPECT_EQ(host.Get(3, 2), 0x11223344u);
  EXPECT_EQ(host.Get(6, 2), 0u);
  EngUnlockSurface(so);
  EngDeleteSurface(reinterpret_cast<HSURF>(hbm));
  z9::bus::UnmapDevice(base);
}

}  // namespace
}  // namespace z9::render::test
