// How many threads compression may use: every core the process may run on
// (system/usable_resources.h), no more than asked for, and no more than fit
// in the memory bound.
#pragma once

#include <stdint.h>

#include <functional>

#include "depak/engine/system/usable_resources.h"

// The memory that compression may use by default, for the whole process.
const uint64_t kCompressionMemoryCap = 512ull << 20;

// What compression may take: a quarter of available, at most cap.
uint64_t CompressionMemoryBound(uint64_t available, uint64_t cap);

// The most threads, from 1 to wanted, whose memory (memoryFor(n)) stays
// within bound; 1 when even one thread does not fit.
int ThreadsWithin(int wanted, uint64_t bound, const std::function<uint64_t(int)> &memoryFor);
