/*
 * Turns ordered window writes into kicks, resolves bus ranges to CPU pointers and keeps the
 * schedule of runs in ticks. A kick carries the bus address and byte count that Translate takes
 * and the slot that Add records. Runs follow one another without overlap, so the timeline queries
 * can rely on ascending starts and finishes. Only Add retires old runs, so a query must not use a
 * tick earlier than the latest Add.
 */
#include "board/fetch.h"

#include <algorithm>

namespace z9::board {

const char* FetchFaultName(FetchFault fault) {
  switch (fault) {
    case FetchFault::None: return "none";
    case FetchFault::OutOfOrder: return "out-of-order";
    case FetchFault::BadControl: return "bad-control";
    case FetchFault::BadHeader: return "bad-header";
    case FetchFault::BadAddress: return "bad-address";
    case FetchFault::BadLength: return "bad-length";
    case FetchFault::Abandoned: return "abandoned";
    case FetchFault::BadAccess: return "bad-access";
    case FetchFault::NotMapped: return "not-mapped";
    case FetchFault::ShadowNotMapped: return "shadow-not-mapped";
  }
  return "?";
}

bool DmaMap::Map(uint32_t busAddress, void* cpu, uint32_t size) {
  // The 64-bit sum lets a region end exactly at 4 GiB: 0xFFFFF000 with size 0x1000 passes, size
  // 0x1001 does not.
  if (!cpu || size == 0 || uint64_t{busAddress} + size > (uint64_t{1} << 32)) return false;
  for (const Region& r : regions_)
    if (busAddress < uint64_t{r.bus} + r.size && r.bus < uint64_t{busAddress} + size) return false;
  regions_.push_back({busAddress, static_cast<uint8_t*>(cpu), size});
  return true;
}

// Matches the region's start only; an address inside a region removes nothing.
void DmaMap::Unmap(uint32_t busAddress) {
  std::erase_if(regions_, [&](const Region& r) { return r.bus == busAddress; });
}

uint8_t* DmaMap::Translate(uint32_t busAddress, uint32_t size) const {
  for (const Region& r : regions_) {
    // One region must hold the whole range: a range running across two adjoining regions yields
    // null.
    if (busAddress >= r.bus && uint64_t{busAddress} + size <= uint64_t{r.bus} + r.size)
      return r.cpu + (busAddress - r.bus);
  }
  return nullptr;
}

std::optional<Kick> CommandWindowDecoder::Write(uint32_t offset, uint32_t value,
                                                FetchFault* fault) {
  *fault = FetchFault::None;
  switch (offset) {
    case window::kControl:
      // A control word alone is harmless (it resets the window), but one
      // that cuts a begun kick short loses that kick.
      if (step_ == Step::Header || step_ == Step::Address) *fault = FetchFault::Abandoned;
      if ((value & window::kControlMask) != window::kControlValue) {
        // Abandoned takes precedence, since one write reports a single fault.
        if (*fault == FetchFault::None) *fault = FetchFault::BadControl;
        // After a fault, the rest of the sequence is out of order until a valid control word
        // arrives.
        step_ = Step::Idle;
        return std::nullopt;
      }
      kick_ = {};
      kick_.slot = value & window::kSlotMask;
      step_ = Step::Control;
      return std::nullopt;
    case window::kHeader:
      if (step_ != Step::Control) {
        *fault = FetchFault::OutOfOrder;
      } else if (value != window::kHeaderValue) {
        *fault = FetchFault::BadHeader;
      } else {
        step_ = Step::Header;
        return std::nullopt;
      }
      step_ = Step::Idle;
      return std::nullopt;
    case window::kAddress:
      if (step_ != Step::Header) {
        *fault = FetchFault::OutOfOrder;
      } else if (!(value & window::kAddressValid) || (value & 0x6)) {
        *fault = FetchFault::BadAddress;
      } else {
        kick_.busAddress = value & ~window::kAddressValid;
        step_ = Step::Address;
        return std::nullopt;
      }
      step_ = Step::Idle;
      return std::nullopt;
    case window::kLength:
      if (step_ != Step::Address) {
        *fault = FetchFault::OutOfOrder;
      } else if ((value & ~window::kLengthMask) != window::kLengthValue) {
        *fault = FetchFault::BadLength;
      } else {
        // The field holds units minus one, so a length is never zero: 0xA8000003 gives 32 bytes,
        // and the largest field gives 32768.
        kick_.bytes = ((value & window::kLengthMask) + 1) * 8;
        step_ = Step::Idle;
        return kick_;
      }
      step_ = Step::Idle;
      return std::nullopt;
    default:
      *fault = FetchFault::BadAccess;
      step_ = Step::Idle;
      return std::nullopt;
  }
}

uint64_t EngineTimeline::FreeAt(uint64_t now) const {
  return runs_.empty() ? now : std::max(now, runs_.back().finish);
}

// Drops only runs that have started, so Started can add retired_ whatever the tick.
void EngineTimeline::Retire(uint64_t now) {
  // The last run stays, for the slot the engine worked on last.
  while (runs_.size() > 1 && runs_.front().finish <= now && runs_[1].start <= now) {
    runs_.pop_front();
    ++retired_;
  }
}

EngineTimeline::Run EngineTimeline::Add(uint64_t now, uint64_t cycles, uint32_t slot) {
  Retire(now);
  const uint64_t start = FreeAt(now);
  // With the last finish at 130, a batch of 50 cycles added at 100 runs from 130 to 180. The
  // one-tick minimum keeps finishes strictly ascending.
  runs_.push_back({start, start + std::max<uint64_t>(cycles, 1), slot});
  return runs_.back();
}

uint32_t EngineTimeline::Pending(uint64_t now) const {
  uint32_t n = 0;
  // Counts running and waiting runs from the back; the first finished one ends the scan, as all
  // before it finished earlier.
  for (auto it = runs_.rbegin(); it != runs_.rend() && it->finish > now; ++it) ++n;
  return n;
}

std::optional<uint64_t> EngineTimeline::NextFinish(uint64_t now) const {
  for (const Run& r : runs_)
    if (r.finish > now) return r.finish;
  return std::nullopt;
}

std::optional<uint64_t> EngineTimeline::NextStart(uint64_t now) const {
  for (const Run& r : runs_)
    if (r.start > now) return r.start;
  return std::nullopt;
}

uint64_t EngineTimeline::Started(uint64_t now) const {
  uint64_t n = retired_;
  for (const Run& r : runs_) n += r.start <= now ? 1 : 0;
  return n;
}

uint32_t EngineTimeline::SlotAt(uint64_t now) const {
  uint32_t slot = 0;
  // Starts ascend, so the last match is the latest started run, even if it has finished.
  for (const Run& r : runs_)
    if (r.start <= now) slot = r.slot;
  return slot;
}

}  // namespace z9::board
