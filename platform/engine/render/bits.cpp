#include "engine/render/bits.h"

#include <memory>
#include <vector>

#include "ddi/bus.h"
#include "engine/bus_device.h"
#include "engine/render/pixels.h"

namespace z9::render {

// A staged access: the parts, their bytes packed one after another, and the
// bus runs (one per row of a part) they came from.
struct Stage {
  struct Part {
    RECTL rect;
    size_t at;       // first byte in bytes
    LONG firstByte;  // byte of the surface row where the part's bytes start
    LONG xOrigin;    // pixel at firstByte's first bit
    LONG rowBytes;
  };
  std::vector<Part> parts;
  std::vector<BYTE> bytes;
  std::vector<z9::bus::Run> runs;
};

namespace {

// Stages kept for reuse by this thread: a call takes one per surface it
// opens (a source and a target at most, nested calls a few more), so a
// short list is enough.
constexpr size_t kKeptStages = 8;
thread_local std::vector<std::unique_ptr<Stage>> g_spare;

Stage* TakeStage() {
  if (g_spare.empty()) return new Stage;
  Stage* s = g_spare.back().release();
  g_spare.pop_back();
  return s;
}

void GiveBack(Stage* s) {
  if (g_spare.size() < kKeptStages) {
    g_spare.emplace_back(s);
  } else {
    delete s;
  }
}

}  // namespace

bool BitsOnBus(const SURFOBJ* pso) {
  uint32_t offset = 0;
  return pso && pso->pvScan0 && z9::bus::Lookup(pso->pvScan0, &offset) != nullptr;
}

Bits::Bits(SURFOBJ* pso, const RECTL& rect, Access access) : access_(access) {
  Open(pso, std::span<const RECTL>(&rect, 1));
}

Bits::Bits(SURFOBJ* pso, std::span<const RECTL> parts, Access access) : access_(access) {
  Open(pso, parts);
}

Bits::Bits(SURFOBJ* copy, const RECTL& rect, Access access, POINTL origin) : access_(access) {
  const RECTL shifted{rect.left - origin.x, rect.top - origin.y, rect.right - origin.x,
                      rect.bottom - origin.y};
  Open(copy, std::span<const RECTL>(&shifted, 1));
  origin_ = origin;
}

void Bits::Open(SURFOBJ* pso, std::span<const RECTL> parts) {
  if (!pso || !pso->pvScan0 || parts.empty()) return;
  for (const RECTL& r : parts)
    if (r.left >= r.right || r.top >= r.bottom) return;
  format_ = pso->iBitmapFormat;
  ULONG bpp = BitsPerPixel(format_);
  if (!bpp) return;
  bytesPerPixel_ = LONG(bpp / 8);
  scan0_ = static_cast<BYTE*>(pso->pvScan0);
  delta_ = pso->lDelta;
  uint32_t offset = 0;
  // Any row tells: a surface is on the board or in host memory as a whole.
  if (z9::bus::Lookup(scan0_ + LONG_PTR(parts[0].top) * delta_, &offset)) {
    stage_ = TakeStage();
    stage_->parts.clear();
    stage_->runs.clear();
    size_t at = 0;
    for (const RECTL& r : parts) {
      Stage::Part p;
      p.rect = r;
      p.at = at;
      p.firstByte = LONG((LONGLONG(r.left) * bpp) / 8);
      const LONG lastByte = LONG((LONGLONG(r.right) * bpp + 7) / 8);
      p.rowBytes = lastByte - p.firstByte;
      p.xOrigin = LONG(LONGLONG(p.firstByte) * 8 / bpp);
      at += size_t(p.rowBytes) * (r.bottom - r.top);
      stage_->parts.push_back(p);
      for (LONG y = r.top; y < r.bottom; ++y)
        stage_->runs.push_back(
            z9::bus::Run{scan0_ + LONG_PTR(y) * delta_ + p.firstByte, ULONG(p.rowBytes)});
    }
    // Grown, never shrunk: the buffer is reused by the next calls.
    if (stage_->bytes.size() < at) stage_->bytes.resize(at);
    z9::bus::ReadRuns(stage_->runs.data(), stage_->runs.size(), stage_->bytes.data());
  }
  valid_ = true;
}

Bits::~Bits() {
  if (!stage_) return;
  if (dirty_) z9::bus::WriteRuns(stage_->runs.data(), stage_->runs.size(), stage_->bytes.data());
  GiveBack(stage_);
}

LONG Bits::RowStep(size_t part) const { return stage_ ? stage_->parts[part].rowBytes : delta_; }

LONG Bits::XInRow(size_t part, LONG x) const {
  x -= origin_.x;
  return stage_ ? x - stage_->parts[part].xOrigin : x;
}

const BYTE* Bits::Row(size_t part, LONG y) const {
  y -= origin_.y;
  if (stage_) {
    const Stage::Part& p = stage_->parts[part];
    return &stage_->bytes[p.at + size_t(y - p.rect.top) * p.rowBytes];
  }
  return scan0_ + LONG_PTR(y) * delta_;
}

BYTE* Bits::Row(size_t part, LONG y) {
  return const_cast<BYTE*>(static_cast<const Bits*>(this)->Row(part, y));
}

void Bits::ReadIn(size_t part, LONG x, LONG y, LONG count, ULONG* out) const {
  ReadPixels(Row(part, y), format_, XInRow(part, x), count, out);
}

void Bits::WriteIn(size_t part, LONG x, LONG y, LONG count, const ULONG* in) {
  dirty_ = true;
  WritePixels(Row(part, y), format_, XInRow(part, x), count, in);
}

}  // namespace z9::render
