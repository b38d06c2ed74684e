#include "depak/engine/threads/thread_budget.h"

uint64_t CompressionMemoryBound(uint64_t available, uint64_t cap) {
  uint64_t quarter = available / 4;
  return quarter < cap ? quarter : cap;
}

int ThreadsWithin(int wanted, uint64_t bound, const std::function<uint64_t(int)> &memoryFor) {
  int threads = 1;
  while (threads < wanted && memoryFor(threads + 1) <= bound) ++threads;
  return threads;
}
