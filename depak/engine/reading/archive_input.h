// An archive opened for reading, in any format and filter that libarchive
// reads, except mtree and "empty": those would take any text or empty file
// for an archive.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <functional>
#include <memory>
#include <string>

#include "depak/engine/reading/archive_file_reader.h"
#include "depak/engine/reading/stored_names.h"
#include "depak/engine/system/file_status.h"

struct archive;
struct archive_entry;
class Outcome;
class ProgressMeter;
class Report;
class SecretText;

// The data of one entry, block by block, as the archive gives it; false to
// stop, with the reason in problem.
using DataSink =
    std::function<bool(const void *block, size_t size, int64_t offset, std::string *problem)>;

// kInterrupted: a signal stopped the work (see interruption.h); nothing is reported yet.
enum class DataResult { kRead, kDamaged, kSinkFailed, kInterrupted };

// The formats and filters of every reading, on a new reader.
void SupportReadFormats(archive *reader);

// What data that could not be read stands for: damage, or an encrypted
// entry that the password given (or none) does not open.
struct DataFailure {
  int16_t result;    // kDepakDamagedArchive, kDepakPasswordNeeded, kDepakWrongPassword or
                     // kDepakCannotEncrypt
  const char *what;  // the report's words before the entry's name
};

class ArchiveInput {
 public:
  ArchiveInput() = default;
  ~ArchiveInput();
  ArchiveInput(const ArchiveInput &) = delete;
  ArchiveInput &operator=(const ArchiveInput &) = delete;

  // Opens the archive at path, whose names that are not UTF-8 are read in
  // nameCodePage (reading/stored_names.h); false when it cannot be read, with the
  // failure reported and given to outcome (not found, cannot be opened or
  // not a regular file, unknown format, damaged (a compressed stream cut
  // short among them) or needing an outside program that is not installed).
  // password, when not empty, opens encrypted entries; libarchive keeps a
  // copy, which it wipes when freed.
  bool Open(const std::string &path, unsigned nameCodePage, Report *report, Outcome *outcome,
            const SecretText *password = nullptr);

  // Opens the archive that comes on standard input, named "-" in the
  // report: read once from the start, never at an offset (a zip by
  // libarchive's reader of streams), with the same failures as Open.
  bool OpenStandardInput(unsigned nameCodePage, Report *report, Outcome *outcome,
                         const SecretText *password = nullptr);

  // The next entry, or null at the end, when the archive cannot be read
  // further or when the work was interrupted (reported and given to
  // outcome). On the way, as libarchive answers:
  //  - a header that cannot be read (ARCHIVE_FAILED) is reported as a damaged
  //    entry and passed over: the entries after it are still read;
  //  - ARCHIVE_RETRY is tried again, up to kMaxRetries times in a row, and
  //    reported once as a warning;
  //  - ARCHIVE_WARN is reported as "warning: NAME (what libarchive said)"
  //    and the entry is returned;
  //  - the entry's names are set to the names as read, a name kept
  //    escaped reported as a warning;
  //  - an entry whose name is empty (or only slashes) or cannot be read at
  //    all is refused and passed over, and so is one named "." that is not
  //    a folder; ar's tables of symbols and long names are passed over unsaid;
  //  - ARCHIVE_FATAL ends the reading: out of memory, a damaged archive, or
  //    headers encrypted in a way that cannot be read here (kDepakCannotEncrypt);
  //  - at libarchive's end, the rest of a gzip stream is read so that every
  //    member's CRC32 and length are checked: a mismatch is a damaged archive.
  // Warnings give kDepakWarnings, refused names kDepakRefusedPath.
  archive_entry *Next(Report *report, Outcome *outcome);

  // Hands the current entry's data to sink (an empty sink drops it), and
  // moves progress along the archive file, naming the entry. Only regular files have data:
  // for every other entry this reads nothing and answers kRead. A warning
  // on the data (a bad checksum) makes the entry damaged. A refused
  // allocation ends the reading: the next Next reports it as out of memory.
  DataResult ReadData(const DataSink &sink, ProgressMeter *progress, std::string *problem);

  // What kDamaged from ReadData on the current entry stands for. An
  // encrypted zip entry that fails is locked, not damaged: no password, or
  // the wrong one (its check value, or its CRC or authentication code after
  // decryption, failed); an encrypted entry of another format cannot be
  // decrypted here (libarchive decrypts zip entries only).
  DataFailure FailureOfData() const;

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
  unsigned nameCodePage() const { return nameCodePage_; }  // as Open was given it
  const FileStatus &fileInfo() const { return info_; }
  StoredNames *names() { return &names_; }
  // A zip's own comment; empty for other formats, and before the first entry is read.
  std::string zipComment() const;
  uint64_t position() const;  // bytes of the archive file read so far
  bool isStream() const { return stream_; }  // from standard input: no file to open again
  // True once Next has read past a damaged stretch (ARCHIVE_RETRY), or met a
  // header that libarchive found only after passing over bytes that were none
  // (its warning "Skipped N bytes before finding valid header") or an entry
  // out of order: what they held is lost to this reading.
  bool passedOverDamage() const { return passedOverDamage_; }

 private:
  bool OpenFrom(const std::string &path, bool stream, unsigned nameCodePage, Report *report,
                Outcome *outcome, const SecretText *password);
  void FatalError(Report *report, Outcome *outcome);
  // Why the last read failed: our reader's reason when it met damage, else libarchive's.
  std::string Problem() const;

  archive *archive_ = nullptr;
  archive_entry *current_ = nullptr;
  std::unique_ptr<ArchiveFileReader> file_;
  int fd_ = -1;
  std::string path_;
  unsigned nameCodePage_ = 0;
  FileStatus info_;
  StoredNames names_;
  bool stream_ = false;
  bool unusable_ = false;     // a fatal data error: nothing more can be read
  bool outOfMemory_ = false;  // the fatal error was a refused allocation
  bool hasPassword_ = false;
  // The fatal error was an encrypted entry: the result that stands for what follows it.
  int16_t lockedResult_ = 0;
  bool passedOverDamage_ = false;
  uint64_t headers_ = 0;      // entries met so far, the refused ones too
};
