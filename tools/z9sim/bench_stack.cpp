#include "bench_common.h"
namespace z9sim::bench {
int BenchStack(const Options&) { return 1; }
}
