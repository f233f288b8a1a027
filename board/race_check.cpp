/*
 * Records the engine's unfinished commands and batches with their end ticks, and detects CPU
 * activity that collides with them. Touches tests an access against the recorded reaches, while
 * Retire drops finished work and compares each expiring batch with DMA memory. Batches must be
 * added in ascending end order, because Retire stops at the first unfinished one.
 */
#include "board/race_check.h"

#include <algorithm>
#include <cstring>

namespace z9::board {

bool ReachMeets(const Reach& r, uint32_t address, uint32_t bytes) {
  if (bytes == 0 || r.xb0 >= r.xb1 || r.y0 >= r.y1) return false;
  const uint64_t a0 = address, a1 = uint64_t{address} + bytes;
  const uint64_t base = r.surface.base, pitch = r.surface.pitchBytes;
  switch (r.surface.layout) {
    case tiling::Layout::Tiled: {
      // Whole rows of tiles: the lines of a tile row share their tiles.
      const uint64_t rowBytes = uint64_t{tiling::TilesPerRow(r.surface.pitchBytes)} * tiling::kTileBytes;
      // The byte columns are ignored here, so an access beside the reach but in the same tile rows
      // also counts.
      const uint64_t lo = base + uint64_t{r.y0 / tiling::kTileHeight} * rowBytes;
      const uint64_t hi = base + uint64_t{(r.y1 + tiling::kTileHeight - 1) / tiling::kTileHeight} * rowBytes;
      return a0 < hi && lo < a1;
    }
    case tiling::Layout::Linear: break;
  }
  // With pitch 0 all lines coincide, and the divisions below would fail.
  if (pitch == 0) return a0 < base + r.xb1 && base + r.xb0 < a1;
  if (a1 <= base) return false;
  // The access ends past base, so rel1 is at least 1 and rel1 - 1 cannot wrap.
  const uint64_t rel0 = a0 > base ? a0 - base : 0, rel1 = a1 - base;
  const uint64_t first = std::max<uint64_t>(rel0 / pitch, r.y0);
  const uint64_t last = std::min<uint64_t>((rel1 - 1) / pitch, r.y1 - 1);
  if (first > last) return false;
  // A line strictly between the first and the last is covered whole.
  if (last - first >= 2) return true;
  for (uint64_t y = first; y <= last; ++y) {
    const uint64_t lo = y * pitch + r.xb0, hi = y * pitch + r.xb1;
    if (rel0 < hi && lo < rel1) return true;
  }
  return false;
}

void RaceCheck::AddCommand(uint64_t end, std::span<const Reach> reach) {
  for (const Reach& r : reach) commands_.push_back({end, r});
}

void RaceCheck::AddBatch(uint64_t end, uint32_t busAddress, std::vector<uint32_t> words) {
  batches_.push_back({end, busAddress, std::move(words)});
}

uint32_t RaceCheck::Retire(uint64_t now, const DmaMap& dma, RaceReport* last) {
  std::erase_if(commands_, [&](const Command& c) { return c.end <= now; });
  uint32_t races = 0;
  while (!batches_.empty() && batches_.front().end <= now) {
    const Batch& b = batches_.front();
    const uint32_t bytes = static_cast<uint32_t>(b.words.size() * 4);
    const uint8_t* cpu = dma.Translate(b.bus, bytes);
    // A batch whose address does not translate is dropped uncounted.
    if (cpu && std::memcmp(cpu, b.words.data(), bytes) != 0) {
      // After several races the report holds the last one; without a race it is left unchanged.
      ++races;
      *last = {RaceKind::Batch, now, b.bus, bytes};
    }
    batches_.pop_front();
  }
  return races;
}

bool RaceCheck::Touches(uint64_t now, uint32_t address, uint32_t bytes) const {
  for (const Command& c : commands_)
    if (c.end > now && ReachMeets(c.reach, address, bytes)) return true;
  return false;
}

}  // namespace z9::board
