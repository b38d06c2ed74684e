// The file that a new copy of an archive is written to, beside the archive,
// and its move into the archive's place (replacement_archive.h). On Linux it
// has no name until the commit (O_TMPFILE), so a process killed before then
// leaves nothing behind. Windows has no such file: it is named
// ARCHIVE.new-XXXXXX from the start, hidden, marked temporary and shared with
// nobody while it is written, and what a killed update left is removed by the next
// update of that archive, under its lock.
#pragma once

#include <stdint.h>

#include <string>

#include "depak/engine/system/file_status.h"

struct ReplacementFile {
  int fd = -1;
  std::string name;      // its name beside the archive, when it has one
  bool unnamed = false;  // true until NameReplacementFile: no name, or one that goes with it
  bool keepsMode = false;
  uint32_t finalMode = 0;  // where keepsMode: what SetFinalAccess gives it (Windows: attributes)
  FileStatus status;       // of the new file, so that a folder being added can leave it out
};

// The new file's name is the archive's with this and 6 random letters after it.
const char kReplacementInfix[] = ".new-";

// 0 when the system lets an update replace the existing archive at
// archivePath, else an errno value: Windows refuses to replace a read-only
// file (EACCES), and where it does not (Wine) this check stands in. Asked
// before any work, so that a report never tells of entries added to an
// archive that is then kept. POSIX systems refuse nothing here.
int CheckReplaceable(const std::string &archivePath);

// Creates the new file beside archivePath. old is the archive's status (null
// when there is none yet): the new file keeps its owner and group where the
// process may set them (POSIX) or its access list (Windows), and is never
// open to more people than the old archive while it is written. 0, or an
// errno value.
int CreateReplacementFile(const std::string &archivePath, const FileStatus *old,
                          ReplacementFile *file);

// Gives the finished file the old archive's mode (never wider) or, on
// Windows, its ordinary attributes: 0, or -1 with errno set.
int SetFinalAccess(ReplacementFile *file);

// Gives a file that is still unnamed its lasting name beside archivePath:
// 0, or an errno value.
int NameReplacementFile(const std::string &archivePath, ReplacementFile *file);

// Moves the named and closed file over archivePath and makes the move
// durable: 0, or -1 with errno set (the old archive then stays as it was).
int PutReplacementInPlace(const ReplacementFile &file, const std::string &archivePath);

// Closes the file if it is open and removes it if it has a lasting name:
// true when a name was removed.
bool DropReplacementFile(ReplacementFile *file);
