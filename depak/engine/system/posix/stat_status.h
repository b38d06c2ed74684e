// The engine's status of a file from the system's struct stat.
#pragma once

#include <sys/stat.h>

#include "depak/engine/system/file_status.h"

void StatusFromStat(const struct stat &info, FileStatus *status);
