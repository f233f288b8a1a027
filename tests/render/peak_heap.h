// The most bytes live on the heap while a PeakHeap exists (the test binary
// replaces the global allocation functions, so every allocation of the
// process is counted, the engine's included).
#pragma once

namespace z9::render::test {

class PeakHeap {
 public:
  PeakHeap();
  ~PeakHeap();
  PeakHeap(const PeakHeap&) = delete;
  PeakHeap& operator=(const PeakHeap&) = delete;
  long long peak() const;
};

}  // namespace z9::render::test
