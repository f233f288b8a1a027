// A table of live engine objects by handle number. Numbers are never reused,
// so a stale or made-up handle finds nothing instead of freed memory.
#pragma once

#include <cstdint>
#include <mutex>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace z9::eng {

template <typename T>
class HandleTable {
 public:
  explicit HandleTable(uintptr_t base) : next_(base) {}

  uintptr_t Add(T* object) {
    std::lock_guard<std::mutex> lock(mutex_);
    uintptr_t h = next_++;
    byHandle_[h] = object;
    objects_.insert(object);
    return h;
  }
  T* Find(uintptr_t h) const {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = byHandle_.find(h);
    return it == byHandle_.end() ? nullptr : it->second;
  }
  bool Contains(const T* object) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return objects_.count(const_cast<T*>(object)) != 0;
  }
  // Removes and returns the object, or null when the handle is not live.
  T* Remove(uintptr_t h) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = byHandle_.find(h);
    if (it == byHandle_.end()) return nullptr;
    T* object = it->second;
    byHandle_.erase(it);
    objects_.erase(object);
    return object;
  }
  size_t size() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return byHandle_.size();
  }
  std::vector<T*> All() const {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<T*> all;
    for (const auto& [h, object] : byHandle_) all.push_back(object);
    return all;
  }

 private:
  mutable std::mutex mutex_;
  uintptr_t next_;
  std::unordered_map<uintptr_t, T*> byHandle_;
  std::unordered_set<T*> objects_;
};

}  // namespace z9::eng
