// Decoding of one command from a batch of words: the header fields, the
// setup words and the operation's own words, without executing anything.
// The engine and the text decoder share it, so both read a stream the same
// way.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine2d/commands.h"
#include "engine2d/engine2d.h"

namespace z9::board {

enum class Operation : uint8_t { Nop, Rect, Line, Glyph, GlyphClipped };
enum class DstSelect : uint8_t { Global, PrimaryNew, Secondary, SecondaryNew };
enum class SrcSelect : uint8_t { None, Global, HostColor, HostMono, Primary, SecondaryNew };
enum class PatSelect : uint8_t { None, Mono8x8, Secondary };
enum class ClipSelect : uint8_t { None, LeftRight, Rectangle };

// Inclusive clip bounds.
struct ClipBounds {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;
};

// One rectangle group of a rectangle command.
struct RectGroup {
  uint32_t srcPoint = 0;  // sources in video memory only
  uint32_t dstPoint = 0;
  uint32_t size = 0;
  uint32_t pattern[2] = {0, 0};  // GE_PAT_MONO8X8
  const uint32_t* data = nullptr;  // host colour or monochrome rows
  size_t dataWords = 0;
};

struct ParsedCommand {
  uint32_t header = 0;
  size_t length = 0;  // words, header included
  Operation op = Operation::Nop;
  bool xInc = false;
  bool yInc = false;
  uint8_t rop = 0;
  DstSelect dst = DstSelect::Global;
  SrcSelect src = SrcSelect::None;
  PatSelect pat = PatSelect::None;
  ClipSelect clip = ClipSelect::None;
  bool srcTransparent = false;
  bool patTransparent = false;
  uint32_t srcBase = 0, srcDescriptor = 0;  // SrcSelect::SecondaryNew
  uint32_t dstBase = 0, dstDescriptor = 0;  // DstSelect::PrimaryNew / SecondaryNew
  ClipBounds clipBounds;
  uint32_t colorCount = 0;  // colour words present: 0, 1 or 2
  uint32_t colors[2] = {0, 0};
  // Rectangle groups (Operation::Rect).
  std::vector<RectGroup> groups;
  // Line words (Operation::Line).
  uint32_t lineStart = 0, lineStep = 0, lineWord = 0;
  // Glyph operands (Operation::Glyph: point, glyph word; GlyphClipped: point,
  // origin and size as signed words).
  uint32_t glyphPoint = 0, glyphWord = 0;
  int32_t glyphOx = 0, glyphOy = 0, glyphCx = 0, glyphCy = 0;
  const uint32_t* glyphBits = nullptr;
  size_t glyphWords = 0;
};

// Bytes per pixel of the three descriptors as the engine holds them before
// the command; used to size host colour rows (0: unknown depth).
struct DepthState {
  uint32_t global = 0;
  uint32_t primary = 0;
  uint32_t secondary = 0;
};

struct ParseResult {
  Fault fault = Fault::None;
  // False when the command's length cannot be told (unknown operation or
  // field code, or a host colour row of unknown depth): the rest of the
  // batch cannot be read and is abandoned.
  bool lengthKnown = true;
};

// True when the word's top byte is an operation code. After a complete
// rectangle group, such a word starts the next command; any other word
// starts another group of the same command.
bool IsOperationWord(uint32_t word);

// Decodes the command at words[0]; count is what is left of the batch.
// `out->groups` keeps its capacity between calls.
ParseResult ParseCommand(const uint32_t* words, size_t count, const DepthState& depths,
                         ParsedCommand* out);

// Bytes per pixel named by a descriptor word (0 when not 8, 15, 16 or 32).
uint32_t DescriptorBytesPerPixel(uint32_t descriptorWord);

// Signed 16-bit halves of a point word.
inline int32_t PointX(uint32_t w) { return static_cast<int16_t>(w & 0xFFFF); }
inline int32_t PointY(uint32_t w) { return static_cast<int16_t>(w >> 16); }
inline uint32_t LowHalf(uint32_t w) { return w & 0xFFFF; }
inline uint32_t HighHalf(uint32_t w) { return w >> 16; }

}  // namespace z9::board
