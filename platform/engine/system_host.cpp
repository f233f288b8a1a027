// The machine the emulated devices of this process are plugged into.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <vector>

#include "engine/bus_device.h"
#include "engine/perf_counter.h"

namespace z9::eng {
namespace {

class ProcessHost final : public z9::bus::Host {
 public:
  void* MapDevice(z9::bus::Device* device, size_t size) override { return z9::bus::MapDevice(device, size); }
  bool MapDeviceAt(z9::bus::Device* device, void* base, size_t size) override {
    return z9::bus::MapDeviceAt(device, base, size);
  }
  void UnmapDevice(void* base) override { z9::bus::UnmapDevice(base); }

  void AttachClock(z9::bus::Clock* clock) override {
    std::lock_guard<std::mutex> lock(mutex_);
    clocks_.push_back(clock);
    current_.store(clock);
    // The counter source is installed once: every installation lives for the
    // rest of the process, and all devices of a process share one frequency.
    std::call_once(installed_, [clock] {
      frequency_ = clock->Frequency();
      SetPerformanceCounter(Counter, nullptr, static_cast<LONGLONG>(frequency_));
    });
  }

  void DetachClock(z9::bus::Clock* clock) override {
    std::lock_guard<std::mutex> lock(mutex_);
    clocks_.erase(std::remove(clocks_.begin(), clocks_.end(), clock), clocks_.end());
    current_.store(clocks_.empty() ? nullptr : clocks_.back());
  }

 private:
  // The newest attached clock, or the host clock in the same ticks while no
  // device is attached.
  static LONGLONG Counter(void*) {
    if (z9::bus::Clock* clock = current_.load()) return static_cast<LONGLONG>(clock->Read());
    const auto host = std::chrono::steady_clock::now().time_since_epoch();
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(host).count();
    return static_cast<LONGLONG>(static_cast<uint64_t>(ns) / (1000000000u / std::max<uint64_t>(frequency_, 1)));
  }

  std::mutex mutex_;
  std::vector<z9::bus::Clock*> clocks_;
  std::once_flag installed_;
  static inline std::atomic<z9::bus::Clock*> current_{nullptr};
  static inline uint64_t frequency_ = 1000000000u;
};

}  // namespace

z9::bus::Host& SystemHost() {
  static ProcessHost host;
  return host;
}

}  // namespace z9::eng
