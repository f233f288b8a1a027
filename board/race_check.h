// The checking mode's bookkeeping: what the engine has still to read or
// write in video memory, and the batches it has still to fetch. A CPU access
// to video memory that a command still running (or still waiting) touches,
// or a batch whose words change before the engine has finished with it, is
// a race: real hardware would show a torn picture or run garbage commands.
#pragma once

#include <cstdint>
#include <deque>
#include <span>
#include <vector>

#include "board/fetch.h"
#include "engine2d/engine2d.h"

namespace z9::board {

enum class RaceKind : uint8_t { None, VideoMemory, Batch };

struct RaceReport {
  RaceKind kind = RaceKind::None;
  uint64_t tick = 0;
  uint32_t address = 0;  // video-memory offset, or the batch's bus address
  uint32_t bytes = 0;
};

class RaceCheck {
 public:
  // A command that the engine finishes at tick `end`.
  void AddCommand(uint64_t end, std::span<const Reach> reach);
  // A batch the engine reads until tick `end`: the words as kicked.
  void AddBatch(uint64_t end, uint32_t busAddress, std::vector<uint32_t> words);
  // Drops what is finished at `now`. Returns the batches whose words in DMA
  // memory no longer match what was kicked (each one race).
  uint32_t Retire(uint64_t now, const DmaMap& dma, RaceReport* last);
  // True when a command not finished at `now` touches [address, address + bytes).
  bool Touches(uint64_t now, uint32_t address, uint32_t bytes) const;
  bool Empty() const { return commands_.empty() && batches_.empty(); }

 private:
  struct Command {
    uint64_t end;
    Reach reach;
  };
  struct Batch {
    uint64_t end;
    uint32_t bus;
    std::vector<uint32_t> words;
  };
  std::vector<Command> commands_;
  std::deque<Batch> batches_;  // ascending end
};

// True when bytes [address, address + bytes) of video memory meet the reach.
bool ReachMeets(const Reach& reach, uint32_t address, uint32_t bytes);

}  // namespace z9::board
