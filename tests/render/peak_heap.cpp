/*
 * Replaces the global new and delete to keep a running byte total and its maximum, which
 * PeakHeap's constructor zeroes and turns on and its destructor turns off. The counters are
 * global, so a second PeakHeap would reset those of the first.
 */
#include "render/peak_heap.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<bool> g_counting{false};
std::atomic<long long> g_live{0}, g_peak{0};
// Each block starts with its size, so that a free knows what it releases.
constexpr size_t kHeader = 16;

}  // namespace

void* operator new(size_t n) {
  void* p = std::malloc(n + kHeader);
  if (!p) throw std::bad_alloc();
  *static_cast<size_t*>(p) = n;
  if (g_counting) {
    long long live = g_live += (long long)n;
    long long peak = g_peak;
    // A failed exchange reloads peak, so the loop also ends when another thread has stored a
    // higher one.
    while (live > peak && !g_peak.compare_exchange_weak(peak, live)) {
    }
  }
  // Skipping 16 bytes rather than sizeof(size_t) keeps malloc's alignment for the caller.
  return static_cast<char*>(p) + kHeader;
}
void* operator new[](size_t n) { return operator new(n); }
void operator delete(void* p) noexcept {
  if (!p) return;
  char* base = static_cast<char*>(p) - kHeader;
  if (g_counting) g_live -= (long long)*reinterpret_cast<size_t*>(base);
  std::free(base);
}
void operator delete[](void* p) noexcept { operator delete(p); }
void operator delete(void* p, size_t) noexcept { operator delete(p); }
void operator delete[](void* p, size_t) noexcept { operator delete(p); }

namespace z9::render::test {

PeakHeap::PeakHeap() {
  g_live = 0;
  g_peak = 0;
  g_counting = true;
}
PeakHeap::~PeakHeap() { g_counting = false; }
long long PeakHeap::peak() const { return g_peak; }

}  // namespace z9::render::test
