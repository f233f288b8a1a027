// The offscreen heap: video memory below OffscreenLimit handed out in
// rectangles of whole rows, with a free list and an allocated list that are
// doubly linked through sentinels in the PDEV. Device bitmaps may be pushed
// out to system memory to make room.
#pragma once

#include "core/pdev.h"

constexpr ULONG kNodeBlockBytes = 20000;
constexpr ULONG kNodesPerBlock = 294;
constexpr ULONG kMaxAllocHeight = 4095;

OffscreenNode* OffscreenAlloc(PDEV* pdev, LONG width, LONG height, AllocKind kind, BYTE* base,
                              ULONG startAlign, ULONG pitchAlign);
// OffscreenAlloc with no start alignment and the heap's pitch alignment.
OffscreenNode* OffscreenAllocAligned(PDEV* pdev, LONG width, LONG height, AllocKind kind,
                                     BYTE* base);
// Returns the free node that now holds the memory (null for a null node).
OffscreenNode* OffscreenFree(PDEV* pdev, OffscreenNode* node);
// Pitch alignment of every caller except DirectDraw: 128 tiled, 64 wide, else 32.
ULONG HeapPitchAlignment(const PDEV* pdev);

BOOL InitOffscreenHeap(PDEV* pdev);
void FreeOffscreenHeap(PDEV* pdev);
BOOL AllocScratchArea(PDEV* pdev);

// Frees every node on the deferred-free list (the engine no longer reads them).
void DrainDeferredFrees(PDEV* pdev);
// Releases an area the engine may still read: appended to the deferred-free
// list, or freed after an idle wait when the list is full.
void DeferFree(PDEV* pdev, OffscreenNode* node);
