#include "tests/support/small_disk.h"

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Writes bytes to the file at path until the disk refuses them; true when
// the refusal was for want of space.
bool WriteUntilFull(const std::string &path, size_t chunkSize) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  const std::string chunk(chunkSize, 'f');
  ssize_t written;
  while ((written = write(fd, chunk.data(), chunk.size())) > 0) {
  }
  bool full = written < 0 && errno == ENOSPC;
  close(fd);
  return full;
}

bool NewFileTakesNoByte(const std::string &path) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  bool refused = write(fd, "p", 1) < 0 && errno == ENOSPC;
  close(fd);
  return refused;
}

}  // namespace

SmallDisk::SmallDisk(const std::string &folder, const std::string &size) : folder_(folder) {
  mkdir(folder_.c_str(), 0755);
  std::string options = "size=" + size + ",mode=0755";
  mounted_ = mount("tmpfs", folder_.c_str(), "tmpfs", 0, options.c_str()) == 0;
  if (!mounted_) error_ = "cannot mount a small tmpfs on " + folder_ + ": " + strerror(errno);
}

SmallDisk::~SmallDisk() {
  if (mounted_) umount2(folder_.c_str(), MNT_DETACH);
}

bool SmallDisk::Fill(const std::string &fillerName) {
  std::string filler = folder_ + "/" + fillerName;
  // Page-sized chunks first, then single bytes for the tail of the last page.
  if (!WriteUntilFull(filler, 4096) || !WriteUntilFull(filler, 1)) {
    error_ = "cannot fill " + folder_ + ": " + strerror(errno);
    return false;
  }
  std::string probe = folder_ + "/probe";
  bool full = NewFileTakesNoByte(probe);
  unlink(probe.c_str());
  if (!full) error_ = "a new file on " + folder_ + " still takes bytes";
  return full;
}
