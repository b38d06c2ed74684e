#include "depak/engine/replacement_archive.h"

#include <archive.h>
#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

#include "depak/engine/library_problem.h"
#include "depak/engine/report.h"
#include "depak/engine/temporary_notice.h"
#include "depak/engine/write_format.h"

namespace {

// A name beside the archive that no other file has; O_EXCL makes sure.
int CreateBeside(const std::string &archivePath, std::string *newPath) {
  static const char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  struct timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  unsigned seed = static_cast<unsigned>(now.tv_nsec) ^ static_cast<unsigned>(getpid());
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string suffix;
    for (int i = 0; i < 6; ++i) suffix += kLetters[rand_r(&seed) % (sizeof kLetters - 1)];
    *newPath = archivePath + ".new-" + suffix;
    int fd = open(newPath->c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

}  // namespace

ReplacementArchive::~ReplacementArchive() {
  if (writer_) archive_write_free(writer_);
  if (fd_ >= 0) close(fd_);
  if (!newPath_.empty() && unlink(newPath_.c_str()) == 0) TemporaryEnded(newPath_);
}

bool ReplacementArchive::Fail(const char *what, const std::string &problem, Report *report) {
  report->Line(what, archivePath_, problem);
  return false;
}

bool ReplacementArchive::Create(const std::string &archivePath, const WriteFormat &format,
                                int level, mode_t mode, Report *report) {
  archivePath_ = archivePath;
  mode_ = mode;
  std::string newPath;
  fd_ = CreateBeside(archivePath, &newPath);
  if (fd_ < 0) return Fail("cannot write archive", strerror(errno), report);
  newPath_ = newPath;
  TemporaryCreated(newPath_);
  fstat(fd_, &info_);
  writer_ = archive_write_new();
  if (!writer_) return Fail("cannot write archive", strerror(ENOMEM), report);
  std::string problem;
  if (!SetUpWriter(writer_, format, level, &problem))
    return Fail("cannot set up archive format for", problem, report);
  if (archive_write_open_fd(writer_, fd_) != ARCHIVE_OK)
    return Fail("cannot write archive", LibraryProblem(writer_), report);
  return true;
}

bool ReplacementArchive::IsOwnFile(const struct stat &info) const {
  return info.st_dev == info_.st_dev && info.st_ino == info_.st_ino;
}

bool ReplacementArchive::Commit(Report *report) {
  if (archive_write_close(writer_) != ARCHIVE_OK)
    return Fail("cannot write archive", LibraryProblem(writer_), report);
  if (mode_ != 0 && fchmod(fd_, mode_ & 07777) != 0)
    return Fail("cannot keep the mode of archive", strerror(errno), report);
  if (close(fd_) != 0) {
    fd_ = -1;
    return Fail("cannot write archive", strerror(errno), report);
  }
  fd_ = -1;
  if (rename(newPath_.c_str(), archivePath_.c_str()) != 0)
    return Fail("cannot replace archive", strerror(errno), report);
  TemporaryEnded(newPath_);
  newPath_.clear();
  return true;
}
