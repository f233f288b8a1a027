// The miniport's view of the emulated board (z9::board::Board).
#pragma once

#include "board/board.h"
#include "miniport/board_link.h"
#include "miniport/config.h"

namespace z9::miniport {

class BoardAdapter : public BoardLink {
 public:
  explicit BoardAdapter(board::Board& board) : board_(board) {}
  uint32_t VideoMemorySize() const override { return board_.VideoMemorySize(); }
  void* RegisterAperture() override { return board_.RegisterAperture(); }
  void* CommandWindow() override { return board_.CommandWindow(); }
  void* MapView(uint32_t apertureOffset, uint32_t size) override {
    return board_.MapView(apertureOffset, size);
  }
  void UnmapView(void* view) override { board_.UnmapView(view); }
  bool MapDma(uint32_t bus, void* cpu, uint32_t size) override {
    return board_.MapDma(bus, cpu, size);
  }
  void UnmapDma(uint32_t bus) override { board_.UnmapDma(bus); }
  void SetDisplayTiming(const DisplayTiming& timing) override;
  void SetPowerState(uint32_t state) override;

 private:
  board::Board& board_;
};

// The miniport configuration that describes a board (chip, memory, panel,
// TV, revision); the host adds the rest.
MiniportConfig ConfigForBoard(const board::BoardConfig& board);
board::ChipVariant BoardVariant(Chip chip);

}  // namespace z9::miniport
