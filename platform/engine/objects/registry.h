// Live DDI objects of one kind, so that a pointer the driver hands back is
// recognised without reading memory behind it.
#pragma once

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
  }
  bool Contains(const void* object) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return live_.count(static_cast<T*>(const_cast<void*>(object))) != 0;
  }

 private:
  mutable std::mutex mutex_;
  std::unordered_set<T*> live_;
};

}  // namespace z9::eng
