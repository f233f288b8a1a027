// A scripted miniport and register aperture for driver unit tests: modes,
// hardware information, registry values, a command buffer and status page in
// host memory, registers that record every write, and per-request failures.
// The real board and miniport are exercised by the integration tests.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "ddi/video.h"
#include "ddi/winddi.h"
#include "engine/bus_device.h"
#include "engine/io_device.h"

namespace z9test {

// Records register writes; reads come from a register file. The engine
// status reads idle, the shadow slot field follows kicks.
class FakeRegisters : public z9::bus::Device {
 public:
  struct Write {
    uint32_t offset;
    unsigned size;
    uint32_t value;
  };
  std::vector<Write> writes;
  std::map<uint32_t, uint32_t> values;  // 32-bit registers
  uint8_t sr[256] = {};
  uint8_t cr[256] = {};
  uint8_t inputStatus = 0x08;
  uint32_t status = 0x05E00000;

  uint32_t Read(uint32_t offset, unsigned size) override;
  void Write(uint32_t offset, unsigned size, uint32_t value) override;
  // The indexed-register writes in order, as (port index, data) pairs.
  std::vector<std::pair<int, int>> IndexedWrites(uint32_t port) const;

 private:
  uint8_t srIndex_ = 0, crIndex_ = 0;
};

// Records the four kick writes; the status page's slot field is set to the
// slot of each completed batch.
class FakeCommandWindow : public z9::bus::Device {
 public:
  std::vector<std::pair<uint32_t, uint32_t>> writes;  // offset, value
  volatile uint32_t* shadow = nullptr;
  uint32_t Read(uint32_t, unsigned) override { return 0; }
  void Write(uint32_t offset, unsigned, uint32_t value) override;
};

class FakeMiniport : public z9::eng::IoDevice {
 public:
  FakeMiniport();
  ~FakeMiniport() override;
  HANDLE handle() const { return handle_; }

  std::vector<VIDEO_MODE_INFORMATION> modes;
  ULONG modeEntryLength = sizeof(VIDEO_MODE_INFORMATION);
  ULONG hardwareInfo[Z9_HARDWARE_INFO_DWORDS] = {};
  std::map<std::u16string, ULONG> registry;  // key\value -> data
  bool registryLeavesStatus = false;  // QueryRegistryDword does not write the status dword
  ULONG commandBufferBytes = 8192 * 4;
  std::vector<ULONG> requests;               // every code received, in order
  std::map<ULONG, int> failures;             // code -> number of times to fail (-1 always)
  std::map<ULONG, int> failAfter;            // code -> successes before it fails once
  // Whether this request fails now by failures or failAfter (counting it).
  bool FailsNow(ULONG code);
  ULONG currentMode = 0xFFFFFFFF;
  std::vector<uint8_t> videoMemory;

  FakeRegisters registers;
  FakeCommandWindow window;
  uint8_t* mmio = nullptr;
  uint8_t* commandWindow = nullptr;
  std::vector<uint32_t> commandBuffer;  // slots, 4-byte aligned
  Z9_COMMAND_BUFFER_CONTROL control = {};
  uint32_t shadowPage[1024] = {};
  ULONG lastCommandBufferMp = 0xFFFFFFFF;

  ULONG IoControl(ULONG code, void* in, ULONG inSize, void* out, ULONG outSize,
                  ULONG* returned) override;

  // A mode record with sensible defaults.
  static VIDEO_MODE_INFORMATION Mode(ULONG index, ULONG width, ULONG height, ULONG bpp, ULONG hz,
                                     ULONG attributes = 0x2000);
  int Count(ULONG code) const;

 private:
  HANDLE handle_;
};

std::u16string RegistryName(const WCHAR* key, const WCHAR* value);

}  // namespace z9test
