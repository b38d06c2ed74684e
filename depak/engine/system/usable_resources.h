// What the system lets the process use, for the thread budget: on Linux its
// CPU affinity, the limits of its cgroup and the cgroups above it and its
// address-space limit (the worker's memory bound); on
// Windows its affinity and the physical memory (and address space) free.
#pragma once

#include <stdint.h>

// The cores the process may use, at least 1.
int UsableCores();

// The bytes the process may still take; 0 when the system does not say.
uint64_t AvailableMemory();
