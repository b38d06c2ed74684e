// The heap of the benchmarks: the system's, counting every block handed out.
#pragma once

#include <stdint.h>

extern int64_t g_heapAllocations;
