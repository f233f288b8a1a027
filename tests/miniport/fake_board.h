// A board stand-in for the miniport's request tests: a register file behind
// the register aperture (32-bit registers, sequencer, CRT controller, DAC),
// a command window that records writes, plain-memory views and a record of
// bus mappings and display timings.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <utility>
#include <vector>

#include "board_link.h"
#include "engine/bus_device.h"

namespace z9::miniport::testing {

// Stands in for the board with plain memory and records, so that request tests can see what the
// miniport did to it. FakeBoard maps a register file and a command window as bus devices and hands
// out their addresses; accesses through those addresses arrive at the Read and Write methods here.
// Values are stored without imitating hardware effects, and the public members let a test preset
// or inspect them.
class FakeRegisters : public bus::Device {
 public:
  uint8_t sr[256] = {};
  uint8_t cr[256] = {};
  uint8_t dac[256][3] = {};
  std::map<uint32_t, uint32_t> mmio;
  uint8_t srIndex = 0, crIndex = 0, dacWrite = 0, dacComponent = 0;

  uint32_t Read(uint32_t offset, unsigned size) override {
    if (size == 1) {
      switch (offset) {
        case 0x83C4: return srIndex;
        case 0x83C5: return sr[srIndex];
        case 0x83D4: return crIndex;
        case 0x83D5: return cr[crIndex];
        default: break;
      }
    }
    auto r = mmio.find(offset);
    // A register that was never written reads as 0. Lookup is by exact offset, so a byte inside a
    // wider register is not found through that register.
    return r == mmio.end() ? 0 : r->second;
  }
  void Write(uint32_t offset, unsigned size, uint32_t value) override {
    // A 16-bit write carries the index in its low byte and the data in its high byte: 0x5A8A at
    // 0x83C4 stores 0x5A in sr[0x8A]. The index has to go first.
    if (size == 2 && (offset == 0x83C4 || offset == 0x83D4)) {
      Write(offset, 1, value & 0xFF);
      Write(offset + 1, 1, value >> 8);
      return;
    }
    if (size == 1) {
      switch (offset) {
        case 0x83C4: srIndex = uint8_t(value); return;
        case 0x83C5: sr[srIndex] = uint8_t(value); return;
        case 0x83D4: crIndex = uint8_t(value); return;
        case 0x83D5: cr[crIndex] = uint8_t(value); return;
        case 0x83C8: dacWrite = uint8_t(value), dacComponent = 0; return;
        case 0x83C9:
          dac[dacWrite][dacComponent] = uint8_t(value);
          // Three data writes fill one entry, then the next is selected; after 255 the 8-bit index
          // wraps to 0 and stays within the array.
          if (++dacComponent == 3) dacComponent = 0, ++dacWrite;
          return;
        default: break;
      }
    }
    mmio[offset] = value;
  }
};

class RecordingWindow : public bus::Device {
 public:
  std::vector<std::pair<uint32_t, uint32_t>> writes;
  uint32_t Read(uint32_t, unsigned) override { return 0; }
  void Write(uint32_t offset, unsigned, uint32_t value) override {
    writes.push_back({offset, value});
  }
};

class FakeBoard : public BoardLink {
 public:
  explicit FakeBoard(uint32_t memoryBytes) : memoryBytes_(memoryBytes) {
    aperture_ = bus::MapDevice(&registers, 0x80000);
    window_ = bus::MapDevice(&window, 0x1000);
  }
  ~FakeBoard() override {
    bus::UnmapDevice(aperture_);
    bus::UnmapDevice(window_);
    // Frees the views still mapped. UnmapView erases its entry, so none is freed twice.
    for (auto& [view, size] : views) std::free(view);
  }

  uint32_t VideoMemorySize() const override { return memoryBytes_; }
  void* RegisterAperture() override { return aperture_; }
  void* CommandWindow() override { return window_; }
  void* MapView(uint32_t offset, uint32_t size) override {
    // Every view is its own zeroed block; two views of one offset do not share contents.
    void* view = std::calloc(1, size);
    views[view] = offset;
    return view;
  }
  void UnmapView(void* view) override {
    views.erase(view);
    std::free(view);
  }
  bool MapDma(uint32_t bus, void* cpu, uint32_t size) override {
    // Mapping a bus address again replaces its earlier record.
    dma[bus] = {cpu, size};
    return true;
  }
  void UnmapDma(uint32_t bus) override { dma.erase(bus); }
  void SetDisplayTiming(const DisplayTiming& t) override { timings.push_back(t); }
  void SetPowerState(uint32_t state) override { power = state; }

  FakeRegisters registers;
  RecordingWindow window;
  std::map<void*, uint32_t> views;
  std::map<uint32_t, std::pair<void*, uint32_t>> dma;
  std::vector<DisplayTiming> timings;
  uint32_t power = 1;

 private:
  uint32_t memoryBytes_;
  void* aperture_;
  void* window_;
};

}  // namespace z9::miniport::testing
