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
  while (std::getline(file, line))
    if (line.compare(0, 3, "0::") == 0) return line.substr(3);
  return "";
}

// Calls visit with each cgroup folder from the process's own up to the root's.
void ForEachCgroupUp(const std::function<void(const std::string &folder)> &visit) {
  std::string group = OwnCgroup();
  if (group.empty()) return;
  while (true) {
    visit(kCgroupRoot + (group == "/" ? "" : group));
    size_t slash = group.find_last_of('/');
    if (group == "/" || slash == std::string::npos) return;
    group = slash == 0 ? "/" : group.substr(0, slash);
  }
}

uint64_t MemAvailable() {
  std::ifstream file("/proc/meminfo");
  std::string name;
  uint64_t kilobytes = 0;
  std::string unit;
  while (file >> name >> kilobytes) {
    std::getline(file, unit);
    if (name == "MemAvailable:") return kilobytes * 1024;
  }
  return 0;
}

// A cgroup's memory.max less its memory.current; false when it sets no limit.
bool CgroupMemoryRoom(const std::string &folder, uint64_t *room) {
  std::string limit = FirstLineOf(folder + "/memory.max");
  if (limit.empty() || limit == "max") return false;
  uint64_t max = strtoull(limit.c_str(), nullptr, 10);
  uint64_t current = strtoull(FirstLineOf(folder + "/memory.current").c_str(), nullptr, 10);
  *room = current < max ? max - current : 0;
  return true;
}

// The room left under the process's address-space limit (the worker's memory
// bound, MemoryLimitMB); false when there is none.
bool AddressSpaceRoom(uint64_t *room) {
  struct rlimit limit;
  if (getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return false;
  std::ifstream file("/proc/self/statm");
  uint64_t pages = 0;
  file >> pages;
  uint64_t used = pages * static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
  uint64_t most = static_cast<uint64_t>(limit.rlim_cur);
  *room = used < most ? most - used : 0;
  return true;
}

}  // namespace

int CoresOfCpuQuota(const std::string &cpuMax) {
  std::istringstream text(cpuMax);
  long long quota = 0;
  long long period = 0;
  if (!(text >> quota >> period) || quota <= 0 || period <= 0) return 0;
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

uint64_t AvailableMemory() {
  uint64_t available = MemAvailable();
  ForEachCgroupUp([&](const std::string &folder) {
    uint64_t room = 0;
    if (CgroupMemoryRoom(folder, &room) && (available == 0 || room < available)) available = room;
  });
  uint64_t room = 0;
  if (AddressSpaceRoom(&room) && (available == 0 || room < available)) available = room;
  return available;
}
