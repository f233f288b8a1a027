// A progress line for long runs, on standard error when it is a terminal:
// "verify: 850 of 2000 cases, 95 cases/s, 12 s left", rewritten in place.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace z9sim {

class Progress {
 public:
  Progress(const char* command, uint64_t total, const char* unit);
  ~Progress() { Clear(); }
  void Update(uint64_t done);
  // Erases the line, before other output; the next Update draws it again.
  void Clear();

 private:
  std::string command_, unit_;
  uint64_t total_;
  bool shown_;
  size_t width_ = 0;
  std::chrono::steady_clock::time_point start_, last_;
};

}  // namespace z9sim
