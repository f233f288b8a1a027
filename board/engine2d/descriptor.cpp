#include "engine2d/engine2d.h"
#include "engine2d/parse.h"

namespace z9::board {

const char* FaultName(Fault fault) {
  switch (fault) {
    case Fault::None: return "none";
    case Fault::UnknownOperation: return "unknown operation";
    case Fault::Truncated: return "truncated command";
    case Fault::BadDescriptor: return "bad descriptor";
    case Fault::BadOperands: return "bad operands";
    case Fault::OutsideMemory: return "outside video memory";
  }
  return "?";
}

Descriptor DecodeDescriptor(uint32_t base, uint32_t descriptorWord) {
  Descriptor d;
  d.base = base;
  d.word = descriptorWord;
  // Pitches are multiples of 8 pixels (DirectDraw rounds down to 8), so the
  // low three bits carry no pitch. The global descriptor register, written
  // as the screen descriptor OR 9, is masked further (SetGlobalDescriptor).
  d.pitchPixels = descriptorWord & GE_DESC_PITCH_MASK;
  // 15-bit pixels occupy 16-bit words.
  d.bytesPerPixel = DescriptorBytesPerPixel(descriptorWord);
  // Bit 28 of the tiling code is a flag without effect on addressing.
  const uint32_t tiling = (descriptorWord >> GE_DESC_TILING_SHIFT) & ~GE_TILING_FLAG & 0xFF;
  bool tilingKnown = true;
  switch (tiling) {
    case GE_TILING_LINEAR: d.layout = tiling::Layout::Linear; break;
    case GE_TILING_TILED16:
    case GE_TILING_TILED32: d.layout = tiling::Layout::Tiled; break;
    default: tilingKnown = false; break;
  }
  d.valid = tilingKnown && d.bytesPerPixel != 0;
  // A tiled bitmap is whole tiles wide.
  if (d.valid && d.layout == tiling::Layout::Tiled && d.PitchBytes() % tiling::kTileWidthBytes != 0)
    d.valid = false;
  return d;
}

}  // namespace z9::board
