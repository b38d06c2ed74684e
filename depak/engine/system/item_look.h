// The mode and times that an extracted item gets. Windows keeps no
// permission bits: there the mode is ignored and only the times are set.
#pragma once

#include <stdint.h>

#include <string>

// One time as an archive holds it; a time not set is left to the system.
struct ItemTime {
  bool set;
  int64_t seconds;  // since 1970, UTC
  int32_t nanoseconds;
};

struct ItemTimes {
  ItemTime access;
  ItemTime modification;
};

// The permission bits that the process's creation mask (umask) takes away; 0 where there is none.
unsigned CreationMask();

// Sets the permission bits and times of the open file fd: 0, or -1 with errno set.
int SetFileLook(int fd, unsigned mode, const ItemTimes &times);

// Sets the permission bits and, when times is not null, the times of the
// folder name in folderFd, which must not be a link: 0, or -1 with errno set.
int SetFolderLookAt(int folderFd, const std::string &name, unsigned mode, const ItemTimes *times);
