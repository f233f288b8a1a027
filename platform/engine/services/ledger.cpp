/*
 * Hands out memory to the driver and the engine and keeps an entry for each live block, so that
 * leaks can be listed and allocation failures forced. The entries, counters and armed failures sit
 * in one process-wide object behind one mutex. LedgerAlloc numbers a request, tests it against the
 * armed failures and then records the block; LedgerFree releases only blocks it finds recorded.
 * EngAllocMem and EngFreeMem lead drivers into these same two functions.
 */
#include "engine/ledger.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>

#include "ddi/winddi.h"

namespace z9::eng {
namespace {

struct Ledger {
  std::mutex mutex;
  std::map<void*, LedgerEntry> outstanding;
  ULONG attempts = 0;
  ULONG failAt = 0;  // attempt number that fails, 0 = none
  bool failTagArmed = false;
  ULONG failTag = 0;
  ULONG injected = 0;
  MisuseCounts misuse;
};

// Depth of live HostAllocations on this thread, a count so that scopes can nest. Blocks made while
// it is above 0 are still recorded, with serial 0.
thread_local int g_hostScopes = 0;

Ledger& TheLedger() {
  static Ledger* ledger = new Ledger;  // never destroyed: drivers may free late
  return *ledger;
}

}  // namespace

void* LedgerAlloc(ULONG size, ULONG tag, ZeroFill zero, AllocationOwner owner) {
  Ledger& l = TheLedger();
  ULONG serial = 0;
  // The host's own objects are neither counted nor failed.
  if (g_hostScopes == 0) {
    std::lock_guard<std::mutex> lock(l.mutex);
    // Counted before the size check and malloc, so a request for 0 bytes or one that fails uses up
    // a number too.
    serial = ++l.attempts;
    bool fail = (l.failAt != 0 && serial == l.failAt) || (l.failTagArmed && tag == l.failTag);
    // The numbered failure fires once; an armed tag goes on failing until it is cleared.
    if (serial == l.failAt) l.failAt = 0;
    if (fail) {
      ++l.injected;
      return nullptr;
    }
  }
  if (size == 0) return nullptr;
  // Pool blocks are 8-byte aligned on the 32-bit platform; malloc gives 16.
  void* block = std::malloc(size);
  if (!block) return nullptr;
  // Memory not asked for as zeroed is filled with 0xA5, so callers cannot come to rely on zeros.
  std::memset(block, zero == ZeroFill::Yes ? 0 : 0xA5, size);
  std::lock_guard<std::mutex> lock(l.mutex);
  l.outstanding[block] = LedgerEntry{serial, tag, size, owner};
  return block;
}

bool LedgerFree(void* block) {
  if (!block) return true;
  Ledger& l = TheLedger();
  {
    std::lock_guard<std::mutex> lock(l.mutex);
    auto it = l.outstanding.find(block);
    if (it == l.outstanding.end()) {
      ++l.misuse.unknownFrees;
      return false;
    }
    // The entry must go before the block does: once freed, the address may be handed to another
    // thread, whose new entry this erase would then remove.
    l.outstanding.erase(it);
  }
  std::free(block);
  return true;
}

std::vector<LedgerEntry> OutstandingAllocations() {
  Ledger& l = TheLedger();
  std::lock_guard<std::mutex> lock(l.mutex);
  std::vector<LedgerEntry> list;
  for (const auto& [block, entry] : l.outstanding) list.push_back(entry);
  // The map is ordered by address, so sorting by serial restores allocation order. Host blocks all
  // have serial 0 and come first, in no set order among themselves.
  std::sort(list.begin(), list.end(),
            [](const LedgerEntry& a, const LedgerEntry& b) { return a.serial < b.serial; });
  return list;
}

ULONG OutstandingCount() {
  Ledger& l = TheLedger();
  std::lock_guard<std::mutex> lock(l.mutex);
  return static_cast<ULONG>(l.outstanding.size());
}

std::string FormatTag(ULONG tag) {
  std::string s = "'";
  for (int i = 0; i < 4; ++i) {
    // The lowest byte comes first: 0x64636261 gives 'abcd'.
    char c = static_cast<char>(tag >> (8 * i));
    s += (c >= 0x20 && c < 0x7F) ? c : '?';
  }
  return s + "'";
}

std::string DescribeOutstanding() {
  std::string text;
  for (const LedgerEntry& e : OutstandingAllocations()) {
    text += FormatTag(e.tag) + " " + std::to_string(e.size) + " bytes #" +
            std::to_string(e.serial) + (e.owner == AllocationOwner::Engine ? " (engine)" : "") +
            "\n";
  }
  return text;
}

HostAllocations::HostAllocations() { ++g_hostScopes; }
HostAllocations::~HostAllocations() { --g_hostScopes; }

ULONG AllocationAttempts() {
  Ledger& l = TheLedger();
  std::lock_guard<std::mutex> lock(l.mutex);
  return l.attempts;
}

void FailNthAllocation(ULONG n) {
  Ledger& l = TheLedger();
  std::lock_guard<std::mutex> lock(l.mutex);
  // Counts from now: after 10 attempts, n = 1 makes attempt 11 fail.
  l.failAt = n == 0 ? 0 : l.attempts + n;
}

void FailTag(ULONG tag) {
  Ledger& l = TheLedger();
  std::lock_guard<std::mutex> lock(l.mutex);
  l.failTagArmed = true;
  l.failTag = tag;
}

void ClearAllocationFailures() {
  Ledger& l = TheLedger();
  std::lock_guard<std::mutex> lock(l.mutex);
  l.failAt = 0;
  l.failTagArmed = false;
}

ULONG InjectedFailures() {
  Ledger& l = TheLedger();
  std::lock_guard<std::mutex> lock(l.mutex);
  return l.injected;
}

MisuseCounts Misuse() {
  Ledger& l = TheLedger();
  std::lock_guard<std::mutex> lock(l.mutex);
  return l.misuse;
}

// Leaves the attempt count and the outstanding blocks alone, so serials keep rising and earlier
// leaks stay listed.
void ResetLedgerCounters() {
  Ledger& l = TheLedger();
  std::lock_guard<std::mutex> lock(l.mutex);
  l.misuse = MisuseCounts{};
  l.injected = 0;
  l.failAt = 0;
  l.failTagArmed = false;
}

void CountUnknownHandle() {
  Ledger& l = TheLedger();
  std::lock_guard<std::mutex> lock(l.mutex);
  ++l.misuse.unknownHandles;
}

void CountForeignRelease() {
  Ledger& l = TheLedger();
  std::lock_guard<std::mutex> lock(l.mutex);
  ++l.misuse.foreignReleases;
}

void CountLockedDelete() {
  Ledger& l = TheLedger();
  std::lock_guard<std::mutex> lock(l.mutex);
  ++l.misuse.lockedDeletes;
}

}  // namespace z9::eng

extern "C" PVOID EngAllocMem(ULONG Flags, ULONG MemSize, ULONG Tag) {
  using namespace z9::eng;
  return LedgerAlloc(MemSize, Tag, (Flags & FL_ZERO_MEMORY) ? ZeroFill::Yes : ZeroFill::No,
                     AllocationOwner::Driver);
}

extern "C" void EngFreeMem(PVOID Mem) { z9::eng::LedgerFree(Mem); }
