#include "engine2d/engine2d.h"

namespace z9::board {

struct Engine2D::Command {};

Engine2D::Engine2D(uint8_t* videoMemory, uint32_t videoMemorySize)
    : mem_(videoMemory), memSize_(videoMemorySize) {}

void Engine2D::SetGlobalDescriptor(uint32_t base, uint32_t descriptorWord) {
  global_ = DecodeDescriptor(base, descriptorWord);
}

uint64_t Engine2D::Execute(const uint32_t* words, size_t count) {
  // First increment: only no-ops execute; every other command is refused.
  uint64_t cycles = 0;
  for (size_t i = 0; i < count; ++i) {
    cycles += kCommandCycles + 1;
    if (words[i] == GE_NOP) continue;
    ++faults_;
    lastFault_ = Fault::UnknownOperation;
    break;
  }
  return cycles;
}

}  // namespace z9::board
