// Glyph commands: a monochrome bitmap from the stream, drawn as a
// transparent (or two-colour) source at its origin.
#include "engine2d/engine_impl.h"

namespace z9::board::detail {

Fault RunGlyph(const ParsedCommand& c, const DrawState& s, Scratch& scratch, Work& work) {
  if (!s.dst.valid) return Fault::BadDescriptor;
  // Glyph bits are a monochrome source; no per-glyph pattern words exist.
  if (c.src != SrcSelect::HostMono || c.pat == PatSelect::Mono8x8) return Fault::BadOperands;
  DrawSetup setup;
  setup.rop = c.rop;
  setup.source = SourceKind::HostMono;
  setup.pattern = c.pat;
  setup.srcTransparent = c.srcTransparent;
  setup.patTransparent = c.patTransparent;
  if (setup.pattern == PatSelect::Secondary) {
    const Fault f = CheckColorPattern(s);
    if (f != Fault::None) return f;
  }
  Job job;
  // Glyph coordinates are signed 16-bit: a clipped glyph may start above or
  // left of the bitmap.
  const int64_t x = PointX(c.glyphPoint), y = PointY(c.glyphPoint);
  if (c.op == Operation::Glyph) {
    // The point already includes the vertical origin; the horizontal origin
    // is a signed byte of the glyph word.
    const int8_t ox = static_cast<int8_t>(c.glyphWord & 0xFF);
    job.left = x + ox;
    job.top = y;
    job.w = (c.glyphWord >> 16) & 0xFF;
    job.h = c.glyphWord >> 24;
  } else {
    job.left = x + c.glyphOx;
    job.top = y + c.glyphOy;
    job.w = c.glyphCx;
    job.h = c.glyphCy;
  }
  if (job.w <= 0 || job.h <= 0) return Fault::None;
  job.host = reinterpret_cast<const uint8_t*>(c.glyphBits);
  job.hostRowBytes = static_cast<size_t>((job.w + 7) / 8);
  const ClipBounds* clip = c.clip == ClipSelect::None ? nullptr : &c.clipBounds;
  if (!ClipJob(job, clip, s.dst.pitchPixels)) return Fault::None;
  const Fault f = CheckJob(job, setup, s);
  if (f != Fault::None) return f;
  NoteJobReach(&job, 1, setup, s, work);
  DrawJobs(&job, 1, setup, s, scratch, work);
  return Fault::None;
}

}  // namespace z9::board::detail
