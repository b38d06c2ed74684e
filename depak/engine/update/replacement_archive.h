// The update of an archive (a and d): under the archive's lock, a new archive
// is written to a file of its own beside the one it replaces and renamed over
// it only when complete and flushed, so a failure or a signal half-way leaves
// the old archive (or no archive) exactly as it was. The new file
// (system/replacement_file.h) lasts no longer than the process until then,
// where the system allows, and is never open to more people than the old
// archive.
#pragma once

#include <stddef.h>
#include <sys/types.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "depak/engine/update/archive_lock.h"
#include "depak/engine/update/background_flush.h"
#include "depak/engine/formats/sevenzip/sevenzip_writer.h"
#include "depak/engine/formats/stream_compressor.h"
#include "depak/engine/system/file_status.h"
#include "depak/engine/system/replacement_file.h"
#include "depak/engine/update/tar_append.h"

struct archive;
struct archive_entry;
struct WriteFormat;
class SecretText;
class Outcome;
class Report;

class ReplacementArchive {
 public:
  // Failures are reported to report and given to outcome.
  ReplacementArchive(Report *report, Outcome *outcome) : report_(report), outcome_(outcome) {}
  ~ReplacementArchive();  // drops the new file unless Commit succeeded, then unlocks
  ReplacementArchive(const ReplacementArchive &) = delete;
  ReplacementArchive &operator=(const ReplacementArchive &) = delete;

  // Follows archiveName's symbolic links to the file to update and takes its
  // lock, waiting a bounded time. False when it cannot (reported: busy,
  // interrupted, or the lock cannot be made).
  bool Lock(const std::string &archiveName);
  // The file that the update replaces: the archive's name, its links followed.
  const std::string &path() const { return path_; }

  // In place of Lock, for an archive that is a stream: it is written
  // straight to standard output (named "-"), with no lock, no old archive
  // and no new file; what a failure leaves there is incomplete. False when
  // standard output is not open (reported).
  bool ToStandardOutput();

  // For a plain tar whose every name isNew accepts: the new entries are to
  // go in place where the archive at path() ends (tar_append.h), the next
  // Create then writing there. False (nothing changed) when the archive is
  // to be rewritten.
  bool AppendInPlace(const FileStatus &old,
                     const std::function<bool(const std::string &name)> &isNew);

  // Starts the new archive in format at level, compressed by threads threads
  // where the format allows it, its new entries encrypted with password when
  // that is not empty. old is the archive's status, or null when there is
  // none yet. False when it cannot be started (reported).
  bool Create(const WriteFormat &format, int level, int threads, const FileStatus *old,
              const SecretText *password = nullptr);

  // An entry's header and data; false with the reason in problem (a full
  // disk is also given to the outcome as such).
  bool WriteHeader(archive_entry *entry, std::string *problem);
  bool WriteData(const void *data, size_t size, std::string *problem);

  // Bytes put in the new file as they are, ahead of what the writer writes
  // (the writer has written nothing yet); false with the reason in problem.
  bool WriteRaw(const void *data, size_t size, std::string *problem);
  // Called by Commit with the new file once the writer has finished it and
  // before it is flushed: it may read and rewrite the file's end. False with
  // the reason in problem fails the commit.
  void SetFinisher(std::function<bool(int fd, std::string *problem)> finisher) {
    finisher_ = std::move(finisher);
  }

  // True for the file being written or the lock, which a folder being added may hold.
  bool IsOwnFile(const FileStatus &status) const;

  // Finishes the archive, flushes it and renames it over path(); false when
  // that fails or the work was interrupted (reported), and the old archive is
  // left as it was.
  bool Commit();

 private:
  // libarchive's write callback: the bytes go to the file; after a failed
  // write, and while a failed update is dropped, they are discarded, so that
  // libarchive never sees a fatal error (it would then leak its compressors).
  static ssize_t Output(archive *writer, void *self, const void *data, size_t size);
  // The archive's stream as the writer and WriteRaw make it, before any
  // compressor: small pieces are gathered, large ones go on as they are.
  void Gather(const void *data, size_t size);
  void FlushGathered();
  void PutInStream(const void *data, size_t size);
  // What the compressor (or the stream itself) puts in the file.
  void PutInFile(const void *data, size_t size);
  // Ends what the writer (libarchive's or our 7z writer) makes; false with the reason in problem.
  bool FinishWriting(std::string *problem);
  bool Publish();
  bool CommitInPlace();
  // True when a write failed; problem says why, and a full disk is given to the outcome.
  bool WriteFailed(std::string *problem);
  bool Fail(const char *what, const std::string &problem);
  bool FailWith(const char *what, int error);

  Report *report_;
  Outcome *outcome_;
  ArchiveLock lock_;
  std::string path_;
  std::function<bool(int fd, std::string *problem)> finisher_;
  // Between the writer and the file, for a threaded tar.gz and for tar.zst.
  std::unique_ptr<StreamCompressor> compressor_;
  std::unique_ptr<SevenZipWriter> sevenZip_;  // for a 7z, in place of libarchive's writer
  archive *writer_ = nullptr;
  ReplacementFile file_;
  int streamFd_ = -1;  // standard output's, for a stream
  FileStatus streamStatus_;
  TarAppend append_;  // when the update appends in place; restored before the lock goes
  const WriteFormat *format_ = nullptr;
  // Headers, and entries made in threads (mostly a few KB), cost more as a
  // call of the compressor or a write each than copied here.
  static const size_t kGatherSize = 1 << 20;
  static const size_t kLargePiece = 64 << 10;
  std::vector<char> gathered_;
  size_t gatheredSize_ = 0;
  uint64_t written_ = 0;  // to the new file
  BackgroundFlush flush_;  // of the new file; stopped before it is closed
  int writeError_ = 0;
  bool discarding_ = false;
};
