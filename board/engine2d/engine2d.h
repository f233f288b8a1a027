// The board's 2D engine: executes batches of command words (commands.h)
// against video memory.
//
// Engine state that persists between commands and between batches: the
// global descriptor (from the base and descriptor registers), the primary and
// secondary descriptors loaded by commands, the last colour words sent
// (continuation line commands without colour words reuse them) and the fault
// counter. A command is decoded and its whole reach checked against video
// memory before any pixel is written; a malformed command, or one that would
// touch bytes outside video memory, writes nothing and counts one fault.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>

#include "engine2d/commands.h"
#include "engine2d/rop.h"
#include "engine2d/tiling.h"

namespace z9::board {

// Why a command was refused.
enum class Fault : uint8_t {
  None,
  UnknownOperation,    // header operation not one of the known codes
  Truncated,           // the batch ended inside the command
  BadDescriptor,       // bits per pixel or tiling not supported, or tiled pitch not whole tiles
  BadOperands,         // an operand the engine cannot execute (e.g. a source with no bitmap)
  OutsideMemory,       // the command would touch bytes outside video memory
};

const char* FaultName(Fault fault);

// A bitmap as the engine addresses it, decoded from a base and descriptor word.
struct Descriptor {
  uint32_t base = 0;
  uint32_t word = 0;         // descriptor word as received
  uint32_t pitchPixels = 0;  // bits 3-15 of the word
  uint32_t bytesPerPixel = 0;  // 1, 2 or 4; 0 when the word names no supported depth
  tiling::Layout layout = tiling::Layout::Linear;
  bool valid = false;        // a depth and tiling code the engine knows

  uint32_t PitchBytes() const { return pitchPixels * bytesPerPixel; }
  tiling::Surface Surface() const { return {base, PitchBytes(), layout}; }
};

// Decodes a base and descriptor word.
Descriptor DecodeDescriptor(uint32_t base, uint32_t descriptorWord);

// A part of video memory a command reads or writes: bytes [xb0, xb1) of
// lines [y0, y1) of a surface.
struct Reach {
  tiling::Surface surface;
  uint32_t xb0 = 0, xb1 = 0;
  uint32_t y0 = 0, y1 = 0;
};

// What the trace sink sees for every command executed.
struct CommandTrace {
  std::span<const uint32_t> words;  // the command's words (as far as the batch holds them)
  Fault fault = Fault::None;
  uint64_t cycles = 0;
  std::span<const Reach> reach;  // the video memory it read or wrote (empty when refused)
};

// A rectangle header as the fast path reads it (fast_rect.cpp).
struct FastHeader {
  enum Select : uint8_t { None, Global, Primary, Secondary, PrimaryNew, SecondaryNew };
  uint32_t header = 0xFFFFFFFF;  // not an operation word: decoded on first use
  bool usable = false;  // a single-rectangle fill or copy the fast path draws
  uint8_t rop = 0;
  bool colourWord = false;
  bool xInc = false, yInc = false;
  Select dst = Global, src = None;
  uint8_t srcDescAt = 0, dstDescAt = 0;  // indexes of descriptor words loaded
  uint8_t clipAt = 1;
  uint8_t clipWords = 0;
  uint8_t pointsAt = 0;  // index of the first point word
  uint8_t length = 0;    // words of a command with one rectangle
};

// Whether single-rectangle fills and copies take the fast path or the
// general one (tests compare the two).
enum class FastPaths : uint8_t { On, Off };

class Engine2D {
 public:
  using TraceSink = std::function<void(const CommandTrace&)>;

  Engine2D(uint8_t* videoMemory, uint32_t videoMemorySize);
  ~Engine2D();
  Engine2D(const Engine2D&) = delete;
  Engine2D& operator=(const Engine2D&) = delete;

  // The global descriptor: the values of the base register (0x8168) and the
  // descriptor register (0x816C). Bits 0-3 of the register are control bits
  // (the screen descriptor is written OR 9), so its pitch is bits 4-15.
  void SetGlobalDescriptor(uint32_t base, uint32_t descriptorWord);

  // Executes `count` words; a command cut short by the end of the batch is
  // malformed. Returns the engine cycles spent (see Cost below), for the
  // board's busy time.
  uint64_t Execute(const uint32_t* words, size_t count);

  // Commands other than no-ops received since construction.
  uint64_t Commands() const { return commands_; }

  // Commands refused since construction or the last ResetFaults().
  uint32_t Faults() const { return faults_; }
  Fault LastFault() const { return lastFault_; }
  void ResetFaults() {
    faults_ = 0;
    lastFault_ = Fault::None;
  }

  // Called once per command (also for refused ones); empty to switch off.
  void SetTraceSink(TraceSink sink) { trace_ = std::move(sink); }

  void SetFastPaths(FastPaths mode) { fastPaths_ = mode; }

  const Descriptor& Global() const { return global_; }
  const Descriptor& Primary() const { return primary_; }
  const Descriptor& Secondary() const { return secondary_; }

  // Cost model: every command costs kCommandCycles plus one cycle per word
  // fetched, plus one cycle per 8 bytes of video memory written and one per
  // 8 bytes read from a source (a 64-bit memory path).
  static constexpr uint64_t kCommandCycles = 8;

 private:
  struct State;

  // Executes a single-rectangle fill or copy that needs none of the general
  // path's machinery; false (nothing changed) for any other command.
  bool ExecuteFastRect(const uint32_t* words, size_t count, uint64_t* cycles, size_t* length);
  template <bool kCopy, bool kLoads>
  bool FastRectOf(const uint32_t* words, uint64_t* cycles, size_t* length);

  uint8_t* mem_;
  uint32_t memSize_;
  Descriptor global_;
  Descriptor primary_;
  Descriptor secondary_;
  uint32_t lastForeground_ = 0;
  uint32_t lastBackground_ = 0;
  uint32_t faults_ = 0;
  uint64_t commands_ = 0;
  Fault lastFault_ = Fault::None;
  TraceSink trace_;
  FastPaths fastPaths_ = FastPaths::On;
  FastHeader fastHeader_;
  // The masks of the last solid fill, kept while its ROP and colour repeat.
  uint8_t fillRop_ = 0xAA;
  uint32_t fillColour_ = 0;
  RopMasks fillMasks_ = MasksFor(0xAA, 0, 0);
  std::unique_ptr<State> state_;
};

}  // namespace z9::board
