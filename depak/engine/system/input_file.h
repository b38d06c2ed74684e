// Opening what the engine reads: never waiting on what is not a regular
// file (a FIFO, a pipe, a device answer at once), so that the caller can
// refuse it by the status that comes with the descriptor.
#pragma once

#include <string>

#include "depak/engine/system/file_status.h"

enum class InputUse {
  kArchive,        // links followed; while it is open, nobody else may write to it
  kArchiveTarget,  // the same, for the archive's own file: a link in its place is refused
  kListFile,       // links followed
  kFileToAdd,      // a link in its place is refused
};

// A read-only descriptor for path, with its status; -1 with errno set when
// it cannot be opened (ELOOP: a link where use refuses one; ENXIO: a socket
// or a busy pipe). Whatever the kind, the descriptor never blocks the open.
int OpenInputFile(const std::string &path, InputUse use, FileStatus *status);

// The archive's own file (a link in its place refused) opened for reading and
// writing in place, with its status; -1 with errno set when it cannot be
// (on Windows always: ENOTSUP, and the archive is rewritten instead).
int OpenArchiveToAppend(const std::string &path, FileStatus *status);
