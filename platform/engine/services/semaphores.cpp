// Engine semaphores: mutual exclusion between threads, recursive for the
// thread that holds one.
#include <condition_variable>
#include <mutex>
#include <new>
#include <thread>

#include "ddi/winddi.h"
#include "engine/ledger.h"
#include "engine/services/handle_table.h"

namespace z9::eng {
namespace {

// Depth counts the owner's nested acquires, and 0 means free. The mutex guards owner and depth
// only briefly; it is not held for as long as the semaphore is.
struct Semaphore {
  std::mutex mutex;
  std::condition_variable released;
  std::thread::id owner;
  ULONG depth = 0;
};

HandleTable<Semaphore>& Semaphores() {
  static auto* table = new HandleTable<Semaphore>(0x30000000);
  return *table;
}

Semaphore* Find(HSEMAPHORE hsem) {
  Semaphore* s = hsem ? Semaphores().Find(reinterpret_cast<uintptr_t>(hsem)) : nullptr;
  // A null handle is passed over without being counted.
  if (!s && hsem) CountUnknownHandle();
  return s;
}

}  // namespace
}  // namespace z9::eng

using namespace z9::eng;

extern "C" HSEMAPHORE EngCreateSemaphore(void) {
  void* memory = LedgerAlloc(sizeof(Semaphore), kTagSemaphore, ZeroFill::Yes, AllocationOwner::Engine);
  if (!memory) return nullptr;
  Semaphore* s = new (memory) Semaphore;
  return reinterpret_cast<HSEMAPHORE>(Semaphores().Add(s));
}

extern "C" void EngAcquireSemaphore(HSEMAPHORE hsem) {
  Semaphore* s = Find(hsem);
  if (!s) return;
  std::unique_lock<std::mutex> lock(s->mutex);
  const auto self = std::this_thread::get_id();
  // The holder must not reach the wait below: only its own release could end it.
  if (s->depth > 0 && s->owner == self) {
    ++s->depth;
    return;
  }
  // The condition is tested again after each wakeup, as another thread may have got in first.
  s->released.wait(lock, [s] { return s->depth == 0; });
  s->owner = self;
  s->depth = 1;
}

extern "C" void EngReleaseSemaphore(HSEMAPHORE hsem) {
  Semaphore* s = Find(hsem);
  if (!s) return;
  std::unique_lock<std::mutex> lock(s->mutex);
  if (s->depth == 0 || s->owner != std::this_thread::get_id()) {
    lock.unlock();
    CountForeignRelease();
    return;
  }
  // Two acquires need two releases, and only the last wakes a waiter.
  if (--s->depth == 0) {
    s->owner = std::thread::id();
    lock.unlock();
    s->released.notify_one();
  }
}

extern "C" void EngDeleteSemaphore(HSEMAPHORE hsem) {
  Semaphore* s = hsem ? Semaphores().Remove(reinterpret_cast<uintptr_t>(hsem)) : nullptr;
  if (!s) {
    if (hsem) CountUnknownHandle();
    return;
  }
  // No thread may still hold or wait on the semaphore here, since its mutex and condition variable
  // are destroyed.
  s->~Semaphore();
  LedgerFree(s);
}
