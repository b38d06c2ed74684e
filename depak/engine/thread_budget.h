// How many threads compression may use: every core the process may run on
// (its CPU affinity, and the CPU quota of its cgroup and the cgroups above
// it), no more than asked for, and no more than fit in the memory bound.
#pragma once

#include <stdint.h>

#include <functional>
#include <string>

// The memory that compression may use by default, for the whole process.
const uint64_t kCompressionMemoryCap = 512ull << 20;

// A cgroup v2 cpu.max text ("150000 100000") as whole cores, the quota
// rounded up; 0 when it sets no quota ("max ...") or cannot be read.
int CoresOfCpuQuota(const std::string &cpuMax);

// The cores the process may use: its affinity, lowered by any cgroup quota.
int UsableCores();

// The bytes the process may still take: the system's available memory,
// lowered by the room left under any cgroup memory.max and under the
// process's address-space limit.
uint64_t AvailableMemory();

// What compression may take: a quarter of available, at most cap.
uint64_t CompressionMemoryBound(uint64_t available, uint64_t cap);

// The most threads, from 1 to wanted, whose memory (memoryFor(n)) stays
// within bound; 1 when even one thread does not fit.
int ThreadsWithin(int wanted, uint64_t bound, const std::function<uint64_t(int)> &memoryFor);
