// The cgroup v2 texts that limit the process on Linux.
#pragma once

#include <string>

// A cgroup v2 cpu.max text ("150000 100000") as whole cores, the quota
// rounded up; 0 when it sets no quota ("max ...") or cannot be read.
int CoresOfCpuQuota(const std::string &cpuMax);
