#include "engine/cmdbuf.h"

#include "core/miniport.h"
#include "core/registers.h"
#include "heap/heap.h"

namespace {

constexpr ULONG kSlotMarker = 0x96010051;
constexpr ULONG kLengthWord = 0xA8000000;
constexpr ULONG kMinSlots = 2;
constexpr ULONG kMaxSlots = 4096;  // the slot index travels in 12 bits

// Command-window offsets of the four kick writes.
enum : ULONG { WindowControl = 0x00, WindowMarker = 0x10, WindowAddress = 0x20, WindowLength = 0x30 };

ULONG* Ptr(ULONG address) { return reinterpret_cast<ULONG*>(address); }
ULONG Addr(const ULONG* p) { return static_cast<ULONG>(reinterpret_cast<uintptr_t>(p)); }

ULONG Status(PDEV* pdev) { return READ_REGISTER_ULONG(pdev->StatusRegister); }
// The engine writes the shadow page behind the CPU's back: every read goes
// to memory.
ULONG ShadowWord(PDEV* pdev) {
  return READ_REGISTER_ULONG(reinterpret_cast<volatile ULONG*>(&pdev->ShadowStatus[1]));
}
ULONG ShadowSlot(PDEV* pdev) { return (ShadowWord(pdev) >> 16) & 0xFFF; }

void WaitWhileHeld(Z9_COMMAND_BUFFER_CONTROL* cb) {
  while (reinterpret_cast<volatile ULONG&>(cb->Hold) != 0) {
  }
}

// The ownership flag makes this callable again by the holder: a kick after ReserveCommand would
// otherwise spin forever on its own lock.
void TakeLock(PDEV* pdev) {
  Z9_COMMAND_BUFFER_CONTROL* cb = pdev->CommandBuffer;
  WaitWhileHeld(cb);
  if (!pdev->OwnsCommandBufferLock) {
    AcquireCommandBuffer(&cb->Lock);
    pdev->OwnsCommandBufferLock = TRUE;
  }
}

void ReleaseLock(PDEV* pdev) {
  // The flag must be cleared before the lock word, or it could wipe out the flag of the next
  // owner. The release store makes the batch writes visible first.
  pdev->OwnsCommandBufferLock = FALSE;
  __atomic_store_n(&pdev->CommandBuffer->Lock, 0u, __ATOMIC_RELEASE);
}

void WindowWrite(PDEV* pdev, ULONG offset, ULONG value) {
  WRITE_REGISTER_ULONG(reinterpret_cast<volatile ULONG*>(pdev->CommandWindow + offset), value);
}

enum class KickKind { Plain, WaitIdle };

// Sends the current batch. With WaitIdle the call also waits until the
// engine has consumed it and frees the deferred list.
void Kick(PDEV* pdev, KickKind kind) {
  Z9_COMMAND_BUFFER_CONTROL* cb = pdev->CommandBuffer;
  if (!cb) {
    if (kind == KickKind::WaitIdle) DrainDeferredFrees(pdev);
    return;
  }
  TakeLock(pdev);
  if (cb->WritePointer == cb->BatchStart) {
    if (kind == KickKind::WaitIdle) {
      while (Status(pdev) & 0x1FFFF) {
      }
      // The engine is idle, so nothing can still read the deferred areas.
      DrainDeferredFrees(pdev);
    }
    ReleaseLock(pdev);
    return;
  }
  ULONG* header = Ptr(cb->BatchStart) - kSlotHeaderBytes / 4;
  cb->ControlWord = (cb->ControlWord & 0xFFFFF000) | header[0];
  WindowWrite(pdev, WindowControl, cb->ControlWord);
  WindowWrite(pdev, WindowMarker, header[1]);
  WindowWrite(pdev, WindowAddress, header[2]);

  ULONG length = cb->WritePointer - cb->BatchStart;
  ULONG padded = (length + 31) & ~31u;
  ULONG* write = Ptr(cb->WritePointer);
  for (ULONG i = 0; i < (padded - length) / 4; ++i) *write++ = kNopWord;
  cb->WritePointer = Addr(write);
  header[5] = padded;
  WindowWrite(pdev, WindowLength, header[3] | ((padded >> 3) - 1));

  // The ring wraps at SlotCount. The slot index travels in 12 bits, but
  // the successor of the last slot of a 4096-slot ring is 4096, not 0.
  ULONG next = header[4] + 1;
  ULONG kicked;
  if (next == cb->SlotCount) {
    // The ring wraps: the first slot is reused once the engine has left it.
    while ((ShadowWord(pdev) & 0x0FFF0000) == 0) {
    }
    cb->BatchStart = cb->Base + kSlotHeaderBytes;
    kicked = cb->SlotCount - 1;
  } else {
    while (ShadowSlot(pdev) == next) {
    }
    cb->BatchStart += kSlotBytes;
    kicked = next - 1;
  }
  if (kind == KickKind::WaitIdle) {
    while (ShadowSlot(pdev) != kicked) {
    }
    while (Status(pdev) & kStatusPendingMask) {
    }
    DrainDeferredFrees(pdev);
  }
  while ((Status(pdev) & kStatusIdleMask) != kStatusIdle) {
  }
  pdev->LatchedStatus = 0;
  cb->WritePointer = cb->BatchStart;
  cb->QueuedDwords = 0;
  ReleaseLock(pdev);
}

}  // namespace

BOOL InitCommandBuffer(PDEV* pdev) {
  // Every drawing path needs the buffer: a mode without one is refused.
  if (!(pdev->AttributeFlags & AttrCommandBuffer)) return FALSE;
  ULONG query[6] = {};
  query[5] = SecondProcessorPresent(pdev) ? 1 : 0;
  if (!MiniportRequest(pdev, Z9_IOCTL_QUERY_COMMAND_BUFFER, query, sizeof(query), query,
                       sizeof(query)))
    return FALSE;
  ULONG base = query[0], bus = query[1], size = query[2];
  auto* cb = reinterpret_cast<Z9_COMMAND_BUFFER_CONTROL*>(query[4]);
  ULONG slots = size >> 13;
  // The checks come before pdev->CommandBuffer is set, so a refusal leaves that field as it was.
  if (!cb || !base || slots < kMinSlots || slots > kMaxSlots) return FALSE;
  pdev->CommandBuffer = cb;
  cb->ControlWord = kControlWordReset;
  cb->Lock = 0;
  cb->Hold = 0;
  cb->QueuedDwords = 0;
  cb->Base = base;
  cb->Limit = base + (size & ~3u) - 4;
  cb->BatchStart = cb->WritePointer = base + kSlotHeaderBytes;
  cb->SlotCount = slots;
  for (ULONG i = 0; i < slots; ++i) {
    ULONG* slot = Ptr(base + kSlotBytes * i);
    slot[0] = i;
    slot[1] = kSlotMarker;
    // The engine's address of the command area, past the header: slot 1 gets bus + 0x2020, with
    // bit 0 set.
    slot[2] = (bus + kSlotHeaderBytes + kSlotBytes * i) | 1;
    slot[3] = kLengthWord;
    slot[4] = i;
  }
  return TRUE;
}

void AcquireCommandBuffer(volatile ULONG* lockWord) {
  auto* bit = reinterpret_cast<volatile USHORT*>(lockWord);
  // The old value tells who won: bit 0 clear means this caller now holds the lock.
  while (__atomic_fetch_or(bit, USHORT(1), __ATOMIC_ACQUIRE) & 1) {
  }
}

void KickCommandBuffer(PDEV* pdev) { Kick(pdev, KickKind::Plain); }

void WaitForEngineIdle(PDEV* pdev) { Kick(pdev, KickKind::WaitIdle); }

void WaitForStatusIdle(PDEV* pdev) {
  ULONG status;
  while (((status = Status(pdev)) & kStatusIdleMask) != kStatusIdle) {
  }
  pdev->LatchedStatus = status & kStatusPendingMask;
}

BOOL EngineIdle(PDEV* pdev) { return (Status(pdev) & kStatusIdleMask) == kStatusIdle; }

ULONG* ReserveCommand(PDEV* pdev, ULONG n) {
  Z9_COMMAND_BUFFER_CONTROL* cb = pdev->CommandBuffer;
  TakeLock(pdev);
  // With 2000 dwords queued, a request for 50 exceeds 2040 and kicks first. The kick releases the
  // lock, hence the second TakeLock.
  if (cb->QueuedDwords + n > kBatchDwords) {
    KickCommandBuffer(pdev);
    TakeLock(pdev);
  }
  cb->QueuedDwords += n;
  return Ptr(cb->WritePointer);
}

// Commit before reserving again, because ReserveCommand does not move the write pointer and would
// return the same address.
void CommitCommand(PDEV* pdev, ULONG* end) { pdev->CommandBuffer->WritePointer = Addr(end); }

extern "C" void DrvSynchronize(DHPDEV dhpdev, RECTL*) {
  PDEV* pdev = PdevOf(dhpdev);
  // The engine calls this before every software access: with nothing
  // queued, no free waiting for the engine and the engine idle, one status
  // read settles it.
  const Z9_COMMAND_BUFFER_CONTROL* cb = pdev->CommandBuffer;
  const bool nothingQueued = !cb || cb->WritePointer == cb->BatchStart;
  const bool noDeferredFrees = !pdev->DeferredFrees || pdev->DeferredFrees[0] == 0;
  if (nothingQueued && noDeferredFrees) {
    const ULONG status = Status(pdev);
    if ((status & kStatusIdleMask) == kStatusIdle) {
      pdev->LatchedStatus = status & kStatusPendingMask;
      return;
    }
  }
  WaitForEngineIdle(pdev);
  WaitForStatusIdle(pdev);
}
