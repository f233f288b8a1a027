// What a device plugged into the machine sees of it: the register-access
// routines route every READ_REGISTER_* / WRITE_REGISTER_* access inside an
// address range a device has attached to that device, with the offset from
// the range's start, and the machine takes the device's clock as its
// performance counter. Devices implement Device and Clock; the host that
// assembles the machine implements Host. Neither side sees the other's
// internals: the board knows no engine, the engine no board.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace z9::bus {

class Device {
 public:
  virtual ~Device() = default;
  // size is 1, 2 or 4; the value is in the low bits.
  virtual uint32_t Read(uint32_t offset, unsigned size) = 0;
  virtual void Write(uint32_t offset, unsigned size, uint32_t value) = 0;
  // Consecutive accesses of one size; the default loops over Read/Write.
  virtual void ReadBlock(uint32_t offset, unsigned size, void* buffer, uint32_t count) {
    auto* out = static_cast<uint8_t*>(buffer);
    for (uint32_t i = 0; i < count; ++i, offset += size, out += size) {
      const uint32_t v = Read(offset, size);
      std::memcpy(out, &v, size);
    }
  }
  virtual void WriteBlock(uint32_t offset, unsigned size, const void* buffer, uint32_t count) {
    auto* in = static_cast<const uint8_t*>(buffer);
    for (uint32_t i = 0; i < count; ++i, offset += size, in += size) {
      uint32_t v = 0;
      std::memcpy(&v, in, size);
      Write(offset, size, v);
    }
  }
  // Runs of bytes at offsets, packed one after another in buffer: the bulk
  // form, which a device serves under one lock. The default loops over
  // ReadBlock / WriteBlock.
  struct Span {
    uint32_t offset;
    uint32_t bytes;
  };
  virtual void ReadSpans(const Span* spans, size_t count, uint8_t* buffer) {
    for (size_t i = 0; i < count; buffer += spans[i].bytes, ++i)
      ReadBlock(spans[i].offset, 1, buffer, spans[i].bytes);
  }
  virtual void WriteSpans(const Span* spans, size_t count, const uint8_t* buffer) {
    for (size_t i = 0; i < count; buffer += spans[i].bytes, ++i)
      WriteBlock(spans[i].offset, 1, buffer, spans[i].bytes);
  }
};

// A device's time base. Read advances it by one tick, so that even a loop on
// the counter alone makes progress.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual uint64_t Read() = 0;
  virtual uint64_t Frequency() const = 0;  // ticks per second
};

// The machine a device is plugged into.
class Host {
 public:
  virtual ~Host() = default;
  // Reserves size bytes of address space (whole pages) without backing
  // memory and routes accesses there to device. Returns the base, or null.
  virtual void* MapDevice(Device* device, size_t size) = 0;
  // Routes a range the device has reserved itself (part of a larger mapping);
  // the device keeps the address space. False when no range is left.
  virtual bool MapDeviceAt(Device* device, void* base, size_t size) = 0;
  // Releases a range made by either call.
  virtual void UnmapDevice(void* base) = 0;
  // The newest attached clock is the performance counter until it detaches.
  virtual void AttachClock(Clock* clock) = 0;
  virtual void DetachClock(Clock* clock) = 0;
};

}  // namespace z9::bus
