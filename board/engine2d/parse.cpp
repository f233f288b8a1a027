/*
 * Turns the words at the front of a batch into a ParsedCommand without drawing anything. The
 * header gives the operation and the operand codes; those codes decide which setup words follow,
 * and the operation then reads its own words, so each step has to consume exactly its share before
 * the next can be read. A Reader carries the position, and running short ends the parse as
 * Truncated. Host data and glyph bits are not copied: the result points into the caller's words,
 * which must outlive it.
 */
#include "engine2d/parse.h"

namespace z9::board {

namespace {

// Returns false and leaves *out alone for a code not listed. Such a command cannot be skipped,
// because the selector decides how many setup words follow.
bool DecodeDst(uint32_t code, DstSelect* out) {
  switch (code) {
    case 0: *out = DstSelect::Global; return true;
    case 3: *out = DstSelect::PrimaryNew; return true;
    case 4: *out = DstSelect::Secondary; return true;
    case 5: *out = DstSelect::SecondaryNew; return true;
    default: return false;
  }
}

bool DecodeSrc(uint32_t code, SrcSelect* out) {
  switch (code) {
    case 0x0: *out = SrcSelect::None; return true;
    case 0x1: *out = SrcSelect::Global; return true;
    case 0x2: *out = SrcSelect::HostColor; return true;
    case 0x3: *out = SrcSelect::HostMono; return true;
    case 0x4: *out = SrcSelect::Primary; return true;
    case 0xA: *out = SrcSelect::SecondaryNew; return true;
    default: return false;
  }
}

bool DecodePat(uint32_t code, PatSelect* out) {
  switch (code) {
    case 0x0: *out = PatSelect::None; return true;
    case 0x3: *out = PatSelect::Mono8x8; return true;
    case 0x8: *out = PatSelect::Secondary; return true;
    default: return false;
  }
}

bool DecodeClip(uint32_t code, ClipSelect* out) {
  switch (code) {
    case 0: *out = ClipSelect::None; return true;
    case 2: *out = ClipSelect::LeftRight; return true;
    case 3: *out = ClipSelect::Rectangle; return true;
    default: return false;
  }
}

// True means that each rectangle group begins with a source point word.
bool SourceInMemory(SrcSelect s) {
  switch (s) {
    case SrcSelect::Global:
    case SrcSelect::Primary:
    case SrcSelect::SecondaryNew: return true;
    case SrcSelect::None:
    case SrcSelect::HostColor:
    case SrcSelect::HostMono: return false;
  }
  return false;
}

// Reads words in order and reports running past the end of the batch.
class Reader {
 public:
  Reader(const uint32_t* words, size_t count) : words_(words), count_(count) {}
  bool Take(uint32_t* out) {
    if (pos_ >= count_) return false;
    *out = words_[pos_++];
    return true;
  }
  // Skips n words; returns where they start, or null when they are not all there.
  const uint32_t* Skip(uint64_t n) {
    // pos_ never passes count_, so this subtraction cannot wrap, while pos_ + n could for a huge
    // n. Skipping 0 words at the end is allowed.
    if (n > count_ - pos_) return nullptr;
    const uint32_t* at = words_ + pos_;
    pos_ += static_cast<size_t>(n);
    return at;
  }
  bool AtEnd() const { return pos_ >= count_; }
  uint32_t Peek() const { return words_[pos_]; }
  size_t Position() const { return pos_; }

 private:
  const uint32_t* words_;
  size_t count_;
  size_t pos_ = 0;
};

ParseResult Unreadable(Fault fault) { return {fault, false}; }
ParseResult Truncated() { return {Fault::Truncated, false}; }

}  // namespace

uint32_t DescriptorBytesPerPixel(uint32_t descriptorWord) {
  switch ((descriptorWord >> GE_DESC_BPP_SHIFT) & 0xFF) {
    case 8: return 1;
    case 15:
    case 16: return 2;
    case 32: return 4;
    default: return 0;
  }
}

// Keep these codes in step with the switch in ParseCommand. Only the top byte counts here, so a
// 0xC0 word ends a rectangle's groups even when ParseCommand then rejects it for not being exactly
// GE_NOP.
bool IsOperationWord(uint32_t word) {
  switch (word >> 24) {
    case 0x48:
    case 0x49:
    case 0x4A:
    case 0x4B:
    case 0x58:
    case 0x63:
    case 0x67:
    case 0xC0: return true;
    default: return false;
  }
}

ParseResult ParseCommand(const uint32_t* words, size_t count, const DepthState& depths,
                         ParsedCommand* out) {
  ParsedCommand& c = *out;
  // Only these fields are reset. The others may still hold values from an earlier command, so read
  // setup words, clip bounds and operands only when the selectors and the operation say they are
  // present.
  c.groups.clear();
  c.length = 0;
  c.colorCount = 0;
  c.glyphBits = nullptr;
  c.glyphWords = 0;
  if (count == 0) return Truncated();
  Reader r(words, count);
  uint32_t h = 0;
  r.Take(&h);
  c.header = h;
  c.length = 1;

  const uint32_t opByte = h >> 24;
  switch (opByte) {
    case 0xC0:
      if (h != GE_NOP) return Unreadable(Fault::UnknownOperation);
      c.op = Operation::Nop;
      return {};
    case 0x48:
    case 0x49:
    case 0x4A:
    case 0x4B:
      c.op = Operation::Rect;
      break;
    case 0x58: c.op = Operation::Line; break;
    case 0x63: c.op = Operation::Glyph; break;
    case 0x67: c.op = Operation::GlyphClipped; break;
    default: return Unreadable(Fault::UnknownOperation);
  }
  c.xInc = c.op == Operation::Rect && (h & GE_XINC) != 0;
  c.yInc = c.op == Operation::Rect && (h & GE_YINC) != 0;
  c.rop = static_cast<uint8_t>(h >> GE_ROP_SHIFT);
  c.srcTransparent = (h & GE_SRC_TRANSPARENCY) != 0;
  c.patTransparent = (h & GE_PAT_TRANSPARENCY) != 0;
  // The shifts bring each field down to bit 0 to match the decoder's case values; the pattern
  // field is compared unshifted.
  if (!DecodeDst((h & GE_DST_MASK) >> 10, &c.dst) || !DecodeSrc((h & GE_SRC_MASK) >> 5, &c.src) ||
      !DecodePat(h & GE_PAT_MASK, &c.pat) || !DecodeClip((h & GE_CLIP_MASK) >> 13, &c.clip))
    return Unreadable(Fault::BadOperands);

  // Setup words in their fixed order.
  if (c.src == SrcSelect::SecondaryNew) {
    if (!r.Take(&c.srcBase) || !r.Take(&c.srcDescriptor)) return Truncated();
  }
  if (c.dst == DstSelect::PrimaryNew || c.dst == DstSelect::SecondaryNew) {
    if (!r.Take(&c.dstBase) || !r.Take(&c.dstDescriptor)) return Truncated();
  }
  switch (c.clip) {
    case ClipSelect::None: break;
    case ClipSelect::LeftRight: {
      uint32_t w = 0;
      if (!r.Take(&w)) return Truncated();
      // The word holds left in its low half and right in its high half: 0x00640010 gives columns
      // 16 to 100. Rows stay unlimited downwards from 0.
      c.clipBounds = {static_cast<int32_t>(LowHalf(w)), 0, static_cast<int32_t>(HighHalf(w)),
                      INT32_MAX};
      break;
    }
    case ClipSelect::Rectangle: {
      uint32_t tl = 0, br = 0;
      if (!r.Take(&tl) || !r.Take(&br)) return Truncated();
      c.clipBounds = {static_cast<int32_t>(LowHalf(tl)), static_cast<int32_t>(HighHalf(tl)),
                      static_cast<int32_t>(LowHalf(br)), static_cast<int32_t>(HighHalf(br))};
      break;
    }
  }
  if (h & GE_COLOR_WORDS) {
    // Opaque monochrome data needs a colour for its 0 bits as well as its 1 bits, hence a second
    // word; in every other case one colour is read.
    const bool background = (c.src == SrcSelect::HostMono && !c.srcTransparent) ||
                            (c.pat == PatSelect::Mono8x8 && !c.patTransparent);
    c.colorCount = background ? 2 : 1;
    for (uint32_t i = 0; i < c.colorCount; ++i)
      if (!r.Take(&c.colors[i])) return Truncated();
  }

  switch (c.op) {
    case Operation::Nop: break;
    case Operation::Rect: {
      uint32_t bpp = 0;
      switch (c.dst) {
        case DstSelect::Global: bpp = depths.global; break;
        case DstSelect::PrimaryNew:
        case DstSelect::SecondaryNew: bpp = DescriptorBytesPerPixel(c.dstDescriptor); break;
        case DstSelect::Secondary: bpp = depths.secondary; break;
      }
      // Only host colour rows depend on the pixel size. Without it the data length is unknown, and
      // so is the start of the next command.
      if (c.src == SrcSelect::HostColor && bpp == 0) return Unreadable(Fault::BadDescriptor);
      do {
        RectGroup g;
        if (SourceInMemory(c.src) && !r.Take(&g.srcPoint)) return Truncated();
        if (!r.Take(&g.dstPoint) || !r.Take(&g.size)) return Truncated();
        if (c.pat == PatSelect::Mono8x8 && (!r.Take(&g.pattern[0]) || !r.Take(&g.pattern[1])))
          return Truncated();
        const uint64_t w = LowHalf(g.size), rows = HighHalf(g.size);
        uint64_t perRow = 0;
        // Each row is padded to a whole word: 5 pixels of 2 bytes are 10 bytes, so 3 words. A
        // monochrome row of 33 pixels takes 2 words.
        if (c.src == SrcSelect::HostColor) perRow = (w * bpp + 3) / 4;
        if (c.src == SrcSelect::HostMono) perRow = (w + 31) / 32;
        g.dataWords = static_cast<size_t>(perRow * rows);
        // With no host source, or a width of 0, data stays null and no words are consumed.
        if (perRow != 0) {
          g.data = r.Skip(perRow * rows);
          if (g.data == nullptr) return Truncated();
        }
        c.groups.push_back(g);
        // A further group follows unless the next word starts a command.
      } while (!r.AtEnd() && !IsOperationWord(r.Peek()));
      break;
    }
    case Operation::Line:
      if (!r.Take(&c.lineStart) || !r.Take(&c.lineStep) || !r.Take(&c.lineWord)) return Truncated();
      break;
    case Operation::Glyph: {
      if (!r.Take(&c.glyphPoint) || !r.Take(&c.glyphWord)) return Truncated();
      const uint64_t w = (c.glyphWord >> 16) & 0xFF, rows = c.glyphWord >> 24;
      // Glyph rows are padded to bytes and only the total to words: 9 pixels by 5 rows is 2 * 5 =
      // 10 bytes, so 3 words.
      c.glyphWords = static_cast<size_t>(((w + 7) / 8 * rows + 3) / 4);
      c.glyphBits = r.Skip(c.glyphWords);
      if (c.glyphBits == nullptr) return Truncated();
      break;
    }
    case Operation::GlyphClipped: {
      uint32_t v[4] = {};
      if (!r.Take(&c.glyphPoint)) return Truncated();
      for (uint32_t& x : v)
        if (!r.Take(&x)) return Truncated();
      c.glyphOx = static_cast<int32_t>(v[0]);
      c.glyphOy = static_cast<int32_t>(v[1]);
      c.glyphCx = static_cast<int32_t>(v[2]);
      c.glyphCy = static_cast<int32_t>(v[3]);
      uint64_t n = 0;
      // The sizes are signed, and a negative one would become huge once widened to unsigned. An
      // empty glyph therefore carries no bit words.
      if (c.glyphCx > 0 && c.glyphCy > 0)
        n = ((uint64_t(c.glyphCx) + 7) / 8 * uint64_t(c.glyphCy) + 3) / 4;
      c.glyphBits = r.Skip(n);
      if (c.glyphBits == nullptr) return Truncated();
      c.glyphWords = static_cast<size_t>(n);
      break;
    }
  }
  // Set only once everything has been read; a command that fails after its header leaves length at
  // 1.
  c.length = r.Position();
  return {};
}

}  // namespace z9::board
