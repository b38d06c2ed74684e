// Opening a name together with the status of what was opened, for the
// POSIX halves that refuse a file by what it turns out to be.
#pragma once

#include <sys/types.h>

#include <string>

#include "depak/engine/system/file_status.h"

// open(path, flags, mode) and the status of the file: the descriptor, or -1
// with errno set (nothing stays open).
int OpenWithStatus(const std::string &path, int flags, mode_t mode, FileStatus *status);
