// How many threads compression may use: every core the process may run on
// (system/usable_resources.h), no more than asked for, and no more than fit
// in the memory bound.
#pragma once

#include <stdint.h>

#include <functional>

#include "depak/engine/system/usable_resources.h"

// The memory the process may use: the machine's, lowered by each limit that
// is set; 0 when none is known.
uint64_t MemoryTheProcessMayUse(const MemoryLimits &limits);

// What compression may take, for the whole process: a quarter of the memory
// the process may use, as xz bounds its own threads. A base that is not 0
// (DepakEngineOptions.compressionMemoryBase) stands for the address-space
// limit: the library bounds its worker by what the threads take and, beside
// it, what the command's reading needs.
uint64_t CompressionMemoryBound(const MemoryLimits &limits, uint64_t base);

// As above, with the process's own limits.
uint64_t CompressionMemoryBoundHere(uint64_t base);

// The most threads, from 1 to wanted, whose memory (memoryFor(n)) stays
// within bound; 1 when even one thread does not fit.
int ThreadsWithin(int wanted, uint64_t bound, const std::function<uint64_t(int)> &memoryFor);
