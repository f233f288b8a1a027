/*
 * Turns 2D engine command words into readable text. Decode walks the batch, hands the remaining
 * words and the current pixel depths to ParseCommand, and passes each successful result to
 * Describe, which joins the pieces made by the small formatting helpers. The depths come from
 * three descriptor words held by the decoder: the global one, set by the caller, and the primary
 * and secondary ones, picked up from the stream. These outlive a Decode call, so the batches of
 * one stream must go to the same decoder in order.
 */
#include "engine2d/decode.h"

#include <cstdio>
#include <string>

#include "engine2d/commands.h"
#include "engine2d/engine2d.h"
#include "engine2d/parse.h"

namespace z9::board {

namespace {

std::string Hex(uint32_t v) {
  char b[16];
  std::snprintf(b, sizeof b, "0x%08X", v);
  return b;
}

std::string Point(uint32_t p) {
  return "(" + std::to_string(PointX(p)) + "," + std::to_string(PointY(p)) + ")";
}

std::string UPoint(uint32_t p) {
  return "(" + std::to_string(LowHalf(p)) + "," + std::to_string(HighHalf(p)) + ")";
}

std::string Size(uint32_t s) {
  return std::to_string(LowHalf(s)) + "x" + std::to_string(HighHalf(s));
}

// The depth shown is the raw field of the word, so 15 bpp stays distinct from 16 although both use
// two-byte pixels. Word 0x02100400 gives pitch 1024, bpp 16, tiled. INVALID marks an unknown
// tiling code, an unusable depth or a tiled pitch that is not whole tiles.
std::string DescriptorText(uint32_t base, uint32_t word) {
  const Descriptor d = DecodeDescriptor(base, word);
  std::string t = "[base " + Hex(base) + " pitch " + std::to_string(d.pitchPixels) + " bpp " +
                  std::to_string((word >> GE_DESC_BPP_SHIFT) & 0xFF);
  t += d.layout == tiling::Layout::Tiled ? " tiled" : " linear";
  if (!d.valid) t += " INVALID";
  return t + "]";
}

const char* OpName(Operation op) {
  switch (op) {
    case Operation::Nop: return "nop";
    case Operation::Rect: return "rect";
    case Operation::Line: return "line";
    case Operation::Glyph: return "glyph";
    case Operation::GlyphClipped: return "glyph-clipped";
  }
  return "?";
}

const char* SrcName(SrcSelect s) {
  switch (s) {
    case SrcSelect::None: return "none";
    case SrcSelect::Global: return "global";
    case SrcSelect::HostColor: return "host-colour";
    case SrcSelect::HostMono: return "host-mono";
    case SrcSelect::Primary: return "primary";
    case SrcSelect::SecondaryNew: return "secondary-new";
  }
  return "?";
}

std::string Describe(const ParsedCommand& c) {
  char rop[8];
  std::snprintf(rop, sizeof rop, "%02X", c.rop);
  std::string t = OpName(c.op);
  if (c.op == Operation::Nop) return t;
  // Only rectangles show the header's direction bits here; a line has its directions in its own
  // operand word, printed further down.
  if (c.op == Operation::Rect) {
    t += c.xInc ? " x+" : " x-";
    t += c.yInc ? " y+" : " y-";
  }
  t += std::string(" rop ") + rop;
  // Only the "new" selections bring a descriptor in the command itself. The others use one loaded
  // earlier, so there are no words to print.
  switch (c.dst) {
    case DstSelect::Global: t += " dst global"; break;
    case DstSelect::PrimaryNew: t += " dst primary-new" + DescriptorText(c.dstBase, c.dstDescriptor); break;
    case DstSelect::Secondary: t += " dst secondary"; break;
    case DstSelect::SecondaryNew:
      t += " dst secondary-new" + DescriptorText(c.dstBase, c.dstDescriptor);
      break;
  }
  t += std::string(" src ") + SrcName(c.src);
  if (c.src == SrcSelect::SecondaryNew) t += DescriptorText(c.srcBase, c.srcDescriptor);
  if (c.srcTransparent) t += " src-transparent";
  switch (c.pat) {
    case PatSelect::None: break;
    case PatSelect::Mono8x8: t += " pat mono8x8"; break;
    case PatSelect::Secondary: t += " pat secondary"; break;
  }
  if (c.patTransparent) t += " pat-transparent";
  switch (c.clip) {
    case ClipSelect::None: break;
    case ClipSelect::LeftRight:
      t += " clip x " + std::to_string(c.clipBounds.left) + ".." + std::to_string(c.clipBounds.right);
      break;
    case ClipSelect::Rectangle:
      t += " clip (" + std::to_string(c.clipBounds.left) + "," + std::to_string(c.clipBounds.top) +
           ")-(" + std::to_string(c.clipBounds.right) + "," + std::to_string(c.clipBounds.bottom) +
           ")";
      break;
  }
  // With transparency and a colour source, the first colour word is the key that source pixels are
  // compared with. A transparent monochrome source still shows "fg", because there the 0 bits are
  // left out and the word colours the 1 bits.
  const bool keyed = c.srcTransparent &&
                     (c.src == SrcSelect::Global || c.src == SrcSelect::Primary ||
                      c.src == SrcSelect::SecondaryNew || c.src == SrcSelect::HostColor);
  if (c.colorCount >= 1) t += (keyed ? " key " : " fg ") + Hex(c.colors[0]);
  if (c.colorCount >= 2) t += " bg " + Hex(c.colors[1]);
  switch (c.op) {
    case Operation::Nop: break;
    case Operation::Rect:
      t += " :";
      for (size_t i = 0; i < c.groups.size(); ++i) {
        const RectGroup& g = c.groups[i];
        if (i) t += ";";
        // Only a source in video memory has a start point to show; host pixels follow the
        // rectangle as data words, counted at the end of the group.
        const bool memorySource = c.src == SrcSelect::Global || c.src == SrcSelect::Primary ||
                                  c.src == SrcSelect::SecondaryNew;
        if (memorySource) t += " " + UPoint(g.srcPoint) + " ->";
        t += " " + UPoint(g.dstPoint) + " " + Size(g.size);
        if (c.pat == PatSelect::Mono8x8) t += " pat " + Hex(g.pattern[0]) + " " + Hex(g.pattern[1]);
        if (g.dataWords) t += " +" + std::to_string(g.dataWords) + " data words";
      }
      break;
    // K1 is printed unsigned, K2 and E as signed 16-bit values: step word 0x000AFFF6 gives K1 10,
    // K2 -10. Line word 0xFFFB6064 gives E -5, length 100, y-major, x+, y-.
    case Operation::Line: {
      const uint32_t w = c.lineWord;
      t += " : start " + Point(c.lineStart) + " K1 " + std::to_string(c.lineStep >> 16) + " K2 " +
           std::to_string(static_cast<int16_t>(c.lineStep & 0xFFFF)) + " E " +
           std::to_string(static_cast<int16_t>(w >> 16)) + " length " +
           std::to_string(w & GE_LINE_LENGTH_MASK) + ((w & GE_LINE_Y_MAJOR) ? " y-major" : " x-major") +
           ((w & GE_LINE_X_INC) ? " x+" : " x-") + ((w & GE_LINE_Y_INC) ? " y+" : " y-");
      break;
    }
    // One word packs the signed origin in its low byte, the width in bits 16-23 and the height in
    // bits 24-31: 0x100800FE reads as origin -2, size 8x16.
    case Operation::Glyph:
      t += " : at " + Point(c.glyphPoint) + " origin " +
           std::to_string(static_cast<int8_t>(c.glyphWord & 0xFF)) + " size " +
           std::to_string((c.glyphWord >> 16) & 0xFF) + "x" + std::to_string(c.glyphWord >> 24) +
           " +" + std::to_string(c.glyphWords) + " data words";
      break;
    case Operation::GlyphClipped:
      t += " : at " + Point(c.glyphPoint) + " origin (" + std::to_string(c.glyphOx) + "," +
           std::to_string(c.glyphOy) + ") size " + std::to_string(c.glyphCx) + "x" +
           std::to_string(c.glyphCy) + " +" + std::to_string(c.glyphWords) + " data words";
      break;
  }
  return t;
}

}  // namespace

// Only the depth field matters, since Decode takes nothing but bytes per pixel from this word;
// pitch and tiling stay zero.
CommandDecoder::CommandDecoder() : global_(32u << GE_DESC_BPP_SHIFT) {}

void CommandDecoder::SetGlobalDescriptor(uint32_t descriptorWord) { global_ = descriptorWord; }

std::vector<std::string> CommandDecoder::Decode(const uint32_t* words, size_t count) {
  std::vector<std::string> lines;
  ParsedCommand c;
  size_t pos = 0;
  while (pos < count) {
    // Rebuilt for each command, because the one before may have loaded a descriptor of another
    // depth. A host colour row of 10 pixels holds 20 bytes at 16 bpp but 40 at 32, so an outdated
    // depth would misplace the next header.
    const DepthState depths{DescriptorBytesPerPixel(global_), DescriptorBytesPerPixel(primary_),
                            DescriptorBytesPerPixel(secondary_)};
    const ParseResult r = ParseCommand(words + pos, count - pos, depths, &c);
    switch (r.fault) {
      case Fault::None: break;
      // The words left belong to this command, so reading them as headers would list commands that
      // are not there. The tail is not kept for the next call.
      case Fault::Truncated:
        lines.push_back(Hex(words[pos]) + " truncated: the batch ends inside the command");
        return lines;
      // The length of a rejected command is not relied on, so decoding resumes one word later. Its
      // operands may then appear as further unknown words or even as commands. The descriptors it
      // names are not remembered.
      case Fault::UnknownOperation:
      case Fault::BadOperands:
      case Fault::BadDescriptor:
      case Fault::OutsideMemory:
        lines.push_back("unknown word " + Hex(words[pos]) +
                        (r.fault == Fault::UnknownOperation ? "" : std::string(" (") + FaultName(r.fault) + ")"));
        ++pos;
        continue;
    }
    // Source before destination, so when one command loads the secondary descriptor for both, the
    // destination's word is the one that stays for later commands.
    if (c.src == SrcSelect::SecondaryNew) secondary_ = c.srcDescriptor;
    if (c.dst == DstSelect::PrimaryNew) primary_ = c.dstDescriptor;
    if (c.dst == DstSelect::SecondaryNew) secondary_ = c.dstDescriptor;
    lines.push_back(Describe(c));
    pos += c.length;
  }
  return lines;
}

// Nothing carries over between calls: a batch relying on descriptors loaded by an earlier one
// needs a CommandDecoder that is kept.
std::vector<std::string> DecodeCommands(const uint32_t* words, size_t count) {
  return CommandDecoder().Decode(words, count);
}

}  // namespace z9::board
