// Internals shared by the engine's operation files.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "engine2d/engine2d.h"
#include "engine2d/parse.h"
#include "engine2d/rop.h"
#include "engine2d/tiling.h"

namespace z9::board::detail {

// A colour word replicated across 32 bits for the pixel size, so that word
// kernels can treat 8- and 16-bit rows as plain bytes.
inline uint32_t Replicate(uint32_t colour, uint32_t bytesPerPixel) {
  switch (bytesPerPixel) {
    case 1: return (colour & 0xFF) * 0x01010101u;
    case 2: return (colour & 0xFFFF) * 0x00010001u;
    default: return colour;
  }
}

inline uint32_t PixelMask(uint32_t bytesPerPixel) {
  return bytesPerPixel >= 4 ? ~0u : (1u << (8 * bytesPerPixel)) - 1;
}

// Fixed-size copies so that the compiler emits single loads and stores.
inline uint32_t LoadPixel(const uint8_t* p, uint32_t bytesPerPixel) {
  switch (bytesPerPixel) {
    case 1: return *p;
    case 2: {
      uint16_t v;
      std::memcpy(&v, p, 2);
      return v;
    }
    default: {
      uint32_t v;
      std::memcpy(&v, p, 4);
      return v;
    }
  }
}

inline void StorePixel(uint8_t* p, uint32_t v, uint32_t bytesPerPixel) {
  switch (bytesPerPixel) {
    case 1: *p = static_cast<uint8_t>(v); return;
    case 2: {
      const uint16_t h = static_cast<uint16_t>(v);
      std::memcpy(p, &h, 2);
      return;
    }
    default: std::memcpy(p, &v, 4); return;
  }
}

// Video-memory offset of pixel (x, y) of a linear bitmap.
inline uint64_t LinearAddress(const Descriptor& d, int64_t x, int64_t y) {
  return d.base + static_cast<uint64_t>(y) * d.PitchBytes() + static_cast<uint64_t>(x) * d.bytesPerPixel;
}

// Calls fn(offsetInSpan, videoMemoryOffset, length) for the runs of line y
// of a surface covering line bytes [xb, xb + bytes).
template <typename Fn>
inline void ForEachRun(const Descriptor& d, uint32_t xb, uint32_t y, uint32_t bytes, Fn&& fn) {
  switch (d.layout) {
    case tiling::Layout::Linear:
      fn(0u, d.base + y * d.PitchBytes() + xb, bytes);
      return;
    case tiling::Layout::Tiled:
      tiling::ForEachTiledRun(d.base, d.PitchBytes(), xb, y, bytes, fn);
      return;
  }
}

// What a command draws with, after its setup words have been applied.
struct DrawState {
  uint8_t* mem = nullptr;
  uint32_t memSize = 0;
  Descriptor dst;
  Descriptor src;  // for sources in video memory
  Descriptor secondary;  // for GE_PAT_SECONDARY
  uint32_t foreground = 0;
  uint32_t background = 0;
};

// Running totals for the cost model, and, while a trace sink listens, the
// video memory the command touches.
struct Work {
  uint64_t bytesWritten = 0;
  uint64_t bytesRead = 0;
  std::vector<Reach>* reach = nullptr;
};

// Records pixels [x0, x1) of lines [y0, y1) of a surface as touched.
inline void NoteReach(Work& work, const Descriptor& d, int64_t x0, int64_t x1, int64_t y0,
                      int64_t y1) {
  if (!work.reach) return;
  work.reach->push_back({d.Surface(), static_cast<uint32_t>(x0) * d.bytesPerPixel,
                         static_cast<uint32_t>(x1) * d.bytesPerPixel, static_cast<uint32_t>(y0),
                         static_cast<uint32_t>(y1)});
}

struct Job;

enum class SourceKind : uint8_t { None, Memory, HostColor, HostMono };

// Pattern values (replicated) and "leave D" flags for the 64 pattern pixels,
// index (y & 7) * 8 + (x & 7), anchored at the destination bitmap's origin.
struct PatternTable {
  uint32_t value[64];
  bool keep[64];
  bool constant;  // one value for every pixel and no transparent pixels
};

// The last rectangle's pattern table and its ROP masks, kept while what
// they are made from repeats: drivers send runs of commands with the same
// brush. A colour pattern is read from video memory and never kept.
struct PatternCache {
  struct Key {
    PatSelect pattern = PatSelect::None;
    SourceKind source = SourceKind::None;
    uint8_t rop = 0;
    bool patTransparent = false, srcTransparent = false;
    uint32_t bytesPerPixel = 0, foreground = 0, background = 0;
    uint32_t mono[2] = {0, 0};
    bool operator==(const Key&) const = default;
  };
  Key key;
  bool tableValid = false;
  bool masksValid = false;  // masks of the table (for fixed P and S)
  PatternTable table;
  RopMasks masks[64][2];
  // The masks (source bit 1) expanded over rowBytes of pattern-aligned
  // columns, one row per pattern row, built when first used.
  std::vector<uint8_t> rowA, rowB;
  size_t rowBytes = 0;
  bool rowBuilt[8] = {};
  bool rowFill[8] = {};  // A all zero: the row is a plain copy of B
};

// Scratch buffers reused between commands.
struct Scratch {
  std::vector<uint8_t> a, b, row, row2, pat;
  std::vector<Job> jobs;
  PatternCache patterns;
  uint8_t* Get(std::vector<uint8_t>& v, size_t n) {
    if (v.size() < n) v.resize(n);
    return v.data();
  }
};

// A command's drawing set-up, shared by all of its rectangles.
struct DrawSetup {
  uint8_t rop = 0xCC;
  SourceKind source = SourceKind::None;
  PatSelect pattern = PatSelect::None;
  bool srcTransparent = false;
  bool patTransparent = false;
};

// One rectangle to draw. The full rectangle is [left, left + w) x
// [top, top + h) in destination pixels; [x0, x1) x [y0, y1) is the part kept
// after clipping (not empty). Rows are walked top to bottom when yInc, else
// bottom to top; pixels left to right when xInc, else right to left.
struct Job {
  int64_t left = 0, top = 0, w = 0, h = 0;
  int64_t x0 = 0, x1 = 0, y0 = 0, y1 = 0;
  bool xInc = true;
  bool yInc = true;
  // Memory source: source pixel = destination pixel + (srcDx, srcDy).
  int64_t srcDx = 0, srcDy = 0;
  // Host rows, one per rectangle row in walk order, rowBytes apart; colour
  // rows hold pixels left to right, monochrome rows bits (bit 7 leftmost).
  const uint8_t* host = nullptr;
  size_t hostRowBytes = 0;
  uint32_t monoPattern[2] = {0, 0};
};

// Clips a rectangle against the clip bounds and the destination's columns
// [0, pitch) and rows >= 0; false when nothing is left.
bool ClipJob(Job& job, const ClipBounds* clip, uint32_t pitchPixels);

// Checks that a job's destination (and memory source) lies in video memory.
Fault CheckJob(const Job& job, const DrawSetup& setup, const DrawState& s);

// Records what validated jobs will read and write (Work::reach).
void NoteJobReach(const Job* jobs, size_t count, const DrawSetup& setup, const DrawState& s,
                  Work& work);

// Draws validated jobs.
void DrawJobs(const Job* jobs, size_t count, const DrawSetup& setup, const DrawState& s,
              Scratch& scratch, Work& work);

// Checks the reach of an 8 x 8 colour pattern through the secondary descriptor.
Fault CheckColorPattern(const DrawState& s);

Fault RunRect(const ParsedCommand& c, const DrawState& s, Scratch& scratch, Work& work);
Fault RunLine(const ParsedCommand& c, const DrawState& s, Work& work);
Fault RunGlyph(const ParsedCommand& c, const DrawState& s, Scratch& scratch, Work& work);

}  // namespace z9::board::detail

namespace z9::board {

// What the engine keeps between commands besides its registers.
struct Engine2D::State {
  ParsedCommand command;
  detail::Scratch scratch;
  std::vector<Reach> reach;  // what the current command touches, while traced
};

}  // namespace z9::board
