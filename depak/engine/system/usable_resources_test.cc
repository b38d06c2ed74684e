// The cores and memory that the system gives the thread budget
// (thread_budget.h): the process's affinity bounds the cores, and the memory
// lies within the machine's, so that compression never plans for more than
// there is.
#include "depak/engine/system/usable_resources.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <sched.h>
#include <sys/sysinfo.h>
#endif

namespace {

// The test's own view of the system, taken without the code under test.
#ifdef _WIN32
bool RunOnFirstCoreOnly() {
  DWORD_PTR process = 0;
  DWORD_PTR system = 0;
  if (!GetProcessAffinityMask(GetCurrentProcess(), &process, &system)) return false;
  return SetProcessAffinityMask(GetCurrentProcess(), process & (~process + 1)) != 0;
}
void RestoreAffinity(DWORD_PTR mask) { SetProcessAffinityMask(GetCurrentProcess(), mask); }
DWORD_PTR CurrentAffinity() {
  DWORD_PTR process = 0;
  DWORD_PTR system = 0;
  GetProcessAffinityMask(GetCurrentProcess(), &process, &system);
  return process;
}
uint64_t TotalMemory() {
  MEMORYSTATUSEX status = {};
  status.dwLength = sizeof status;
  return GlobalMemoryStatusEx(&status) ? status.ullTotalPhys : 0;
}
int MachineCores() { return static_cast<int>(GetActiveProcessorCount(ALL_PROCESSOR_GROUPS)); }
#else
bool RunOnFirstCoreOnly() {
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) != 0) return false;
  int first = 0;
  while (first < CPU_SETSIZE && !CPU_ISSET(first, &set)) ++first;
  CPU_ZERO(&set);
  CPU_SET(first, &set);
  return sched_setaffinity(0, sizeof set, &set) == 0;
}
void RestoreAffinity(const cpu_set_t &set) { sched_setaffinity(0, sizeof set, &set); }
cpu_set_t CurrentAffinity() {
  cpu_set_t set;
  CPU_ZERO(&set);
  sched_getaffinity(0, sizeof set, &set);
  return set;
}
uint64_t TotalMemory() {
  struct sysinfo info;
  return sysinfo(&info) == 0 ? static_cast<uint64_t>(info.totalram) * info.mem_unit : 0;
}
int MachineCores() { return get_nprocs_conf(); }
#endif

TEST(UsableResourcesTest, CoresAreAtLeastOneAndAtMostTheMachinesAndFollowTheAffinity) {
  int cores = UsableCores();
  EXPECT_GE(cores, 1);
  EXPECT_LE(cores, MachineCores());
  auto previous = CurrentAffinity();
  ASSERT_TRUE(RunOnFirstCoreOnly()) << "cannot set the test's affinity";
  int pinned = UsableCores();
  RestoreAffinity(previous);
  EXPECT_EQ(1, pinned);
  EXPECT_EQ(cores, UsableCores());
}

TEST(UsableResourcesTest, TheMachinesMemoryIsKnown) {
  MemoryLimits limits = MemoryLimitsHere();
  EXPECT_EQ(TotalMemory() / (1 << 20), limits.physical / (1 << 20));
}

}  // namespace
