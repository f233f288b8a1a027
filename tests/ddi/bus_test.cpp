// The register-access routines hand accesses inside a registered range to
// its device and treat every other address as plain memory.
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <vector>

#include "ddi/bus.h"
#include "engine/bus_device.h"

namespace {

// Exercises the register-access routines against a device that logs what reaches it. A test maps
// the device, reads or writes through the returned base, then compares the logged offset, size and
// value with what it sent. Reads are logged with value 0 and answered with a pattern mixed from
// the offset. The mapping refers to the device by pointer, so the device is declared first and the
// range is unmapped before it goes out of scope.
class RecordingDevice : public z9::bus::Device {
 public:
  struct Access {
    bool write;
    uint32_t offset;
    unsigned size;
    uint32_t value;
  };
  std::vector<Access> log;
  uint32_t Read(uint32_t offset, unsigned size) override {
    log.push_back({false, offset, size, 0});
    // The shift runs before the XOR and needs a size of 1, 2 or 4, since 0 would shift by 32. A
    // byte read at 0x83DA gives 0xA5 ^ 0x83DA = 0x837F, which the caller sees as 0x7F.
    return 0xA5A5A5A5u >> (32 - 8 * size) ^ offset;
  }
  void Write(uint32_t offset, unsigned size, uint32_t value) override {
    log.push_back({true, offset, size, value});
  }
};

TEST(Bus, RoutesAccessesInsideARegisteredRange) {
  RecordingDevice device;
  auto* base = static_cast<uint8_t*>(z9::bus::MapDevice(&device, 0x10000));
  ASSERT_NE(base, nullptr);
  WRITE_REGISTER_USHORT(reinterpret_cast<volatile USHORT*>(base + 0x83D4), 0x1245);
  WRITE_REGISTER_ULONG(reinterpret_cast<volatile ULONG*>(base + 0x8128), 0xFFFFFFFF);
  EXPECT_EQ(READ_REGISTER_UCHAR(base + 0x83DA), (0xA5u ^ 0x83DAu) & 0xFFu);
  ASSERT_EQ(device.log.size(), 3u);
  EXPECT_TRUE(device.log[0].write);
  EXPECT_EQ(device.log[0].offset, 0x83D4u);
  EXPECT_EQ(device.log[0].size, 2u);
  EXPECT_EQ(device.log[0].value, 0x1245u);
  EXPECT_EQ(device.log[1].offset, 0x8128u);
  EXPECT_EQ(device.log[1].size, 4u);
  EXPECT_FALSE(device.log[2].write);
  EXPECT_EQ(device.log[2].size, 1u);
  z9::bus::UnmapDevice(base);
}

TEST(Bus, BufferFormsVisitConsecutiveAddresses) {
  RecordingDevice device;
  auto* base = static_cast<uint8_t*>(z9::bus::MapDevice(&device, 4096));
  const ULONG words[3] = {1, 2, 3};
  WRITE_REGISTER_BUFFER_ULONG(reinterpret_cast<volatile ULONG*>(base + 16), words, 3);
  // Fatal on mismatch, because the loop below indexes three entries.
  ASSERT_EQ(device.log.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(device.log[i].offset, 16u + 4 * i);
    EXPECT_EQ(device.log[i].value, words[i]);
  }
  z9::bus::UnmapDevice(base);
}

TEST(Bus, PlainMemoryOutsideAnyRange) {
  std::vector<ULONG> memory(8, 0);
  WRITE_REGISTER_ULONG(&memory[2], 0xDEADBEEF);
  EXPECT_EQ(memory[2], 0xDEADBEEFu);
  EXPECT_EQ(READ_REGISTER_ULONG(&memory[2]), 0xDEADBEEFu);
  const UCHAR bytes[5] = {9, 8, 7, 6, 5};
  // Five bytes run past memory[4] into memory[5], so the length is not a whole number of ULONGs.
  WRITE_REGISTER_BUFFER_UCHAR(reinterpret_cast<volatile UCHAR*>(&memory[4]), bytes, 5);
  UCHAR back[5];
  READ_REGISTER_BUFFER_UCHAR(reinterpret_cast<volatile UCHAR*>(&memory[4]), back, 5);
  EXPECT_EQ(std::memcmp(back, bytes, 5), 0);
}

TEST(Bus, AnUnmappedRangeIsNoLongerRouted) {
  RecordingDevice device;
  void* base = z9::bus::MapDevice(&device, 4096);
  uint32_t offset = 0;
  EXPECT_EQ(z9::bus::Lookup(static_cast<uint8_t*>(base) + 8, &offset), &device);
  EXPECT_EQ(offset, 8u);
  z9::bus::UnmapDevice(base);
  EXPECT_EQ(z9::bus::Lookup(static_cast<uint8_t*>(base) + 8, &offset), nullptr);
}

TEST(BusDeathTest, APlainDereferenceOfARegisteredRangeFaults) {
  RecordingDevice device;
  auto* base = static_cast<volatile uint32_t*>(z9::bus::MapDevice(&device, 4096));
  // The read runs in a child process, so this process survives to unmap the range.
  EXPECT_DEATH({ (void)*base; }, "");
  z9::bus::UnmapDevice(const_cast<uint32_t*>(base));
}

}  // namespace
