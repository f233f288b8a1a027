// A walk over the heap's lists that may wait for the engine (moving a device
// bitmap copies it after an idle wait). The idle wait would normally free the
// deferred-free list, but the walk holds list neighbours that such a release
// could merge away, so the release is postponed: HeapWalking is set for the
// walk, and once it is over the list is freed if an idle wait happened.
#pragma once

#include "core/pdev.h"

class HeapWalk {
 public:
  explicit HeapWalk(PDEV* pdev) : pdev_(pdev) {}
  HeapWalk(const HeapWalk&) = delete;
  HeapWalk& operator=(const HeapWalk&) = delete;
  ~HeapWalk() { End(); }

  void Begin() {
    if (started_) return;
    started_ = true;
    outer_ = pdev_->HeapWalking;
    pdev_->HeapWalking = TRUE;
  }
  // The engine has been waited for during the walk.
  void NoteIdleWait() { waited_ = true; }
  void End();

 private:
  PDEV* pdev_;
  bool started_ = false;
  bool waited_ = false;
  BOOL outer_ = FALSE;  // a walk further out is still running
};
