/*
 * Sends register accesses to the device that claims the address, and accesses to other addresses
 * to ordinary memory. MapDevice and MapDeviceAt fill slots of one fixed table through Register,
 * and UnmapDevice empties them, all under a mutex. Lookup scans the table without that lock, so
 * the fields it reads are atomics, stored in a set order. The register entry points and the run
 * movers begin with a Lookup, then call the device with an offset or touch the memory directly.
 */
#include "engine/bus_device.h"

#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <vector>

#include "ddi/bus.h"

namespace z9::bus {
namespace {

// A slot is free when device is null. Lookup reads the atomic fields without g_mutex; owned is
// read and written only while the mutex is held.
struct Range {
  bool owned = false;  // the range's address space was reserved by MapDevice
  std::atomic<uintptr_t> base{0};
  std::atomic<uintptr_t> size{0};
  std::atomic<Device*> device{nullptr};
};

constexpr int kMaxRanges = 32;
Range g_ranges[kMaxRanges];
// Only grows: UnmapDevice leaves it alone, so Lookup may pass over emptied slots, and Register
// refills the lowest free one first.
std::atomic<int> g_used{0};  // slots [0, g_used) may be in use
std::mutex g_mutex;

// Rounds up by integer division: with 4096-byte pages, 5000 becomes 8192 and 4096 stays 4096.
size_t RoundToPages(size_t size) {
  size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  return (size + page - 1) / page * page;
}

}  // namespace

namespace {

enum class Direction { kRead, kWrite };

// Groups neighbouring runs by device. Two runs on one device, a plain one and another on that
// device become a call with two spans, a memcpy and a call with one span. The buffer moves on by
// each group's bytes, which keeps it packed.
void MoveRuns(const Run* runs, size_t count, uint8_t* buffer, Direction direction) {
  // Kept between calls, so that a bulk move allocates nothing once warm.
  thread_local std::vector<Device::Span> spans;
  size_t i = 0;
  while (i < count) {
    uint32_t offset = 0;
    Device* device = Lookup(runs[i].address, &offset);
    if (!device) {
      auto* plain = const_cast<uint8_t*>(static_cast<const volatile uint8_t*>(runs[i].address));
      if (direction == Direction::kRead)
        std::memcpy(buffer, plain, runs[i].bytes);
      else
        std::memcpy(plain, buffer, runs[i].bytes);
      buffer += runs[i].bytes;
      ++i;
      continue;
    }
    spans.clear();
    size_t bytes = 0;
    for (; i < count; ++i) {
      uint32_t o = 0;
      if (Lookup(runs[i].address, &o) != device) break;
      spans.push_back(Device::Span{o, runs[i].bytes});
      bytes += runs[i].bytes;
    }
    if (direction == Direction::kRead)
      device->ReadSpans(spans.data(), spans.size(), buffer);
    else
      device->WriteSpans(spans.data(), spans.size(), buffer);
    buffer += bytes;
  }
}

}  // namespace

void ReadRuns(const Run* runs, size_t count, void* buffer) {
  MoveRuns(runs, count, static_cast<uint8_t*>(buffer), Direction::kRead);
}

void WriteRuns(const Run* runs, size_t count, const void* buffer) {
  MoveRuns(runs, count, static_cast<uint8_t*>(const_cast<void*>(buffer)), Direction::kWrite);
}

namespace {
bool Register(Device* device, void* base, size_t size, bool owned) {
  std::lock_guard<std::mutex> lock(g_mutex);
  for (int i = 0; i < kMaxRanges; ++i) {
    if (g_ranges[i].device.load() == nullptr) {
      g_ranges[i].owned = owned;
      g_ranges[i].base.store(reinterpret_cast<uintptr_t>(base));
      g_ranges[i].size.store(size);
      // Stored after base and size, so that the slot does not count as taken until its range is in
      // place.
      g_ranges[i].device.store(device, std::memory_order_release);
      if (i >= g_used.load()) g_used.store(i + 1, std::memory_order_release);
      return true;
    }
  }
  return false;
}
}  // namespace

void* MapDevice(Device* device, size_t size) {
  if (!device || size == 0) return nullptr;
  size = RoundToPages(size);
  void* base = mmap(nullptr, size, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (base == MAP_FAILED) return nullptr;
  // With the table full the reservation is given back, since no slot would remember it for
  // UnmapDevice.
  if (!Register(device, base, size, true)) {
    munmap(base, size);
    return nullptr;
  }
  return base;
}

bool MapDeviceAt(Device* device, void* base, size_t size) {
  if (!device || !base || size == 0) return false;
  return Register(device, base, size, false);
}

// base must be the exact start of a range; an address inside one, or an unknown address, matches
// no slot and the call does nothing.
void UnmapDevice(void* base) {
  std::lock_guard<std::mutex> lock(g_mutex);
  for (int i = 0; i < g_used.load(); ++i) {
    if (g_ranges[i].device.load() && g_ranges[i].base.load() == reinterpret_cast<uintptr_t>(base)) {
      size_t size = g_ranges[i].size.load();
      bool owned = g_ranges[i].owned;
      g_ranges[i].device.store(nullptr);
      g_ranges[i].size.store(0);
      g_ranges[i].base.store(0);
      if (owned) munmap(base, size);
      return;
    }
  }
}

Device* Lookup(const volatile void* address, uint32_t* offset) {
  uintptr_t a = reinterpret_cast<uintptr_t>(address);
  int used = g_used.load(std::memory_order_acquire);
  for (int i = 0; i < used; ++i) {
    uintptr_t base = g_ranges[i].base.load(std::memory_order_acquire);
    // The subtraction is unsigned, so one comparison checks both ends: an address below base wraps
    // to a huge value and fails. For base 0x1000 and size 0x100, 0x10FF gives 0xFF and matches,
    // while 0x1100 gives 0x100 and does not. A size of 0 matches nothing.
    if (a - base < g_ranges[i].size.load(std::memory_order_relaxed)) {
      Device* d = g_ranges[i].device.load(std::memory_order_acquire);
      if (d) {
        *offset = static_cast<uint32_t>(a - base);
        return d;
      }
    }
  }
  return nullptr;
}

}  // namespace z9::bus

using z9::bus::Device;
using z9::bus::Lookup;

namespace {

template <typename T>
T ReadOne(volatile T* reg) {
  uint32_t offset;
  if (Device* d = Lookup(reg, &offset)) return static_cast<T>(d->Read(offset, sizeof(T)));
  return *reg;
}

template <typename T>
void WriteOne(volatile T* reg, T value) {
  uint32_t offset;
  if (Device* d = Lookup(reg, &offset)) {
    d->Write(offset, sizeof(T), value);
    return;
  }
  *reg = value;
}

// count is in elements of T, not bytes. Only the first address is looked up, so a block has to lie
// wholly within one device range or wholly in plain memory.
template <typename T>
void ReadMany(volatile T* reg, T* buffer, ULONG count) {
  uint32_t offset;
  if (Device* d = Lookup(reg, &offset)) {
    d->ReadBlock(offset, sizeof(T), buffer, count);
    return;
  }
  std::memcpy(buffer, const_cast<T*>(reg), count * sizeof(T));
}

template <typename T>
void WriteMany(volatile T* reg, const T* buffer, ULONG count) {
  uint32_t offset;
  if (Device* d = Lookup(reg, &offset)) {
    d->WriteBlock(offset, sizeof(T), buffer, count);
    return;
  }
  std::memcpy(const_cast<T*>(reg), buffer, count * sizeof(T));
}

}  // namespace

extern "C" {
UCHAR READ_REGISTER_UCHAR(volatile UCHAR* r) { return ReadOne(r); }
USHORT READ_REGISTER_USHORT(volatile USHORT* r) { return ReadOne(r); }
ULONG READ_REGISTER_ULONG(volatile ULONG* r) { return ReadOne(r); }
void WRITE_REGISTER_UCHAR(volatile UCHAR* r, UCHAR v) { WriteOne(r, v); }
void WRITE_REGISTER_USHORT(volatile USHORT* r, USHORT v) { WriteOne(r, v); }
void WRITE_REGISTER_ULONG(volatile ULONG* r, ULONG v) { WriteOne(r, v); }
void READ_REGISTER_BUFFER_UCHAR(volatile UCHAR* r, UCHAR* b, ULONG n) { ReadMany(r, b, n); }
void READ_REGISTER_BUFFER_USHORT(volatile USHORT* r, USHORT* b, ULONG n) { ReadMany(r, b, n); }
void READ_REGISTER_BUFFER_ULONG(volatile ULONG* r, ULONG* b, ULONG n) { ReadMany(r, b, n); }
void WRITE_REGISTER_BUFFER_UCHAR(volatile UCHAR* r, const UCHAR* b, ULONG n) { WriteMany(r, b, n); }
void WRITE_REGISTER_BUFFER_USHORT(volatile USHORT* r, const USHORT* b, ULONG n) { WriteMany(r, b, n); }
void WRITE_REGISTER_BUFFER_ULONG(volatile ULONG* r, const ULONG* b, ULONG n) { WriteMany(r, b, n); }
}
