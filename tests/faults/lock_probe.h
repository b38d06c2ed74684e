// Whether a settings writer's lock is free, without waiting for it.
#pragma once

#include <string>

// True when the lock file at lockPath is absent or no process holds its lock.
bool LockIsFree(const std::string &lockPath);
