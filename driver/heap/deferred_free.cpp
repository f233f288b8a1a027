// The deferred-free list: areas the engine may still read, released after
// the next idle wait.
#include "engine/cmdbuf.h"
#include "heap/heap.h"
#include "heap/heap_walk.h"

namespace {
// 8 KB: the count dword, then at most 2047 node pointers.
constexpr ULONG kDeferredCapacity = 2047;
// A user appends only while the count is at most this.
constexpr ULONG kDeferredAppendLimit = 2046;
}  // namespace

void DrainDeferredFrees(PDEV* pdev) {
  ULONG* list = pdev->DeferredFrees;
  if (list == nullptr || pdev->HeapWalking) return;
  ULONG count = list[0];
  if (count > kDeferredCapacity) count = kDeferredCapacity;
  for (ULONG i = 1; i <= count; ++i) {
    OffscreenFree(pdev, reinterpret_cast<OffscreenNode*>(static_cast<ULONG_PTR>(list[i])));
  }
  list[0] = 0;
}

void DeferFree(PDEV* pdev, OffscreenNode* node) {
  if (node == nullptr) return;
  ULONG* list = pdev->DeferredFrees;
  if (list == nullptr || list[0] > kDeferredAppendLimit) {
    WaitForEngineIdle(pdev);
    OffscreenFree(pdev, node);
    return;
  }
  // Pinned while it waits, so that no eviction walk can move it; the size
  // comes off HeapFreeBytes so that the release balances.
  if (node->State == NodeMovable) {
    node->State = NodePinned;
    pdev->HeapFreeBytes -= static_cast<LONG>(node->Size);
  }
  list[0] += 1;
  list[list[0]] = static_cast<ULONG>(reinterpret_cast<ULONG_PTR>(node));
}

void HeapWalk::End() {
  if (!started_) return;
  started_ = false;
  pdev_->HeapWalking = outer_;
  if (!outer_ && waited_) DrainDeferredFrees(pdev_);
}
