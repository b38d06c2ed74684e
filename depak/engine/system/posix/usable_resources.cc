/*
 * Works out how many cores and how much memory the process may use, from the kernel's figures and
 * the cgroup v2 limits. Both answers walk from the process's own cgroup up to the root, because a
 * parent's limit binds its children too, and keep the tightest limit found. A limit file that
 * cannot be read gives an empty line, which counts as no limit.
 */
#include "depak/engine/system/usable_resources.h"

#include <sched.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <sstream>

#include "depak/engine/system/posix/cgroup_limits.h"

namespace {

const char kCgroupRoot[] = "/sys/fs/cgroup";

std::string FirstLineOf(const std::string &path) {
  std::ifstream file(path);
  std::string line;
  std::getline(file, line);
  return line;
}

// The process's cgroup v2 folder under kCgroupRoot ("/a/b"); empty when
// there is none (cgroup v1 or no cgroup file system).
std::string OwnCgroup() {
  std::ifstream file("/proc/self/cgroup");
  std::string line;
  // The line "0::/a/b" gives "/a/b"; cgroup v1 lines start with another number.
  while (std::getline(file, line))
    if (line.compare(0, 3, "0::") == 0) return line.substr(3);
  return "";
}

// Calls visit with each cgroup folder from the process's own up to the root's.
void ForEachCgroupUp(const std::function<void(const std::string &folder)> &visit) {
  std::string group = OwnCgroup();
  if (group.empty()) return;
  while (true) {
    // For "/a/b" the visits are /sys/fs/cgroup/a/b, /sys/fs/cgroup/a and /sys/fs/cgroup.
    visit(kCgroupRoot + (group == "/" ? "" : group));
    size_t slash = group.find_last_of('/');
    if (group == "/" || slash == std::string::npos) return;
    group = slash == 0 ? "/" : group.substr(0, slash);
  }
}

// A cgroup's memory.max; false when it sets no limit.
bool CgroupMemoryMax(const std::string &folder, uint64_t *max) {
  std::string limit = FirstLineOf(folder + "/memory.max");
  if (limit.empty() || limit == "max") return false;
  *max = strtoull(limit.c_str(), nullptr, 10);
  return true;
}

}  // namespace

int CoresOfCpuQuota(const std::string &cpuMax) {
  std::istringstream text(cpuMax);
  long long quota = 0;
  long long period = 0;
  // "max 100000" does not parse as a number and gives 0, no quota.
  if (!(text >> quota >> period) || quota <= 0 || period <= 0) return 0;
  // Rounded up: 150000 in a period of 100000 gives 2 cores, and 50000 gives 1.
  return static_cast<int>((quota + period - 1) / period);
}

int UsableCores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  int cores = sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 1;
  ForEachCgroupUp([&](const std::string &folder) {
    int quota = CoresOfCpuQuota(FirstLineOf(folder + "/cpu.max"));
    if (quota > 0 && quota < cores) cores = quota;
  });
  return cores > 0 ? cores : 1;
}

MemoryLimits MemoryLimitsHere() {
  MemoryLimits limits;
  long pages = sysconf(_SC_PHYS_PAGES);
  long pageSize = sysconf(_SC_PAGESIZE);
  if (pages > 0 && pageSize > 0)
    limits.physical = static_cast<uint64_t>(pages) * static_cast<uint64_t>(pageSize);
  // A 0 in limits.cgroup means none found yet, so the first limit is taken and later ones only
  // when smaller.
  ForEachCgroupUp([&](const std::string &folder) {
    uint64_t max = 0;
    if (CgroupMemoryMax(folder, &max) && (limits.cgroup == 0 || max < limits.cgroup))
      limits.cgroup = max;
  });
  struct rlimit addressSpace;
  if (getrlimit(RLIMIT_AS, &addressSpace) == 0 && addressSpace.rlim_cur != RLIM_INFINITY)
    limits.addressSpace = static_cast<uint64_t>(addressSpace.rlim_cur);
  return limits;
}
