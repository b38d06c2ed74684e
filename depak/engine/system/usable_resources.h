// What the system lets the process use, for the thread budget: on Linux its
// CPU affinity, the limits of its cgroup and the cgroups above it and its
// address-space limit (the worker's memory bound); on Windows its affinity,
// the physical memory and the address space.
#pragma once

#include <stdint.h>

// The cores the process may use, at least 1.
int UsableCores();

// The limits on the memory the process may use, each 0 where there is none
// (or the system does not say).
struct MemoryLimits {
  uint64_t physical = 0;      // the machine's memory
  uint64_t cgroup = 0;        // the lowest memory.max of its cgroup and those above
  uint64_t addressSpace = 0;  // its address-space limit (or, 32-bit, its address space)
};

MemoryLimits MemoryLimitsHere();
