// The register-access routines' table of routed address ranges. A device
// registers an address range without backing memory, and every
// READ_REGISTER_* / WRITE_REGISTER_* access inside it is handed to the device
// with the offset from the range's start. A plain dereference of such an
// address faults at once.
#pragma once

#include <cstddef>
#include <cstdint>

#include "bus/bus_device.h"

namespace z9::bus {

// Reserves size bytes of address space (rounded up to whole pages) and
// routes accesses there to device. Returns the range's base, or null.
void* MapDevice(Device* device, size_t size);
// Registers an address range that the caller has already reserved (for
// example part of a larger mapping); the caller keeps ownership of the
// address space. Returns false when no slot is left.
bool MapDeviceAt(Device* device, void* base, size_t size);
// Releases a range made by MapDevice (unmapping it) or by MapDeviceAt
// (leaving the address space to its owner).
void UnmapDevice(void* base);

// The device and offset behind an address, or null when it is plain memory.
Device* Lookup(const volatile void* address, uint32_t* offset);

// A run of bytes at an address, for ReadRuns / WriteRuns.
struct Run {
  const volatile void* address;
  uint32_t bytes;
};
// Moves the runs, one after another, between their addresses and a packed
// buffer: plain memory by copying, device ranges through the device's bulk
// form, one call for each stretch of runs on the same device.
void ReadRuns(const Run* runs, size_t count, void* buffer);
void WriteRuns(const Run* runs, size_t count, const void* buffer);

}  // namespace z9::bus

namespace z9::eng {

// This process's machine: ranges go to the register-access routines above,
// clocks to EngQueryPerformanceCounter.
z9::bus::Host& SystemHost();

}  // namespace z9::eng
