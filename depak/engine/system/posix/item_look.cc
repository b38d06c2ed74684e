/*
 * Sets the mode and times of files and folders through a descriptor, so that both land on the same
 * item. PosixTimes puts the access time first and the modification time second, the order futimens
 * expects.
 */
#include "depak/engine/system/item_look.h"

#include <fcntl.h>
#include <sys/stat.h>

#include "depak/engine/system/scoped_fd.h"
#include "depak/engine/system/posix/item_times.h"

namespace {

void PosixTime(const ItemTime &time, struct timespec *posixTime) {
  posixTime->tv_sec = static_cast<time_t>(time.seconds);
  // UTIME_OMIT leaves this time unchanged, and the seconds are then ignored.
  posixTime->tv_nsec = time.set ? time.nanoseconds : UTIME_OMIT;
}

mode_t CurrentUmask() {
  // umask can be read only by setting it, so the second call puts the old mask back.
  mode_t mask = umask(0);
  umask(mask);
  return mask;
}

}  // namespace

void PosixTimes(const ItemTimes &times, struct timespec posixTimes[2]) {
  PosixTime(times.access, &posixTimes[0]);
  PosixTime(times.modification, &posixTimes[1]);
}

unsigned CreationMask() {
  // Read once, at the first call; a later change of the mask is not seen.
  static const mode_t mask = CurrentUmask();
  return mask;
}

int SetFileLook(int fd, unsigned mode, const ItemTimes &times) {
  struct timespec posixTimes[2];
  PosixTimes(times, posixTimes);
  // fchmod does not apply the umask: mode is set exactly as given.
  if (fchmod(fd, static_cast<mode_t>(mode)) != 0) return -1;
  return futimens(fd, posixTimes);
}

int SetFolderLookAt(int folderFd, const std::string &name, unsigned mode, const ItemTimes *times) {
  // O_NOFOLLOW and O_DIRECTORY make the open fail on a link or a file, before anything is changed.
  ScopedFd folder(openat(folderFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (folder.get() < 0 || fchmod(folder.get(), static_cast<mode_t>(mode)) != 0) return -1;
  if (!times) return 0;
  struct timespec posixTimes[2];
  PosixTimes(*times, posixTimes);
  return futimens(folder.get(), posixTimes);
}
