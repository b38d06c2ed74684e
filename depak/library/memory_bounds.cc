/*
 * Turns the machine's memory, the stored limit and the kind of command into bounds for the worker
 * and its compression threads.
 */
#include "depak/library/memory_bounds.h"

#include "depak/library/options.h"

namespace {

const uint64_t kMegabyte = 1024 * 1024;

}  // namespace

CommandMemory CommandMemoryFor(uint64_t machineBytes, unsigned memoryLimitMb, bool writing) {
  if (memoryLimitMb != 0) {
    uint64_t bytes = memoryLimitMb * kMegabyte;
    return {bytes, machineBytes != 0 && machineBytes < bytes ? machineBytes : bytes};
  }
  const uint64_t least = kLeastMemoryLimitMb * kMegabyte;
  if (writing) return {machineBytes / 4 + kReadingMemoryBytes, machineBytes};
  // A machine size of 0 still gives 64 MiB; 8 GiB halves to 4 GiB and is then cut to 1 GiB.
  uint64_t half = machineBytes / 2 > least ? machineBytes / 2 : least;
  uint64_t reading = half < kReadingMemoryBytes ? half : kReadingMemoryBytes;
  return {reading, reading};
}

bool WritesArchive(const char *commandLine) {
  const unsigned char *at = reinterpret_cast<const unsigned char *>(commandLine);
  while (*at >= 0x01 && *at <= 0x20) ++at;
  // An empty line gives 0x20, neither letter, so at[1] is not read.
  char letter = static_cast<char>(at[0] | 0x20);
  return (letter == 'a' || letter == 'd') && (at[1] == '\0' || at[1] <= 0x20);
}
