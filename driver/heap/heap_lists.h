// List plumbing shared by the heap's files: the doubly linked free and
// allocated lists (sentinels in the PDEV), the spare-node stack and the
// node blocks it is refilled from.
#pragma once

#include "core/pdev.h"
#include "heap/heap.h"

// A node block: a link to the next block, then the nodes. Allocated
// zero-filled at its full size; the rest of the block is unused.
struct NodeBlock {
  NodeBlock* NextBlock;
  OffscreenNode Nodes[kNodesPerBlock];
};
static_assert(sizeof(NodeBlock) == 4 + 294 * sizeof(OffscreenNode));
static_assert(sizeof(NodeBlock) <= kNodeBlockBytes);

inline void ListInit(OffscreenNode* sentinel) {
  sentinel->Next = sentinel;
  sentinel->Prev = sentinel;
}

// Links node just after at (at the head when at is the sentinel).
inline void ListInsertAfter(OffscreenNode* at, OffscreenNode* node) {
  node->Prev = at;
  node->Next = at->Next;
  at->Next->Prev = node;
  at->Next = node;
}

inline void ListUnlink(OffscreenNode* node) {
  node->Prev->Next = node->Next;
  node->Next->Prev = node->Prev;
  node->Next = nullptr;
  node->Prev = nullptr;
}

inline void PushSpareNode(PDEV* pdev, OffscreenNode* node) {
  node->State = NodeSpare;
  node->Prev = nullptr;
  node->Next = pdev->SpareNodes;
  pdev->SpareNodes = node;
}

// Allocates one node block, links it into NodeBlocks and puts its nodes on
// the spare list. FALSE when the memory is not there.
BOOL AddNodeBlock(PDEV* pdev);

// Pops a spare node, refilling the spare list from a new block when it is
// empty. Null when no block can be allocated.
OffscreenNode* PopSpareNode(PDEV* pdev);
