/*
 * Redraws a single status line in place and prints nothing when standard error is not a terminal.
 * width_ is the widest line drawn since the last Clear; at zero nothing is on screen, so Clear
 * prints nothing and the next Update skips the time limit.
 */
#include "progress.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>

namespace z9sim {

Progress::Progress(const char* command, uint64_t total, const char* unit)
    : command_(command), unit_(unit), total_(total), shown_(isatty(STDERR_FILENO) == 1),
      start_(std::chrono::steady_clock::now()), last_(start_) {}

void Progress::Clear() {
  if (shown_ && width_) std::fprintf(stderr, "\r%*s\r", int(width_), "");
  width_ = 0;
}

void Progress::Update(uint64_t done) {
  if (!shown_) return;
  const auto now = std::chrono::steady_clock::now();
  // At most ten lines a second, and always the last.
  if (width_ && done < total_ && now - last_ < std::chrono::milliseconds(100)) return;
  last_ = now;
  const double seconds = std::chrono::duration<double>(now - start_).count();
  // A rate of 0 selects the shorter line below, which avoids dividing by it for the time left.
  const double rate = seconds > 0 ? double(done) / seconds : 0;
  char line[160];
  int n;
  if (rate > 0)
    n = std::snprintf(line, sizeof line, "%s: %llu of %llu %s, %.0f %s/s, %.0f s left",
                      command_.c_str(), (unsigned long long)done, (unsigned long long)total_,
                      unit_.c_str(), rate, unit_.c_str(), double(total_ - done) / rate);
  else
    n = std::snprintf(line, sizeof line, "%s: %llu of %llu %s", command_.c_str(),
                      (unsigned long long)done, (unsigned long long)total_, unit_.c_str());
  if (n < 0) return;
  // snprintf returns the length the whole text needed, which can exceed what fitted in the buffer.
  size_t len = std::min(size_t(n), sizeof line - 1);
  // Spaces cover the rest of a longer earlier line: 52 characters after 60 get 8.
  std::fprintf(stderr, "\r%s%*s", line, int(width_ > len ? width_ - len : 0), "");
  std::fflush(stderr);
  width_ = std::max(width_, len);
}

}  // namespace z9sim
