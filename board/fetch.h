// Command fetch: the command window, bus-address translation of the DMA
// memory the miniport shares, and the engine's busy timeline.
//
// Command-window map (offsets in the second range; 32-bit writes only):
//   0x00  control word 0x98400000 | slot index (bits 0-11). Starts a kick;
//         written alone it only resets the window (the mode-set path does so).
//   0x10  fetch header, must be 0x96010051
//   0x20  bus address of the batch (8-byte aligned) | 1 (bit 0: valid)
//   0x30  0xA8000000 | (batch length in 8-byte units - 1) in bits 0-11:
//         the fetch starts; the engine reads the batch by bus address and
//         executes it. A batch kicked while the engine is busy waits for
//         the ones before it.
// A write out of this order, a wrong constant, a batch outside the shared DMA
// memory or a read of the window counts one fetch fault; a faulty kick
// executes nothing.
//
// Shadow status page (register 0x48C0C: bus address with bit 0 enable),
// written whenever the engine starts a batch:
//   dword 0  number of batches started since the board was made
//   dword 1  bits 16-27 the slot of the batch started last: the slot being
//            worked on while busy, the last slot worked on when idle
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

namespace z9::board {

namespace window {
inline constexpr uint32_t kControl = 0x00;
inline constexpr uint32_t kHeader = 0x10;
inline constexpr uint32_t kAddress = 0x20;
inline constexpr uint32_t kLength = 0x30;
inline constexpr uint32_t kSize = 0x40;
inline constexpr uint32_t kControlValue = 0x98400000;
inline constexpr uint32_t kControlMask = 0xFFFFF000;
inline constexpr uint32_t kSlotMask = 0x00000FFF;
inline constexpr uint32_t kHeaderValue = 0x96010051;
inline constexpr uint32_t kAddressValid = 0x1;
inline constexpr uint32_t kLengthValue = 0xA8000000;
inline constexpr uint32_t kLengthMask = 0x00000FFF;
}  // namespace window

namespace shadow {
inline constexpr uint32_t kEnable = 0x1;
inline constexpr uint32_t kAddressMask = 0xFFFFFFE0;
inline constexpr uint32_t kSlotShift = 16;
inline constexpr uint32_t kBytes = 8;
}  // namespace shadow

enum class FetchFault : uint8_t {
  None,
  OutOfOrder,      // a window write that does not continue the sequence
  BadControl,      // control word without 0x98400000
  BadHeader,       // offset 0x10 not 0x96010051
  BadAddress,      // address without its valid bit or not 8-byte aligned
  BadLength,       // offset 0x30 without 0xA8000000
  Abandoned,       // a new control word after a kick had begun
  BadAccess,       // a read of the window or an access other than 32 bits
  NotMapped,       // the batch is not in shared DMA memory
  ShadowNotMapped, // the shadow status page is not in shared DMA memory
};

const char* FetchFaultName(FetchFault fault);

// Host memory shared with the board, by bus address.
class DmaMap {
 public:
  bool Map(uint32_t busAddress, void* cpu, uint32_t size);
  void Unmap(uint32_t busAddress);
  // CPU address of [bus, bus + size) when one region holds it all, else null.
  uint8_t* Translate(uint32_t busAddress, uint32_t size) const;

 private:
  struct Region {
    uint32_t bus;
    uint8_t* cpu;
    uint32_t size;
  };
  std::vector<Region> regions_;
};

struct Kick {
  uint32_t slot = 0;
  uint32_t busAddress = 0;
  uint32_t bytes = 0;
};

// Decodes the four window writes of a kick.
class CommandWindowDecoder {
 public:
  // Returns the kick when the write at 0x30 completes a valid sequence.
  std::optional<Kick> Write(uint32_t offset, uint32_t value, FetchFault* fault);
  void Reset() { step_ = Step::Idle; }

 private:
  enum class Step : uint8_t { Idle, Control, Header, Address };
  Step step_ = Step::Idle;
  Kick kick_;
};

// The batches handed to the engine, in board ticks. A batch kicked while the
// engine is busy waits for the ones before it: it starts when the previous
// one finishes and runs for its cost. The slot the engine works on (what the
// shadow page shows) is that of the batch started last.
class EngineTimeline {
 public:
  struct Run {
    uint64_t start = 0;
    uint64_t finish = 0;
    uint32_t slot = 0;
  };
  // The tick at which a batch kicked now would start.
  uint64_t FreeAt(uint64_t now) const;
  Run Add(uint64_t now, uint64_t cycles, uint32_t slot);
  uint32_t Pending(uint64_t now) const;
  // The first finish after now, if any batch is still running.
  std::optional<uint64_t> NextFinish(uint64_t now) const;
  // The first start after now, if a batch is still waiting.
  std::optional<uint64_t> NextStart(uint64_t now) const;
  // Batches started by tick `now` since the board was made, and the slot of
  // the last of them (0 before the first).
  uint64_t Started(uint64_t now) const;
  uint32_t SlotAt(uint64_t now) const;
  void Reset() { runs_.clear(); }

 private:
  void Retire(uint64_t now);
  std::deque<Run> runs_;  // ascending; every run that has not finished, and the last started
  uint64_t retired_ = 0;  // runs dropped from the front
};

}  // namespace z9::board
