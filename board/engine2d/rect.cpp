// Rectangle commands: fills, pattern fills, copies and host uploads.
#include "engine2d/engine_impl.h"

namespace z9::board::detail {

namespace {

SourceKind KindOf(SrcSelect s) {
  switch (s) {
    case SrcSelect::None: return SourceKind::None;
    case SrcSelect::Global:
    case SrcSelect::Primary:
    case SrcSelect::SecondaryNew: return SourceKind::Memory;
    case SrcSelect::HostColor: return SourceKind::HostColor;
    case SrcSelect::HostMono: return SourceKind::HostMono;
  }
  return SourceKind::None;
}

// First column (row) of a span of n named by point p: the point is the first
// column when walking forward, the last when walking backward. Rectangle
// points are unsigned 16-bit; columns and rows that end up negative are
// dropped by the clip.
enum class Walk : uint8_t { Forward, Backward };

inline int64_t SpanStart(uint32_t p, uint32_t n, Walk walk) {
  switch (walk) {
    case Walk::Forward: return int64_t{p};
    case Walk::Backward: return int64_t{p} - n + 1;
  }
  return int64_t{p};
}

inline Walk WalkOf(bool increasing) { return increasing ? Walk::Forward : Walk::Backward; }

}  // namespace

Fault RunRect(const ParsedCommand& c, const DrawState& s, Scratch& scratch, Work& work) {
  if (!s.dst.valid) return Fault::BadDescriptor;
  DrawSetup setup;
  setup.rop = c.rop;
  setup.source = KindOf(c.src);
  setup.pattern = c.pat;
  setup.srcTransparent = c.srcTransparent;
  setup.patTransparent = c.patTransparent;
  const uint32_t bpp = s.dst.bytesPerPixel;
  if (setup.source == SourceKind::Memory) {
    if (!s.src.valid) return Fault::BadDescriptor;
    // The engine copies pixels as they are; it does not convert depths.
    if (s.src.bytesPerPixel != bpp) return Fault::BadDescriptor;
  }
  if (setup.pattern == PatSelect::Secondary) {
    const Fault f = CheckColorPattern(s);
    if (f != Fault::None) return f;
  }
  const ClipBounds* clip = c.clip == ClipSelect::None ? nullptr : &c.clipBounds;

  // Decode and check every group before drawing any of them.
  std::vector<Job>& jobs = scratch.jobs;
  jobs.clear();
  for (const RectGroup& g : c.groups) {
    const uint32_t w = LowHalf(g.size), h = HighHalf(g.size);
    if (w == 0 || h == 0) continue;
    Job& job = jobs.emplace_back();
    job.w = w;
    job.h = h;
    job.xInc = c.xInc;
    job.yInc = c.yInc;
    job.left = SpanStart(LowHalf(g.dstPoint), w, WalkOf(c.xInc));
    job.top = SpanStart(HighHalf(g.dstPoint), h, WalkOf(c.yInc));
    switch (setup.source) {
      case SourceKind::Memory:
        job.srcDx = SpanStart(LowHalf(g.srcPoint), w, WalkOf(c.xInc)) - job.left;
        job.srcDy = SpanStart(HighHalf(g.srcPoint), h, WalkOf(c.yInc)) - job.top;
        break;
      case SourceKind::HostColor:
        job.host = reinterpret_cast<const uint8_t*>(g.data);
        job.hostRowBytes = (size_t{w} * bpp + 3) / 4 * 4;
        break;
      case SourceKind::HostMono:
        job.host = reinterpret_cast<const uint8_t*>(g.data);
        job.hostRowBytes = (size_t{w} + 31) / 32 * 4;
        break;
      case SourceKind::None: break;
    }
    job.monoPattern[0] = g.pattern[0];
    job.monoPattern[1] = g.pattern[1];
    if (!ClipJob(job, clip, s.dst.pitchPixels)) {
      jobs.pop_back();
      continue;
    }
    const Fault f = CheckJob(job, setup, s);
    if (f != Fault::None) return f;
  }
  NoteJobReach(jobs.data(), jobs.size(), setup, s, work);
  DrawJobs(jobs.data(), jobs.size(), setup, s, scratch, work);
  return Fault::None;
}

}  // namespace z9::board::detail
