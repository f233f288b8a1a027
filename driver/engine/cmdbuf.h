// The command buffer: a ring of 8 KB slots in memory shared with the
// miniport, which the engine fetches by bus address. Drawing code reserves
// room, writes command words and kicks; a kick tells the engine where the
// batch is through four writes to the command window.
#pragma once

#include "core/pdev.h"

// Engine status: idle when bits 0-20 are zero and bits 21-24 and 26 set.
constexpr ULONG kStatusIdleMask = 0x05FFFFFF;
constexpr ULONG kStatusIdle = 0x05E00000;
constexpr ULONG kStatusPendingMask = 0x1FFFFF;

constexpr ULONG kSlotBytes = 8192;
constexpr ULONG kSlotHeaderBytes = 32;
constexpr ULONG kBatchDwords = 2040;  // command area of one slot
constexpr ULONG kControlWordReset = 0x98400000;
constexpr ULONG kNopWord = 0xC0000000;

BOOL InitCommandBuffer(PDEV* pdev);
void AcquireCommandBuffer(volatile ULONG* lockWord);
void KickCommandBuffer(PDEV* pdev);
void WaitForEngineIdle(PDEV* pdev);
// Spins until the status reads idle and latches its pending bits.
void WaitForStatusIdle(PDEV* pdev);
BOOL EngineIdle(PDEV* pdev);

// Reserves room for n dwords (n <= 2040) in the current batch, kicking first
// when it would not fit, and returns where to write. The lock is held until
// the caller commits and kicks.
ULONG* ReserveCommand(PDEV* pdev, ULONG n);
// Advances the write pointer to end (the first dword not written).
void CommitCommand(PDEV* pdev, ULONG* end);

extern "C" void APIENTRY DrvSynchronize(DHPDEV dhpdev, RECTL* prcl);
