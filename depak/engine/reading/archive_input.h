// An archive opened for reading, in any format and filter that libarchive
// reads, except mtree and "empty": those would take any text or empty file
// for an archive.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <functional>
#include <string>

#include "depak/engine/system/file_status.h"

struct archive;
struct archive_entry;
class Outcome;
class ProgressMeter;
class Report;

// The data of one entry, block by block, as the archive gives it; false to
// stop, with the reason in problem.
using DataSink =
    std::function<bool(const void *block, size_t size, int64_t offset, std::string *problem)>;

// kInterrupted: a signal stopped the work (see interruption.h); nothing is reported yet.
enum class DataResult { kRead, kDamaged, kSinkFailed, kInterrupted };

class ArchiveInput {
 public:
  ArchiveInput() = default;
  ~ArchiveInput();
  ArchiveInput(const ArchiveInput &) = delete;
  ArchiveInput &operator=(const ArchiveInput &) = delete;

  // Opens the archive at path; false when it cannot be read, with the
  // failure reported and given to outcome (not found, cannot be opened or
  // not a regular file, unknown format or damaged).
  bool Open(const std::string &path, Report *report, Outcome *outcome);

  // The next entry, or null at the end, when the archive cannot be read
  // further or when the work was interrupted (reported and given to
  // outcome). On the way, as libarchive answers:
  //  - a header that cannot be read (ARCHIVE_FAILED) is reported as a damaged
  //    entry and passed over: the entries after it are still read;
  //  - ARCHIVE_RETRY is tried again, up to kMaxRetries times in a row, and
  //    reported once as a warning;
  //  - ARCHIVE_WARN is reported as "warning: NAME (what libarchive said)"
  //    and the entry is returned;
  //  - an entry whose name is empty (or only slashes) or cannot be read at
  //    all is refused and passed over;
  //  - ARCHIVE_FATAL ends the reading: out of memory, or a damaged archive.
  // Warnings give kDepakWarnings, refused names kDepakRefusedPath.
  archive_entry *Next(Report *report, Outcome *outcome);

  // Hands the current entry's data to sink (an empty sink drops it), and
  // moves progress along the archive file, naming the entry. Only regular files have data:
  // for every other entry this reads nothing and answers kRead. A warning
  // on the data (a bad checksum) makes the entry damaged. A refused
  // allocation ends the reading: the next Next reports it as out of memory.
  DataResult ReadData(const DataSink &sink, ProgressMeter *progress, std::string *problem);

  // Passes over the current entry's data, which is known whole, as
  // ReadData would read it: progress moves the same way. kDamaged (with
  // problem) when libarchive cannot move past it.
  DataResult SkipData(ProgressMeter *progress, std::string *problem);

  // Lets go of the archive file, which the system may then replace (on
  // Windows, a file open for reading cannot be renamed over).
  void Close();

  static const int kMaxRetries = 10000;

  archive *handle() const { return archive_; }
  const std::string &path() const { return path_; }
  const FileStatus &fileInfo() const { return info_; }
  uint64_t position() const;  // bytes of the archive file read so far
  // True once Next has read past a damaged stretch (ARCHIVE_RETRY): the
  // entries that it held are lost to this reading.
  bool passedOverDamage() const { return passedOverDamage_; }

 private:
  void FatalError(Report *report, Outcome *outcome);

  archive *archive_ = nullptr;
  archive_entry *current_ = nullptr;
  int fd_ = -1;
  std::string path_;
  FileStatus info_;
  bool unusable_ = false;     // a fatal data error: nothing more can be read
  bool outOfMemory_ = false;  // the fatal error was a refused allocation
  bool passedOverDamage_ = false;
  uint64_t headers_ = 0;      // entries met so far, the refused ones too
};
