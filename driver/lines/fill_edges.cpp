// The general converter: every edge of the path in a table sorted by its
// first row, an active list sorted by x, and spans between edges by the
// alternate or winding rule, one row at a time.
#include "engine/cmdbuf.h"
#include "lines/fill.h"

namespace {

struct FillEdge {
  FillEdge* next;
  LONG rowsLeft;
  LONG x;
  LONG firstRow;
  LONG error;
  LONG errorStep;
  LONG errorRange;
  LONG xStep;
  LONG xSign;
  LONG winding;
};
static_assert(sizeof(FillEdge) == 40);

// Edge storage and the free edge next in line. Every edge is written only
// while one is left.
struct EdgeStore {
  FillEdge* next;
  FillEdge* end;
};

constexpr LONG kLongMax = 0x7FFFFFFF;

void AdvanceEdgeError(LONG* error, LONG errorStep, LONG errorRange, LONG d, LONGLONG* x28,
                      LONG xSign) {
  LONGLONG v = LONGLONG(ULONGLONG(ULONG(errorStep)) * ULONG(d)) + *error;
  if (v < 0) {
    *error = LONG(v);
    return;
  }
  LONGLONG q = v / errorRange, r = v % errorRange;
  *x28 += xSign * (q + 1);
  *error = LONG(r - errorRange);
}

enum class Added { Edge, Nothing, TooLarge, Full };

// Adds the edge start -> end. Horizontal edges and edges outside the rows
// of the clip add nothing.
Added AddEdge(FillEdge* table, EdgeStore* store, POINTFIX start, POINTFIX end,
              const FillClip& clip) {
  LONGLONG dy = LONGLONG(end.y) - start.y;
  if (dy == 0) return Added::Nothing;
  POINTFIX top = start, bottom = end;
  LONG winding = 1;
  if (dy < 0) {
    top = end;
    bottom = start;
    dy = -dy;
    winding = -1;
  }
  LONGLONG dx = LONGLONG(bottom.x) - top.x;
  LONG xSign = 1, error = -1;
  if (dx < 0) {
    xSign = -1;
    dx = -dx;
  }
  // Heights and widths beyond 32-bit arithmetic go to the engine.
  if (dy > kLongMax || dx > kLongMax) return Added::TooLarge;
  if (xSign < 0) error = LONG(-dy);
  LONG xStep, errorStep;
  if (dx >= dy) {
    xStep = LONG(dx / dy) * xSign;
    errorStep = LONG(dx % dy);
  } else {
    xStep = 0;
    errorStep = LONG(dx);
  }
  const LONG errorRange = LONG(dy);

  LONGLONG y28 = (LONGLONG(top.y) + 15) & ~LONGLONG(15);
  if (LONGLONG(clip.top) * 16 > y28) y28 = LONGLONG(clip.top) * 16;
  const LONG firstRow = LONG(y28 >> 4);
  LONGLONG lastRow = (LONGLONG(bottom.y) + 15) >> 4;
  if (lastRow > clip.bottom) lastRow = clip.bottom;
  if (lastRow - firstRow <= 0) return Added::Nothing;

  LONGLONG x28 = top.x;
  if (top.y != y28) {
    LONG d = LONG(y28 - top.y);
    x28 += LONGLONG(xStep) * d;
    AdvanceEdgeError(&error, errorStep, errorRange, d, &x28, xSign);
  }
  LONGLONG e = error;
  if (xSign > 0)
    e -= (((x28 + 15) & ~LONGLONG(15)) - x28) * errorRange;
  else
    e -= ((x28 - 1) & 15) * errorRange;

  if (store->next == store->end) return Added::Full;
  FillEdge* edge = store->next++;
  edge->rowsLeft = LONG(lastRow - firstRow);
  edge->x = LONG((x28 + 15) >> 4);
  edge->firstRow = firstRow;
  edge->error = LONG(e >> 4);
  edge->errorStep = errorStep;
  edge->errorRange = errorRange;
  edge->xStep = xStep;
  edge->xSign = xSign;
  edge->winding = winding;

  FillEdge* before = table;
  while (before->next != table) {
    FillEdge* n = before->next;
    if (n->firstRow > firstRow || (n->firstRow == firstRow && n->x >= edge->x)) break;
    before = n;
  }
  edge->next = before->next;
  before->next = edge;
  return Added::Edge;
}

enum class Built { Ok, TooLarge, Full };

// Adds every edge of the path, from the current data on. Each subpath is
// closed from its last point back to its first.
Built BuildEdgeTable(FillEdge* table, EdgeStore* store, PATHOBJ* ppo, PATHDATA pd, BOOL more,
                     const FillClip& clip) {
  table->next = table;
  table->firstRow = kLongMax;
  POINTFIX start{0, 0}, previous{0, 0};
  for (;;) {
    const POINTFIX* p = pd.pptfx;
    ULONG count = p ? pd.count : 0;
    if (count && (pd.flags & PD_BEGINSUBPATH)) {
      start = previous = p[0];
      ++p;
      --count;
    }
    auto add = [&](POINTFIX to) {
      Added a = AddEdge(table, store, previous, to, clip);
      previous = to;
      if (a == Added::TooLarge) return Built::TooLarge;
      if (a == Added::Full) return Built::Full;
      return Built::Ok;
    };
    for (ULONG i = 0; i < count; ++i) {
      Built b = add(p[i]);
      if (b != Built::Ok) return b;
    }
    if (pd.flags & PD_ENDSUBPATH) {
      Built b = add(start);
      if (b != Built::Ok) return b;
    }
    if (!more) return Built::Ok;
    more = PATHOBJ_bEnum(ppo, &pd);
  }
}

// Edges a path can give: one per point after each subpath's first, and
// one closing edge per subpath.
ULONGLONG CountEdges(PATHOBJ* ppo) {
  PATHOBJ_vEnumStart(ppo);
  ULONGLONG edges = 0;
  PATHDATA pd;
  BOOL more;
  do {
    more = PATHOBJ_bEnum(ppo, &pd);
    ULONG count = pd.pptfx ? pd.count : 0;
    edges += count;
    if (count && (pd.flags & PD_BEGINSUBPATH)) --edges;
    if (pd.flags & PD_ENDSUBPATH) ++edges;
  } while (more);
  return edges;
}

struct RectList {
  RECTL* rects;
  ULONG count;
};

}  // namespace

BOOL FillPathGeneral(PDEV* pdev, PATHOBJ* ppo, PATHDATA pd, BOOL more, const FillClip& clip,
                     bool winding, PFN_FillRects fill, void* brush, ULONG rop, ULONG colour) {
  FillEdge* scratch = reinterpret_cast<FillEdge*>(pdev->FillScratch + kScratchEdgeOffset);
  FillEdge* storage = scratch;
  ULONGLONG capacity = kScratchEdges;
  FillEdge table, active;
  // The engine's curve count sizes the storage; should the path hold more
  // edges than it says, the storage is sized from the path itself.
  if (ppo->cCurves > kScratchEdges) capacity = ppo->cCurves;
  Built built = Built::Full;
  for (int attempt = 0; attempt < 2 && built == Built::Full; ++attempt) {
    if (attempt == 1) {
      if (storage != scratch) EngFreeMem(storage);
      storage = scratch;
      capacity = CountEdges(ppo);
      PATHOBJ_vEnumStart(ppo);
      more = PATHOBJ_bEnum(ppo, &pd);
    }
    if (capacity > kScratchEdges) {
      if (capacity * sizeof(FillEdge) > 0x7FFFFFFF) {
        KickCommandBuffer(pdev);
        return FALSE;
      }
      storage = static_cast<FillEdge*>(
          EngAllocMem(0, ULONG(capacity * sizeof(FillEdge)), Z9_POOL_TAG));
      if (!storage) {
        KickCommandBuffer(pdev);
        return FALSE;
      }
    }
    EdgeStore store{storage, storage + capacity};
    built = BuildEdgeTable(&table, &store, ppo, pd, more, clip);
  }
  BOOL result = built == Built::Ok;

  if (result) {
    RectList list{reinterpret_cast<RECTL*>(pdev->FillScratch), 0};
    auto add = [&](LONG left, LONG row, LONG right) {
      if (clip.rect) {
        if (left < clip.rect->left) left = clip.rect->left;
        if (right > clip.rect->right) right = clip.rect->right;
        if (left >= right) return;
      }
      if (list.count == kRectListSize) {
        fill(pdev, brush, list.rects, list.count, rop, colour);
        list.count = 0;
      }
      list.rects[list.count++] = RECTL{left, row, right, row + 1};
    };
    active.next = &active;
    active.x = kLongMax;
    LONG row = table.next->firstRow;
    for (;;) {
      for (FillEdge* prev = &active; prev->next != &active;) {
        FillEdge* e = prev->next;
        if (--e->rowsLeft == 0) {
          prev->next = e->next;
          continue;
        }
        e->x += e->xStep;
        e->error += e->errorStep;
        if (e->error >= 0) {
          e->error -= e->errorRange;
          e->x += e->xSign;
        }
        prev = e;
      }
      if (active.next == &active) {
        if (table.next == &table) break;
        row = table.next->firstRow;
      } else {
        bool swapped = true;
        while (swapped) {
          swapped = false;
          for (FillEdge* prev = &active; prev->next->next != &active; prev = prev->next) {
            FillEdge* a = prev->next;
            FillEdge* b = a->next;
            if (b->x < a->x) {
              a->next = b->next;
              b->next = a;
              prev->next = b;
              swapped = true;
            }
          }
        }
      }
      while (table.next != &table && table.next->firstRow == row) {
        FillEdge* e = table.next;
        table.next = e->next;
        FillEdge* before = &active;
        while (before->next != &active && before->next->x < e->x) before = before->next;
        e->next = before->next;
        before->next = e;
      }
      for (FillEdge* left = active.next; left != &active;) {
        FillEdge* right = left->next;
        if (winding) {
          LONG sum = left->winding;
          while (right != &active && (sum += right->winding) != 0) right = right->next;
        }
        // An open figure can leave an edge without a partner.
        if (right == &active) break;
        if (left->x < right->x) add(left->x, row, right->x);
        left = right->next;
      }
      ++row;
    }
    if (list.count) fill(pdev, brush, list.rects, list.count, rop, colour);
  }
  if (storage != scratch) EngFreeMem(storage);
  KickCommandBuffer(pdev);
  return result;
}
