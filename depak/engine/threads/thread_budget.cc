/*
 * Turns the known memory limits into a bound for compression, and counts the threads that fit a
 * bound.
 */
#include "depak/engine/threads/thread_budget.h"

namespace {

// The lower of what and limit, a limit of 0 lowering nothing.
uint64_t LoweredBy(uint64_t what, uint64_t limit) {
  // 0 means unknown on either side: (0, 8) and (8, 0) both give 8.
  return limit != 0 && (what == 0 || limit < what) ? limit : what;
}

}  // namespace

uint64_t MemoryTheProcessMayUse(const MemoryLimits &limits) {
  return LoweredBy(LoweredBy(limits.physical, limits.cgroup), limits.addressSpace);
}

uint64_t CompressionMemoryBound(const MemoryLimits &limits, uint64_t base) {
  if (base == 0) return MemoryTheProcessMayUse(limits) / 4;
  return LoweredBy(LoweredBy(limits.physical, limits.cgroup), base) / 4;
}

uint64_t CompressionMemoryBoundHere(uint64_t base) {
  return CompressionMemoryBound(MemoryLimitsHere(), base);
}

int ThreadsWithin(int wanted, uint64_t bound, const std::function<uint64_t(int)> &memoryFor) {
  // Stops at the first count over bound, so memoryFor must not shrink as n grows.
  int threads = 1;
  while (threads < wanted && memoryFor(threads + 1) <= bound) ++threads;
  return threads;
}
