#include "engine2d/engine2d.h"

#include "engine2d/engine_impl.h"
#include "engine2d/parse.h"

namespace z9::board {

Engine2D::Engine2D(uint8_t* videoMemory, uint32_t videoMemorySize)
    : mem_(videoMemory), memSize_(videoMemorySize), state_(std::make_unique<State>()) {}

Engine2D::~Engine2D() = default;

void Engine2D::SetGlobalDescriptor(uint32_t base, uint32_t descriptorWord) {
  // The register is written as the screen descriptor OR 9: bits 0 and 3 are
  // control bits here, so the pitch field is bits 4-15 (screen pitches are
  // multiples of 16 pixels).
  global_ = DecodeDescriptor(base, descriptorWord & ~0xFu);
  global_.word = descriptorWord;
}

uint64_t Engine2D::Execute(const uint32_t* words, size_t count) {
  ParsedCommand& c = state_->command;
  uint64_t cycles = 0;
  size_t pos = 0;
  while (pos < count) {
    // No-ops pad batches (several per kick): one word, no drawing, not
    // counted as commands.
    if (fastPaths_ == FastPaths::On && words[pos] == GE_NOP) {
      cycles += kCommandCycles + 1;
      if (trace_)
        trace_(CommandTrace{std::span<const uint32_t>(words + pos, 1), Fault::None,
                            kCommandCycles + 1, {}});
      ++pos;
      continue;
    }
    size_t fastLength = 0;
    if (fastPaths_ == FastPaths::On && ExecuteFastRect(words + pos, count - pos, &cycles, &fastLength)) {
      pos += fastLength;
      continue;
    }
    const DepthState depths{global_.bytesPerPixel, primary_.bytesPerPixel,
                            secondary_.bytesPerPixel};
    const ParseResult parsed = ParseCommand(words + pos, count - pos, depths, &c);
    // A command whose length cannot be told ends the batch: the words after
    // it cannot be read as commands.
    const size_t length = parsed.lengthKnown ? c.length : count - pos;
    Fault fault = parsed.fault;
    if (!(fault == Fault::None && c.op == Operation::Nop)) ++commands_;
    detail::Work work;
    if (trace_) {
      state_->reach.clear();
      work.reach = &state_->reach;
    }
    if (fault == Fault::None && c.op != Operation::Nop) {
      // Setup words load the engine's registers as they arrive: a loaded
      // descriptor or colour stays in force even when the drawing itself is
      // refused.
      Descriptor commandSource;
      if (c.src == SrcSelect::SecondaryNew) {
        commandSource = DecodeDescriptor(c.srcBase, c.srcDescriptor);
        secondary_ = commandSource;
      }
      detail::DrawState s;
      s.mem = mem_;
      s.memSize = memSize_;
      switch (c.dst) {
        case DstSelect::Global: s.dst = global_; break;
        case DstSelect::PrimaryNew:
          primary_ = DecodeDescriptor(c.dstBase, c.dstDescriptor);
          s.dst = primary_;
          break;
        case DstSelect::Secondary: s.dst = secondary_; break;
        case DstSelect::SecondaryNew:
          secondary_ = DecodeDescriptor(c.dstBase, c.dstDescriptor);
          s.dst = secondary_;
          break;
      }
      switch (c.src) {
        case SrcSelect::Global: s.src = global_; break;
        case SrcSelect::Primary: s.src = primary_; break;
        case SrcSelect::SecondaryNew: s.src = commandSource; break;
        case SrcSelect::None:
        case SrcSelect::HostColor:
        case SrcSelect::HostMono: break;
      }
      s.secondary = secondary_;
      // Colour registers: commands without colour words (continuation line
      // commands) draw with the colours last sent.
      if (c.colorCount >= 1) lastForeground_ = c.colors[0];
      if (c.colorCount >= 2) lastBackground_ = c.colors[1];
      s.foreground = lastForeground_;
      s.background = lastBackground_;
      switch (c.op) {
        case Operation::Nop: break;
        case Operation::Rect: fault = detail::RunRect(c, s, state_->scratch, work); break;
        case Operation::Line: fault = detail::RunLine(c, s, work); break;
        case Operation::Glyph:
        case Operation::GlyphClipped:
          fault = detail::RunGlyph(c, s, state_->scratch, work);
          break;
      }
    }
    const uint64_t spent =
        kCommandCycles + length + (work.bytesWritten + 7) / 8 + (work.bytesRead + 7) / 8;
    cycles += spent;
    if (fault != Fault::None) {
      ++faults_;
      lastFault_ = fault;
    }
    if (trace_) {
      std::span<const Reach> reach;
      if (fault == Fault::None) reach = state_->reach;
      trace_(CommandTrace{std::span<const uint32_t>(words + pos, length), fault, spent, reach});
    }
    pos += length;
  }
  return cycles;
}

}  // namespace z9::board
