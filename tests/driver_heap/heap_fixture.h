// A PDEV in host memory with a heap over plain memory standing in for video
// memory, an engine device for its HDEV, and a command buffer whose batch is
// empty and whose status register reads idle, so that every idle wait
// returns at once (and frees the deferred list, as on the board).
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/pdev.h"
#include "engine/device.h"
#include "engine/driver_table.h"

namespace z9::test {

enum class Layout { Linear, Tiled };
enum class Alignment { Normal, Wide };

struct HeapConfig {
  LONG bitsPerPixel = 16;
  LONG pitchPixels = 1024;  // MemoryPitchPixels
  LONG memoryRows = 256;    // MemoryRows before the scratch area
  LONG screenWidth = 1024;
  LONG screenHeight = 16;
  Layout layout = Layout::Linear;
  Alignment alignment = Alignment::Normal;
  LONG tiledStride = 8192;
};

// A screen of 2048-byte lines, as wide as its pitch, at a depth and alignment.
inline HeapConfig ScreenOf2048ByteLines(LONG bitsPerPixel, Alignment alignment) {
  HeapConfig config;
  config.bitsPerPixel = bitsPerPixel;
  config.pitchPixels = 2048 / (bitsPerPixel / 8);
  config.screenWidth = config.pitchPixels;
  config.alignment = alignment;
  return config;
}

// Owns the PDEV and everything it points at. The heap is not built here:
// tests call InitOffscreenHeap (and AllocScratchArea) themselves.
class HeapWorld {
 public:
  explicit HeapWorld(const HeapConfig& config);
  ~HeapWorld();
  HeapWorld(const HeapWorld&) = delete;
  HeapWorld& operator=(const HeapWorld&) = delete;

  PDEV* pdev() { return pdev_.get(); }
  ULONG heapBytes() const { return heapBytes_; }
  BYTE* video() { return reinterpret_cast<BYTE*>(video_.data()); }
  ULONG* deferred() { return deferred_.data(); }

 private:
  std::unique_ptr<eng::DriverTable> table_;
  std::unique_ptr<eng::Device> device_;
  std::unique_ptr<PDEV> pdev_;
  std::vector<ULONG> video_;
  std::vector<ULONG> tiledView_;
  std::vector<ULONG> batch_;
  std::vector<ULONG> shadow_;
  std::vector<ULONG> deferred_;
  Z9_COMMAND_BUFFER_CONTROL control_{};
  ULONG status_ = 0;
  ULONG heapBytes_ = 0;
};

// What the heap's lists hold, taken by walking them.
struct HeapCensus {
  ULONG freeNodes = 0;
  ULONG usedNodes = 0;
  ULONG spareNodes = 0;
  ULONG nodeBlocks = 0;
  ULONG freeBytes = 0;
};
HeapCensus TakeCensus(const PDEV* pdev);

// Every invariant of the heap: both lists well linked with the right
// states, free blocks and allocations tiling [0, heapBytes) without overlap
// or gap, no two free blocks adjacent, HeapFreeBytes = heapBytes - pinned
// sizes, and every node of every block on exactly one list.
::testing::AssertionResult HeapIsConsistent(const PDEV* pdev, ULONG heapBytes);

// Fills bytes with a pattern that depends on seed and position.
void FillPattern(BYTE* bytes, ULONG count, ULONG seed);
bool HasPattern(const BYTE* bytes, ULONG count, ULONG seed);

// The allocation ledger is empty (describes what is left otherwise).
::testing::AssertionResult LedgerIsEmpty();

// Base of the heap tests: builds a world, and at the end tears it down and
// checks that nothing the driver or the engine allocated is left.
class HeapTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Builds the world and the heap (InitOffscreenHeap must succeed).
  void Start(const HeapConfig& config = HeapConfig{});
  PDEV* pdev() { return world_->pdev(); }
  ULONG heapBytes() const { return world_->heapBytes(); }
  ::testing::AssertionResult Consistent() { return HeapIsConsistent(pdev(), heapBytes()); }

  std::unique_ptr<HeapWorld> world_;
};

}  // namespace z9::test
