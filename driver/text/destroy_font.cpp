#include "core/entry_points.h"

// Releases a per-font record hung on pvConsumer: the chain of blocks whose
// head is the record's third dword (each block's first dword links the
// next), then the record. Text output stores nothing there, so for fonts
// this driver drew the call does nothing.
extern "C" void DrvDestroyFont(FONTOBJ* pfo) {
  if (!pfo || !pfo->pvConsumer) return;
  auto* record = static_cast<void**>(pfo->pvConsumer);
  void* block = record[2];
  while (block) {
    void* next = *static_cast<void**>(block);
    EngFreeMem(block);
    block = next;
  }
  EngFreeMem(record);
  pfo->pvConsumer = nullptr;
}
