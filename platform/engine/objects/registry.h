// Live DDI objects of one kind, so that a pointer the driver hands back is
// recognised without reading memory behind it. Each thread remembers the
// last object it found; any removal invalidates that memory, so a lookup of
// the same object again (every pixel of a translation) takes no lock.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <unordered_set>

namespace z9::eng {

template <typename T>
class ObjectRegistry {
 public:
  void Add(T* object) {
    std::lock_guard<std::mutex> lock(mutex_);
    live_.insert(object);
  }
  void Remove(T* object) {
    std::lock_guard<std::mutex> lock(mutex_);
    live_.erase(object);
    generation_.fetch_add(1, std::memory_order_release);
  }
  bool Contains(const void* object) const {
    thread_local const void* last = nullptr;
    thread_local uint64_t lastGeneration = 0;
    const uint64_t generation = generation_.load(std::memory_order_acquire);
    if (object && object == last && generation == lastGeneration) return true;
    std::lock_guard<std::mutex> lock(mutex_);
    const bool found = live_.count(static_cast<T*>(const_cast<void*>(object))) != 0;
    if (found) {
      last = object;
      lastGeneration = generation_.load(std::memory_order_relaxed);
    }
    return found;
  }

 private:
  mutable std::mutex mutex_;
  std::unordered_set<T*> live_;
  std::atomic<uint64_t> generation_{1};
};

}  // namespace z9::eng
