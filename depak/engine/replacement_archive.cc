/*
 * Writes a new archive beside the old one and renames it into place only when it is complete, so a
 * failure before that leaves the old one as it was. The calls go Lock, Create, the Write methods,
 * Commit. What libarchive produces reaches Output, which passes it through gzip_ when that is set,
 * or straight to WriteToFile. The first write error stays in writeError_, where the Write methods
 * and Commit look for it.
 */
#include "depak/engine/replacement_archive.h"

#include <archive.h>
#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <functional>

#include "depak/engine/entry_writer.h"
#include "depak/engine/fresh_name.h"
#include "depak/engine/interruption.h"
#include "depak/engine/library_problem.h"
#include "depak/engine/system/link_target.h"
#include "depak/engine/outcome.h"
#include "depak/engine/report.h"
#include "depak/engine/system/file_io.h"
#include "depak/engine/temporary_notice.h"
#include "depak/engine/write_format.h"
#include "depak/result_codes.h"

namespace {

// Gives make a fresh name "PATH.new-XXXXXX" until it does not answer EEXIST.
int WithNewNameBeside(const std::string &path, const std::function<int(const std::string &)> &make,
                      std::string *name) {
  return WithFreshName(path + ".new-", 6, make, name);
}

// Flushes the folder itself, since a rename is a change to the folder and syncing the file does
// not cover it.
void SyncFolder(const std::string &folder) {
  int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  // The new archive is in place by now; a folder that cannot be flushed does not undo that.
  (void)SyncFile(fd);
  close(fd);
}

// Gives a file without a name a path that linkat can use.
std::string ProcPathOf(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

}  // namespace

ReplacementArchive::~ReplacementArchive() {
  // Freeing the writer may still flush bytes into Output; with this set they are dropped instead
  // of written. An unnamed file vanishes when closed, and newPath_ is empty after a commit, so
  // only an uncommitted named file is unlinked.
  discarding_ = true;
  if (writer_) archive_write_free(writer_);
  if (fd_ >= 0) close(fd_);
  if (!newPath_.empty() && unlink(newPath_.c_str()) == 0) TemporaryEnded(newPath_);
}

bool ReplacementArchive::Fail(const char *what, const std::string &problem) {
  ReportFailure(report_, outcome_, kDepakCannotWrite, what, path_, problem);
  return false;
}

bool ReplacementArchive::FailWith(const char *what, int error) {
  if (IsDiskFull(error)) outcome_->Fail(kDepakDiskFull);
  return Fail(what, strerror(error));
}

// True means that a write has failed; problem is changed only then, so libarchive's own message
// otherwise stands.
bool ReplacementArchive::WriteFailed(std::string *problem) {
  if (writeError_ == 0) return false;
  *problem = strerror(writeError_);
  if (IsDiskFull(writeError_)) outcome_->Fail(kDepakDiskFull);
  return true;
}

bool ReplacementArchive::Lock(const std::string &archiveName) {
  int error = 0;
  if (!FollowLinks(archiveName, &path_, &error)) {
    path_ = archiveName;
    return FailWith("cannot write archive", error);
  }
  switch (lock_.Take(path_, &error)) {
    case LockResult::kTaken:
      return true;
    case LockResult::kBusy:
      ReportFailure(report_, outcome_, kDepakArchiveBusy, "archive is busy", path_,
                    "another update held its lock for " + std::to_string(kLockWaitSeconds) + " s");
      return false;
    case LockResult::kInterrupted:
      StopsForInterruption(report_, outcome_);
      return false;
    case LockResult::kNotAFile:
      ReportFailure(report_, outcome_, kDepakCannotWrite, "cannot lock archive", lock_.path(),
                    "not a regular file");
      return false;
    case LockResult::kFailed:
      break;
  }
  return FailWith("cannot write archive", error);
}

bool ReplacementArchive::CreateFile(mode_t mode) {
  // Unnamed until the commit links it in, where the file system and /proc allow.
  fd_ = open(FolderOf(path_).c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, mode);
  // Without /proc the unnamed file could not be given a name later, so it is closed below and a
  // named one is made.
  if (fd_ >= 0 && access(ProcPathOf(fd_).c_str(), F_OK) == 0) {
    unnamed_ = true;
    return true;
  }
  // These errors say that unnamed files are not supported here. Others, such as a folder without
  // write permission, are returned at once with errno for the caller.
  if (fd_ < 0 && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return false;
  if (fd_ >= 0) close(fd_);
  int error = WithNewNameBeside(
      path_,
      [&](const std::string &name) {
        fd_ = open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, mode);
        return fd_ >= 0 ? 0 : errno;
      },
      &newPath_);
  if (error == 0) TemporaryCreated(newPath_);
  // Set again for Create, which reads errno, because the calls in between may have changed it.
  errno = error;
  return error == 0;
}

void ReplacementArchive::KeepOwnerAndMode(const struct stat &old) {
  if (old.st_uid != info_.st_uid || old.st_gid != info_.st_gid) {
    // Only root may give a file away; anyone may hand it to a group of their own.
    if (fchown(fd_, old.st_uid, old.st_gid) != 0)
      (void)!fchown(fd_, static_cast<uid_t>(-1), old.st_gid);
    // Read back what was really set, since either change of owner may have failed and the group
    // test below depends on it.
    fstat(fd_, &info_);
  }
  keepsOldMode_ = true;
  // The mask drops the set-user, set-group and sticky bits. An old mode of 0664 becomes 0604 when
  // the group could not be kept. Commit applies the result.
  finalMode_ = old.st_mode & 0777;
  // The group's bits are for the old archive's group; another one gets none of them.
  if (info_.st_gid != old.st_gid) finalMode_ &= ~static_cast<mode_t>(070);
}

bool ReplacementArchive::Create(const WriteFormat &format, int level, int threads,
                                const struct stat *old) {
  // Only the address is kept, so format must live as long as headers are written.
  format_ = &format;
  // An old archive may be private: the copy stays private until it has the old one's owner.
  if (!CreateFile(old ? 0600 : 0666) || fstat(fd_, &info_) != 0)
    return FailWith("cannot write archive", errno);
  if (old) KeepOwnerAndMode(*old);
  writer_ = archive_write_new();
  if (!writer_) return FailWith("cannot write archive", ENOMEM);
  std::string problem;
  if (!SetUpWriter(writer_, format, level, threads, &problem)) {
    ReportFailure(report_, outcome_, kDepakCannotWrite, "cannot set up archive format for", path_,
                  problem);
    return false;
  }
  // Set up before the writer is opened, so that no output can get past the compression. A negative
  // level stands for zlib's default.
  if (UsesParallelGzip(format, threads))
    gzip_.reset(
        new ParallelGzip(level < 0 ? Z_DEFAULT_COMPRESSION : level, threads,
                         [this](const void *data, size_t size) { WriteToFile(data, size); }));
  // As for any regular file: the last block is not padded out.
  archive_write_set_bytes_in_last_block(writer_, 1);
  if (archive_write_open2(writer_, this, nullptr, Output, nullptr, nullptr) != ARCHIVE_OK)
    return Fail("cannot write archive", LibraryProblem(writer_));
  return true;
}

ssize_t ReplacementArchive::Output(archive *, void *self, const void *data, size_t size) {
  ReplacementArchive *update = static_cast<ReplacementArchive *>(self);
  // Output claims every byte as taken even after an error, so libarchive goes on and the system's
  // reason is reported from writeError_.
  if (update->discarding_ || update->writeError_ != 0) return static_cast<ssize_t>(size);
  if (update->gzip_)
    update->gzip_->Write(data, size);
  else
    update->WriteToFile(data, size);
  return static_cast<ssize_t>(size);
}

void ReplacementArchive::WriteToFile(const void *data, size_t size) {
  const char *bytes = static_cast<const char *>(data);
  size_t left = size;
  // A write may take only part of the bytes, so the loop goes on with the rest. One that takes
  // nothing counts as EIO, or the loop could spin forever.
  while (!discarding_ && writeError_ == 0 && left > 0) {
    ssize_t put = write(fd_, bytes, left);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) {
      writeError_ = put < 0 ? errno : EIO;
    } else {
      bytes += put;
      left -= static_cast<size_t>(put);
    }
  }
}

bool ReplacementArchive::WriteHeader(archive_entry *entry, std::string *problem) {
  bool written = WriteEntryHeader(writer_, *format_, entry, problem);
  // WriteFailed is asked first even when the header failed, so that a write error replaces
  // libarchive's message.
  return !WriteFailed(problem) && written;
}

bool ReplacementArchive::WriteData(const void *data, size_t size, std::string *problem) {
  bool written = WriteEntryData(writer_, data, size, problem);
  return !WriteFailed(problem) && written;
}

// Goes past both libarchive and gzip_: the bytes land in the file as they are, at its current
// position.
bool ReplacementArchive::WriteRaw(const void *data, size_t size, std::string *problem) {
  WriteToFile(data, size);
  return !WriteFailed(problem);
}

// Device and inode together identify a file whatever path led to it. Once Commit has given up fd_,
// only the lock file still matches.
bool ReplacementArchive::IsOwnFile(const struct stat &info) const {
  return (fd_ >= 0 && info.st_dev == info_.st_dev && info.st_ino == info_.st_ino) ||
         lock_.IsLockFile(info);
}

bool ReplacementArchive::Publish() {
  if (!unnamed_) return true;
  std::string procPath = ProcPathOf(fd_);
  int error = WithNewNameBeside(
      path_,
      [&](const std::string &name) {
        // The /proc path is a symbolic link, so it must be followed to reach the file. linkat
        // never replaces an existing name, which is why the file gets a fresh one first and is
        // renamed afterwards.
        return linkat(AT_FDCWD, procPath.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0
                   ? 0
                   : errno;
      },
      &newPath_);
  if (error != 0) return FailWith("cannot write archive", error);
  TemporaryCreated(newPath_);
  return true;
}

bool ReplacementArchive::Commit() {
  std::string problem;
  // Closing pushes out libarchive's last bytes, so it must come before gzip_ is finished, and only
  // after both is writeError_ final. If closing failed, Finish is skipped and the closing error is
  // reported.
  int closed = archive_write_close(writer_);
  bool compressed = closed != ARCHIVE_OK || !gzip_ || gzip_->Finish();
  if (WriteFailed(&problem)) return Fail("cannot write archive", problem);
  if (closed != ARCHIVE_OK) {
    // A format that spools to a file of its own (7z) meets a full disk there.
    if (IsDiskFull(archive_errno(writer_))) outcome_->Fail(kDepakDiskFull);
    return Fail("cannot write archive", LibraryProblem(writer_));
  }
  if (!compressed) return Fail("cannot write archive", "out of memory while compressing");
  // Runs when all output is in the file but before the flush, so whatever it changes there is
  // flushed too.
  if (finisher_ && !finisher_(fd_, &problem)) return Fail("cannot write archive", problem);
  if (keepsOldMode_ && fchmod(fd_, finalMode_) != 0)
    return FailWith("cannot keep the mode of archive", errno);
  // The data must be on disk before the rename, or a crash could leave the archive's name on an
  // incomplete file.
  if (SyncFile(fd_) != 0) return FailWith("cannot write archive", errno);
  // The last moment at which a signal still undoes the work.
  if (StopsForInterruption(report_, outcome_) || !Publish()) return false;
  int fd = fd_;
  // Given up before close, so the destructor cannot close the same number again. close may still
  // report a write error, hence the test.
  fd_ = -1;
  if (close(fd) != 0) return FailWith("cannot write archive", errno);
  // Replaces the old archive in one step, so other programs see either the old or the new one. If
  // it fails, newPath_ is still set and the destructor removes the new file.
  if (rename(newPath_.c_str(), path_.c_str()) != 0)
    return FailWith("cannot replace archive", errno);
  TemporaryEnded(newPath_);
  // Cleared so that the destructor has nothing left to unlink.
  newPath_.clear();
  SyncFolder(FolderOf(path_));
  return true;
}
