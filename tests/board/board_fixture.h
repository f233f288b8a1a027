// Shared helpers of the board tests: bus access to a board's registers, a
// command buffer in DMA memory and the kick sequence.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "board/board.h"
#include "ddi/bus.h"

namespace z9::board::test {

inline constexpr uint32_t kSlotBytes = 8192;

inline BoardConfig Config(ChipVariant variant, uint32_t videoMemory = 16u << 20) {
  BoardConfig c;
  c.variant = variant;
  c.videoMemorySize = videoMemory;
  return c;
}

inline DisplayMode Mode(uint32_t width, uint32_t height, uint32_t bpp, uint32_t refresh = 60) {
  DisplayMode m;
  m.width = width;
  m.height = height;
  m.bitsPerPixel = bpp;
  m.refreshHz = refresh;
  return m;
}
inline constexpr uint32_t kNop = 0xC0000000;

// Page-aligned host memory shared with the board by bus address.
class DmaBuffer {
 public:
  DmaBuffer(Board& board, uint32_t busAddress, uint32_t size)
      : board_(board), bus_(busAddress), size_(size),
        mem_(static_cast<uint8_t*>(std::aligned_alloc(4096, size))) {
    std::memset(mem_, 0, size);
    board_.MapDma(bus_, mem_, size);
  }
  ~DmaBuffer() {
    board_.UnmapDma(bus_);
    std::free(mem_);
  }
  uint8_t* cpu() const { return mem_; }
  uint32_t bus() const { return bus_; }
  uint32_t Dword(uint32_t index) const {
    uint32_t v;
    std::memcpy(&v, mem_ + 4 * index, 4);
    return v;
  }

 private:
  Board& board_;
  uint32_t bus_, size_;
  uint8_t* mem_;
};

class Bus {
 public:
  explicit Bus(Board& board) : board_(board), regs_(static_cast<uint8_t*>(board.RegisterAperture())),
                               window_(static_cast<uint8_t*>(board.CommandWindow())) {}
  void W32(uint32_t off, uint32_t v) { WRITE_REGISTER_ULONG(reinterpret_cast<ULONG*>(regs_ + off), v); }
  uint32_t R32(uint32_t off) { return READ_REGISTER_ULONG(reinterpret_cast<ULONG*>(regs_ + off)); }
  void W16(uint32_t off, uint16_t v) { WRITE_REGISTER_USHORT(reinterpret_cast<USHORT*>(regs_ + off), v); }
  void W8(uint32_t off, uint8_t v) { WRITE_REGISTER_UCHAR(regs_ + off, v); }
  uint8_t R8(uint32_t off) { return READ_REGISTER_UCHAR(regs_ + off); }
  void SetCr(uint8_t index, uint8_t value) { W16(0x83D4, static_cast<uint16_t>(value << 8 | index)); }
  void SetSr(uint8_t index, uint8_t value) { W16(0x83C4, static_cast<uint16_t>(value << 8 | index)); }
  uint8_t Cr(uint8_t index) { W8(0x83D4, index); return R8(0x83D5); }
  uint8_t Sr(uint8_t index) { W8(0x83C4, index); return R8(0x83C5); }
  bool InRetrace() {
    const bool bit = R8(0x83DA) & 0x08;
    return board_.Config().variant == ChipVariant::C ? bit : !bit;
  }
  bool Idle() { return (R32(0x48C60) & 0x05FFFFFF) == 0x05E00000; }
  // Spins until idle; returns the number of status reads (bounded).
  int WaitIdle(int limit = 100000) {
    int n = 0;
    while (!Idle() && n < limit) ++n;
    return n;
  }
  void Window(uint32_t off, uint32_t v) { WRITE_REGISTER_ULONG(reinterpret_cast<ULONG*>(window_ + off), v); }

 private:
  Board& board_;
  uint8_t* regs_;
  uint8_t* window_;
};

// A command buffer of `slots` slots and a shadow status page, set up as the
// driver does it, with the kick sequence of the command window.
class CommandBuffer {
 public:
  static constexpr uint32_t kBufferBus = 0x10000000;
  static constexpr uint32_t kShadowBus = 0x20000000;

  CommandBuffer(Board& board, uint32_t slots)
      : bus_(board), buffer_(board, kBufferBus, slots * kSlotBytes), shadow_(board, kShadowBus, 4096),
        slots_(slots) {
    bus_.W32(0x48C0C, (kShadowBus & ~0x1Eu) | 1);
  }
  // Writes `words` into the slot's command area, pads to 32 bytes with
  // no-ops and makes the four window writes; returns the padded length.
  uint32_t Kick(uint32_t slot, const std::vector<uint32_t>& words) {
    std::vector<uint32_t> w = words;
    while ((w.size() * 4) % 32) w.push_back(kNop);
    std::memcpy(buffer_.cpu() + slot * kSlotBytes + 32, w.data(), w.size() * 4);
    const uint32_t padded = static_cast<uint32_t>(w.size() * 4);
    bus_.Window(0x00, 0x98400000 | slot);
    bus_.Window(0x10, 0x96010051);
    bus_.Window(0x20, (kBufferBus + 32 + slot * kSlotBytes) | 1);
    bus_.Window(0x30, 0xA8000000 | ((padded >> 3) - 1));
    return padded;
  }
  uint32_t ShadowSlot() const { return (shadow_.Dword(1) >> 16) & 0xFFF; }
  // The slot word read as the driver reads it, through the register-access
  // routines (the board sees the read, so a spin on it advances the clock).
  uint32_t ReadShadowSlot() const {
    return (READ_REGISTER_ULONG(reinterpret_cast<ULONG*>(shadow_.cpu() + 4)) >> 16) & 0xFFF;
  }
  // The command area of a slot.
  uint32_t* Commands(uint32_t slot) const {
    return reinterpret_cast<uint32_t*>(buffer_.cpu() + slot * kSlotBytes + 32);
  }
  uint32_t slots() const { return slots_; }
  Bus& bus() { return bus_; }

 private:
  Bus bus_;
  DmaBuffer buffer_;
  DmaBuffer shadow_;
  uint32_t slots_;
};

// Global descriptor for a linear screen of `pitchPixels` at `bpp`.
inline void SetScreenDescriptor(Bus& bus, uint32_t pitchPixels, uint32_t bpp) {
  bus.W32(0x8168, 0);
  bus.W32(0x816C, pitchPixels | bpp << 16 | 9);
}

}  // namespace z9::board::test
