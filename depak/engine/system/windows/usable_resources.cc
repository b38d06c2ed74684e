#include "depak/engine/system/usable_resources.h"

#include <windows.h>

int UsableCores() {
  DWORD_PTR process = 0;
  DWORD_PTR system = 0;
  int cores = 0;
  if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system))
    cores = __builtin_popcountll(static_cast<unsigned long long>(process));
  // A process over several processor groups has no mask to show (0).
  if (cores == 0) cores = static_cast<int>(GetActiveProcessorCount(ALL_PROCESSOR_GROUPS));
  return cores > 0 ? cores : 1;
}

MemoryLimits MemoryLimitsHere() {
  MemoryLimits limits;
  MEMORYSTATUSEX status = {};
  status.dwLength = sizeof status;
  if (!GlobalMemoryStatusEx(&status)) return limits;
  limits.physical = status.ullTotalPhys;
  // A 32-bit process runs out of address space before the machine's memory.
  limits.addressSpace = status.ullTotalVirtual;
  return limits;
}
