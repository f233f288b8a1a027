// RegisterLock held for a scope: every sequence on the indexed registers
// (an index store, then its data) runs under it, because an asynchronous
// pointer move between the two would redirect the data. The engine's
// semaphores are recursive for their owner, so nested holds are fine.
#pragma once

#include "core/pdev.h"

class RegisterLockHold {
 public:
  explicit RegisterLockHold(const PDEV* pdev) : lock_(pdev->RegisterLock) {
    EngAcquireSemaphore(lock_);
  }
  ~RegisterLockHold() { EngReleaseSemaphore(lock_); }
  RegisterLockHold(const RegisterLockHold&) = delete;
  RegisterLockHold& operator=(const RegisterLockHold&) = delete;

 private:
  HSEMAPHORE lock_;
};
