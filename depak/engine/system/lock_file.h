// What an archive's lock (archive_lock.h) asks of the system: its lock file
// opened without following a link or waiting, a lock taken without waiting,
// the file removed, a pause between tries.
#pragma once

#include <string>

#include "depak/engine/system/file_status.h"

// A descriptor of the lock file at path, made empty when there is none, with
// its status; -1 with errno set when it cannot be opened (ELOOP: a link in
// its place), and then *tryAgain when the file is only being removed by
// another holder (Windows: its name stays until every holder closes it).
int OpenLockFile(const std::string &path, FileStatus *status, bool *tryAgain);

// Takes the exclusive lock on the open lock file without waiting: 0, or -1
// with errno set (EWOULDBLOCK: someone else holds it).
int TryLockFile(int fd);

// Removes the lock file at path, still held: 0, or -1 with errno set.
int RemoveLockFile(const std::string &path);

// A pause between tries, cut short by a signal where the system has them.
void PauseMilliseconds(long milliseconds);
