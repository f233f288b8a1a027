// The engine's allocation ledger: every EngAllocMem block and every object
// the engine creates for a caller (bitmaps, palettes, semaphores, brush
// realisations) is recorded here until it is freed, so that a test can
// assert that nothing is outstanding at its end. The ledger also injects
// allocation failures and counts misuse that the engine survives (a free of
// an unknown block, a release of a semaphore by a thread that does not hold
// it, an unknown handle).
#pragma once

#include <string>
#include <vector>

#include "ddi/types.h"

namespace z9::eng {

// Tags of the engine's own allocations (four characters, little-endian).
constexpr ULONG MakeTag(char a, char b, char c, char d) {
  return ULONG(BYTE(a)) | ULONG(BYTE(b)) << 8 | ULONG(BYTE(c)) << 16 | ULONG(BYTE(d)) << 24;
}
constexpr ULONG kTagSurface = MakeTag('G', 's', 'u', 'r');      // surface record
constexpr ULONG kTagBits = MakeTag('G', 'b', 'i', 't');         // bitmap bits the engine owns
constexpr ULONG kTagPalette = MakeTag('G', 'p', 'a', 'l');
constexpr ULONG kTagSemaphore = MakeTag('G', 's', 'e', 'm');
constexpr ULONG kTagBrush = MakeTag('G', 'b', 'r', 'u');        // BRUSHOBJ_pvAllocRbrush

enum class AllocationOwner {
  Driver,  // EngAllocMem
  Engine,  // an object the engine made on a caller's request
};

struct LedgerEntry {
  ULONG serial;  // attempt number of the allocation (see AllocationAttempts)
  ULONG tag;
  ULONG size;
  AllocationOwner owner;
};

// Outstanding allocations, oldest first.
std::vector<LedgerEntry> OutstandingAllocations();
ULONG OutstandingCount();
// One line per outstanding allocation ("'Z9  ' 1024 bytes #12"), or "".
std::string DescribeOutstanding();
std::string FormatTag(ULONG tag);

// While one of these lives on a thread, that thread's allocations are the
// host's own (a test's or a tool's bitmaps and palettes, not the system
// under test): they are recorded as outstanding but neither counted as
// attempts nor failed by injection.
class HostAllocations {
 public:
  HostAllocations();
  ~HostAllocations();
  HostAllocations(const HostAllocations&) = delete;
  HostAllocations& operator=(const HostAllocations&) = delete;
};

// Allocation attempts so far (successful or not), driver and engine alike.
// A fault sweep counts the attempts of one run, then fails each in turn.
ULONG AllocationAttempts();

// Failure injection. FailNthAllocation(1) fails the next attempt, (2) the
// one after it, and so on; the failure happens once, and (0) disarms it.
// FailTag makes every attempt with that tag fail until cleared. Both kinds
// can be armed at once. A zero-size request fails without counting as an
// injected failure.
void FailNthAllocation(ULONG n);
void FailTag(ULONG tag);
void ClearAllocationFailures();
ULONG InjectedFailures();  // attempts failed by injection since the last reset

struct MisuseCounts {
  ULONG unknownFrees = 0;        // EngFreeMem of a block that is not outstanding
  ULONG unknownHandles = 0;      // a handle or object the engine does not know
  ULONG foreignReleases = 0;     // EngReleaseSemaphore by a thread not holding it
  ULONG lockedDeletes = 0;       // EngDeleteSurface of a surface still locked
};
MisuseCounts Misuse();
// Clears misuse counters and injection state (not the outstanding list).
void ResetLedgerCounters();

// ---------------------------------------------------------------------------
// For the engine's own code.

enum class ZeroFill { No, Yes };

// An allocation recorded in the ledger and subject to failure injection.
// Memory that is not zero-filled is filled with 0xA5 so that a reader that
// relies on zeroes shows up.
void* LedgerAlloc(ULONG size, ULONG tag, ZeroFill zero, AllocationOwner owner);
// Frees a block from LedgerAlloc; returns false (and counts it) for an
// unknown block. Null is allowed and does nothing.
bool LedgerFree(void* block);
// Counts an unknown handle or object passed to a service.
void CountUnknownHandle();
void CountForeignRelease();
void CountLockedDelete();

}  // namespace z9::eng
