// The memory bounds of an archive command, the same rule on every system:
// the worker's own bound (its address space on Linux, its job's process
// memory limit on Windows) and the memory of which the engine gives its
// compression threads a quarter (see doc/DEPAK.DLL.3, MemoryLimitMB).
#pragma once

#include <stdint.h>

// What any reading of an archive that the formats' own tools wrote with
// their defaults needs, with room for the threads' buffers: a loop that
// grows without end stops here.
const uint64_t kReadingMemoryBytes = 1024ull << 20;

struct CommandMemory {
  uint64_t workerBytes;
  // The engine's compression threads take a quarter of this, lowered by the
  // machine's memory and its cgroup's limit as the worker sees them; 0: of
  // what the worker may use.
  uint64_t compressionBase;
};

// The bounds of a command. machineBytes: the memory the library sees on
// the machine (0 when unknown); memoryLimitMb: MemoryLimitMB, 0 when not
// set. When it is set, it bounds the worker and the threads take a quarter
// of it (of the machine's, when that is less). A reading command is
// bounded by kReadingMemoryBytes (half the machine when that is less). A
// writing one gets what its compression threads may take, a quarter of the
// machine, and kReadingMemoryBytes beside it for the old archive and the
// rest of its work.
CommandMemory CommandMemoryFor(uint64_t machineBytes, unsigned memoryLimitMb, bool writing);

// True for a command line whose command writes an archive (a, d): its
// first word, as the engine reads it. Anything else only reads.
bool WritesArchive(const char *commandLine);
