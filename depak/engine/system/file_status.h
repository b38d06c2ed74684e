// What the engine needs to know of a file, the same on every system: its
// kind, size, identity and the details an archive entry records. The C
// library's struct stat cannot carry it on Windows (no links, no identity,
// a 32-bit size).
#pragma once

#include <stdint.h>

#include <string>

enum class FileKind { kRegular, kFolder, kLink, kOther };

struct FileTime {
  int64_t seconds = 0;  // since 1970, UTC
  long nanoseconds = 0;
};

struct FileStatus {
  FileKind kind = FileKind::kOther;
  uint32_t permissions = 0;  // the mode's low 12 bits (Windows: from the read-only attribute)
  uint64_t size = 0;
  // With index, which file this is: equal for the same file only.
  uint64_t device = 0;
  uint64_t index = 0;
  uint64_t links = 0;
  uint64_t owner = 0;
  uint64_t group = 0;
  uint64_t specialDevice = 0;  // what a device node stands for
  FileTime accessed;
  FileTime modified;
  FileTime changed;
  // False when the file surely has no holes (it takes at least its size on
  // the disk), so that nobody need ask where its data lies.
  bool mayHaveHoles = true;
};

// True when a and b are the status of one file.
bool SameFile(const FileStatus &a, const FileStatus &b);

// The status of the open file fd: 0, or -1 with errno set.
int StatusOfOpenFile(int fd, FileStatus *status);

// The status of what path names, links not followed: 0, or -1 with errno set
// (ENOENT when nothing has that name).
int StatusOfName(const std::string &path, FileStatus *status);

// The same with links followed to what they name.
int StatusOfTarget(const std::string &path, FileStatus *status);
