/*
 * Writes an archive's bytes to one of three places: a new file beside the old one, the end of a
 * plain tar, or standard output. Lock or ToStandardOutput comes first, then AppendInPlace where it
 * applies, Create, the entries, and Commit. What libarchive's writer makes passes through Output,
 * Gather, an optional compressor and PutInFile, while the 7z writer hands its bytes to PutInFile
 * directly. A failed write is kept in writeError_, which the callbacks cannot return, so the
 * methods that write ask WriteFailed after each step.
 */
#include "depak/engine/update/replacement_archive.h"

#include <archive.h>
#include <errno.h>
#include <string.h>
#include <unistd.h>

#include <functional>
#include <new>

#include "depak/engine/formats/entry_writer.h"
#include "depak/engine/formats/write_format.h"
#include "depak/engine/interruption.h"
#include "depak/engine/report/library_problem.h"
#include "depak/engine/report/outcome.h"
#include "depak/engine/report/report.h"
#include "depak/engine/report/temporary_notice.h"
#include "depak/engine/system/file_io.h"
#include "depak/engine/system/secret_text.h"
#include "depak/engine/system/link_target.h"
#include "depak/engine/system/standard_streams.h"
#include "depak/result_codes.h"

// The order matters: freeing an unfinished writer may still call Output, so discarding_ is set
// first, and the background flush stops before its file is dropped.
ReplacementArchive::~ReplacementArchive() {
  discarding_ = true;
  flush_.Stop();
  if (writer_) archive_write_free(writer_);
  if (streamFd_ >= 0) close(streamFd_);
  if (DropReplacementFile(&file_)) TemporaryEnded(file_.name);
}

bool ReplacementArchive::Fail(const char *what, const std::string &problem) {
  ReportFailure(report_, outcome_, kDepakCannotWrite, what, path_, problem);
  return false;
}

// Takes an errno value; a full disk is given to the outcome ahead of the general kDepakCannotWrite
// that Fail gives.
bool ReplacementArchive::FailWith(const char *what, int error) {
  if (IsDiskFull(error)) outcome_->Fail(kDepakDiskFull);
  return Fail(what, strerror(error));
}

// Leaves problem alone when no write failed, so a reason that the writer gave stays.
bool ReplacementArchive::WriteFailed(std::string *problem) {
  if (writeError_ == 0) return false;
  *problem = strerror(writeError_);
  if (IsDiskFull(writeError_)) outcome_->Fail(kDepakDiskFull);
  return true;
}

bool ReplacementArchive::Lock(const std::string &archiveName) {
  int error = 0;
  if (!FollowLinks(archiveName, &path_, &error)) {
    // The report names path_, so it gets the name as given when the links lead nowhere usable.
    path_ = archiveName;
    return FailWith("cannot write archive", error);
  }
  switch (lock_.Take(path_, kLockWaitSeconds, &error)) {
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
      // Leaves the switch for the report below, which takes its reason from error.
      break;
  }
  return FailWith("cannot write archive", error);
}

bool ReplacementArchive::ToStandardOutput() {
  path_ = "-";
  // A descriptor of its own lets Commit close it and see the result while standard output itself
  // stays open.
  streamFd_ = DuplicateStandardOutput();
  if (streamFd_ < 0) return FailWith("cannot write archive", errno);
  // Standard output may be a file, which the files to add may hold.
  if (StatusOfOpenFile(streamFd_, &streamStatus_) != 0 || streamStatus_.kind != FileKind::kRegular)
    streamStatus_ = FileStatus();
  return true;
}

bool ReplacementArchive::AppendInPlace(const FileStatus &old,
                                       const std::function<bool(const std::string &name)> &isNew) {
  return append_.Open(path_, old, isNew);
}

bool ReplacementArchive::Create(const WriteFormat &format, int level, int threads,
                                const FileStatus *old, const SecretText *password) {
  // Only the address is kept, for WriteHeader to use, so format must outlive the writing of
  // entries.
  format_ = &format;
  int replaceable = old ? CheckReplaceable(path_) : 0;
  if (replaceable != 0) return FailWith("cannot write archive", replaceable);
  // An append or a stream already has its destination, so only a rewrite makes a new file. One
  // made without a name is announced by Publish, once it has one.
  if (!append_.IsOpen() && streamFd_ < 0) {
    int error = CreateReplacementFile(path_, old, &file_);
    if (error != 0) return FailWith("cannot write archive", error);
    if (!file_.unnamed) TemporaryCreated(file_.name);
  }
  if (format.format == ARCHIVE_FORMAT_7ZIP) {
    // Our 7z writer does not encrypt: never an archive open to all in place of a locked one.
    if (password && !password->empty()) {
      ReportFailure(report_, outcome_, kDepakCannotWrite, "cannot set up archive format for",
                    path_, "7z is written without encryption");
      return false;
    }
    try {
      sevenZip_.reset(new SevenZipWriter(level, threads, [this](const void *data, size_t size) {
        PutInFile(data, size);
      }));
    } catch (const std::bad_alloc &) {
      return FailWith("cannot write archive", ENOMEM);
    }
    return true;
  }
  writer_ = archive_write_new();
  if (!writer_) return FailWith("cannot write archive", ENOMEM);
  std::string problem;
  if (!SetUpWriter(writer_, format, level, threads, &problem, password)) {
    ReportFailure(report_, outcome_, kDepakCannotWrite, "cannot set up archive format for", path_,
                  problem);
    return false;
  }
  try {
    // With no compressor of our own, compressor_ stays null and PutInStream sends the bytes
    // straight to the file.
    compressor_ = NewOwnCompressor(format, level, threads, [this](const void *data, size_t size) {
      PutInFile(data, size);
    });
  } catch (const std::bad_alloc &) {
    return FailWith("cannot write archive", ENOMEM);
  }
  // Unbuffered: libarchive hands each header and each piece of data to
  // Output as it comes, rather than copying all into blocks of 10 KB, each
  // a call of the compressor; Output gathers the small pieces. Nothing pads
  // the last block, as for any regular file.
  archive_write_set_bytes_per_block(writer_, 0);
  if (archive_write_open2(writer_, this, nullptr, Output, nullptr, nullptr) != ARCHIVE_OK)
    return Fail("cannot write archive", LibraryProblem(writer_));
  return true;
}

ssize_t ReplacementArchive::Output(archive *, void *self, const void *data, size_t size) {
  ReplacementArchive *update = static_cast<ReplacementArchive *>(self);
  if (update->discarding_ || update->writeError_ != 0) return static_cast<ssize_t>(size);
  update->Gather(data, size);
  return static_cast<ssize_t>(size);
}

void ReplacementArchive::Gather(const void *data, size_t size) {
  if (gathered_.empty()) gathered_.resize(kGatherSize);
  // What is held goes out before a large piece, which keeps the bytes in order. With 1,040,000
  // bytes held, a piece of 10,000 would make 1,050,000, over the 1,048,576 that fit, so the buffer
  // is emptied and the piece starts it afresh. A piece below 65,536 bytes fits an emptied buffer.
  if (size >= kLargePiece || gatheredSize_ + size > gathered_.size()) FlushGathered();
  if (size >= kLargePiece) {
    PutInStream(data, size);
  } else {
    memcpy(gathered_.data() + gatheredSize_, data, size);
    gatheredSize_ += size;
  }
}

void ReplacementArchive::FlushGathered() {
  size_t held = gatheredSize_;
  gatheredSize_ = 0;
  if (held > 0) PutInStream(gathered_.data(), held);
}

void ReplacementArchive::PutInStream(const void *data, size_t size) {
  if (compressor_)
    compressor_->Write(data, size);
  else
    PutInFile(data, size);
}

void ReplacementArchive::PutInFile(const void *data, size_t size) {
  if (append_.IsOpen()) {
    // The first error stays: once it is set, later bytes are dropped here and below, so nothing is
    // written after a gap.
    if (!discarding_ && writeError_ == 0) writeError_ = append_.Write(data, size);
    return;
  }
  if (discarding_ || writeError_ != 0) return;
  if (streamFd_ >= 0) {
    writeError_ = WriteEveryByte(streamFd_, data, size);
    return;
  }
  writeError_ = WriteEveryByte(file_.fd, data, size);
  written_ += size;
  flush_.Grew(file_.fd, written_);
  // An error met by the background flush counts as a failed write, so the next entry fails instead
  // of the work running on to Commit.
  if (writeError_ == 0) writeError_ = flush_.FirstError();
}

bool ReplacementArchive::WriteHeader(archive_entry *entry, std::string *problem) {
  bool written = sevenZip_ ? sevenZip_->Header(entry, problem)
                           : WriteEntryHeader(writer_, *format_, entry, problem);
  // WriteFailed is asked first, even when the writer reports success, because Output hides errors
  // from libarchive; its reason replaces the writer's.
  return !WriteFailed(problem) && written;
}

bool ReplacementArchive::WriteData(const void *data, size_t size, std::string *problem) {
  bool written = sevenZip_ ? sevenZip_->Data(data, size, problem)
                           : WriteEntryData(writer_, data, size, problem);
  return !WriteFailed(problem) && written;
}

bool ReplacementArchive::WriteRaw(const void *data, size_t size, std::string *problem) {
  // Sharing the writer's buffer keeps these bytes ahead of the writer's. Success may mean only
  // that they are held; a later call or Commit then tells of a failure.
  Gather(data, size);
  return !WriteFailed(problem);
}

bool ReplacementArchive::IsOwnFile(const FileStatus &status) const {
  return (file_.fd >= 0 && SameFile(status, file_.status)) || lock_.IsLockFile(status) ||
         (streamStatus_.kind == FileKind::kRegular && SameFile(status, streamStatus_));
}

// Does nothing for a file that had a name from the start.
bool ReplacementArchive::Publish() {
  if (!file_.unnamed) return true;
  int error = NameReplacementFile(path_, &file_);
  if (error != 0) return FailWith("cannot write archive", error);
  TemporaryCreated(file_.name);
  return true;
}

bool ReplacementArchive::FinishWriting(std::string *problem) {
  if (sevenZip_) {
    std::string signature;
    bool finished = sevenZip_->Finish(&signature, problem);
    if (WriteFailed(problem)) return false;
    if (!finished) return false;
    // The signature is known only after everything else is written, so it goes in last, at offset
    // 0. A short write sets no errno and is reported as EIO.
    ssize_t put = WriteFileAt(file_.fd, signature.data(), signature.size(), 0);
    if (put == static_cast<ssize_t>(signature.size())) return true;
    int error = put < 0 ? errno : EIO;
    if (IsDiskFull(error)) outcome_->Fail(kDepakDiskFull);
    *problem = strerror(error);
    return false;
  }
  // Closing makes libarchive hand its last bytes to Output, so the gathered bytes are flushed
  // after it and the compressor is finished after that. WriteFailed comes last because finishing
  // the compressor can write too.
  int closed = archive_write_close(writer_);
  FlushGathered();
  bool compressed = closed != ARCHIVE_OK || !compressor_ || compressor_->Finish();
  if (WriteFailed(problem)) return false;
  if (closed != ARCHIVE_OK) {
    // libarchive tells a full disk by its errno alone.
    if (IsDiskFull(archive_errno(writer_))) outcome_->Fail(kDepakDiskFull);
    *problem = LibraryProblem(writer_);
    return false;
  }
  if (!compressed) *problem = "out of memory while compressing";
  return compressed;
}

bool ReplacementArchive::Commit() {
  std::string problem;
  FlushGathered();
  // A compressor that saw a request to stop ends without its output.
  if (!FinishWriting(&problem))
    return StopsForInterruption(report_, outcome_) ? false : Fail("cannot write archive", problem);
  if (append_.IsOpen()) return CommitInPlace();
  // A stream is complete once written: nothing to flush or rename.
  if (streamFd_ >= 0) {
    int fd = streamFd_;
    // Cleared before the close, so that the destructor does not close the descriptor again, even
    // when this close fails.
    streamFd_ = -1;
    return close(fd) == 0 || FailWith("cannot write archive", errno);
  }
  // Runs before the mode is set and the file synced, so its changes are on disk before the rename.
  // Appends and streams have returned by now and never reach it.
  if (finisher_ && !finisher_(file_.fd, &problem)) return Fail("cannot write archive", problem);
  if (SetFinalAccess(&file_) != 0) return FailWith("cannot keep the mode of archive", errno);
  // Stopped before the descriptor is closed; an error it met fails the commit even if SyncFile
  // would succeed.
  int flushError = flush_.Stop();
  if (flushError != 0) return FailWith("cannot write archive", flushError);
  if (SyncFile(file_.fd) != 0) return FailWith("cannot write archive", errno);
  // The last moment at which a signal still undoes the work.
  if (StopsForInterruption(report_, outcome_) || !Publish()) return false;
  int fd = file_.fd;
  // The name stays in file_ until the rename succeeds, so that the destructor can still drop the
  // file after a failure here.
  file_.fd = -1;
  if (close(fd) != 0) return FailWith("cannot write archive", errno);
  if (PutReplacementInPlace(file_, path_) != 0) return FailWith("cannot replace archive", errno);
  TemporaryEnded(file_.name);
  file_.name.clear();
  return true;
}

bool ReplacementArchive::CommitInPlace() {
  // The last moment at which a signal still undoes the work.
  if (StopsForInterruption(report_, outcome_)) return false;
  // On failure TarAppend puts the old end of the archive back itself, so only the report is left
  // to do.
  int error = append_.Commit();
  return error == 0 || FailWith("cannot write archive", error);
}
