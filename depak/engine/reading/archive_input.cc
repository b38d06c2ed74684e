#include "depak/engine/reading/archive_input.h"

#include <archive.h>
#include <archive_entry.h>
#include <errno.h>
#include <string.h>
#include <unistd.h>

#include "depak/engine/interruption.h"
#include "depak/engine/names/entry_name.h"
#include "depak/engine/reading/missing_program.h"
#include "depak/engine/report/library_problem.h"
#include "depak/engine/report/outcome.h"
#include "depak/engine/report/progress_meter.h"
#include "depak/engine/report/report.h"
#include "depak/engine/system/allocator.h"
#include "depak/engine/system/entry_names.h"
#include "depak/engine/system/input_file.h"
#include "depak/engine/system/secret_text.h"
#include "depak/engine/system/standard_streams.h"
#include "depak/engine/test_fault.h"
#include "depak/result_codes.h"

// In the order of libarchive's own "all formats": tar bids before iso9660,
// whose read-ahead on a short file would leave libarchive at its end, so
// that a tar cut inside a header would read as one that ends cleanly.
void SupportReadFormats(archive *a) {
  archive_read_support_filter_all(a);
  archive_read_support_format_ar(a);
  archive_read_support_format_cpio(a);
  archive_read_support_format_lha(a);
  archive_read_support_format_tar(a);
  archive_read_support_format_xar(a);
  archive_read_support_format_warc(a);
  archive_read_support_format_7zip(a);
  archive_read_support_format_cab(a);
  archive_read_support_format_rar(a);
  archive_read_support_format_rar5(a);
  archive_read_support_format_iso9660(a);
  archive_read_support_format_zip(a);
}

namespace {

// Only slashes, or nothing: no name at all. "." and "./" name the archive's
// own top folder and stay.
bool IsEmptyName(const char *name) {
  while (*name == '/') ++name;
  return *name == '\0';
}

// ar's own tables (GNU's "/" of symbols and "//" of long names, BSD's
// "__.SYMDEF"): parts of the format, not members.
bool IsArTable(archive *a, const char *name) {
  if ((archive_format(a) & ARCHIVE_FORMAT_BASE_MASK) != ARCHIVE_FORMAT_AR) return false;
  return strcmp(name, "/") == 0 || strcmp(name, "//") == 0 || strcmp(name, "__.SYMDEF") == 0 ||
         strcmp(name, "__.SYMDEF SORTED") == 0;
}

bool IsZip(archive *a) {
  return (archive_format(a) & ARCHIVE_FORMAT_BASE_MASK) == ARCHIVE_FORMAT_ZIP;
}

// libarchive built without a crypto library says so in these words only.
bool LacksCrypto(archive *a) {
  const char *text = archive_error_string(a);
  return text && strstr(text, "crypto library");
}

// A warning on a header that libarchive read only after passing over part of
// the archive, which it says in these words only: bytes before the header that
// are none (cpio: a damaged header and its data among them), or a file or
// folder out of order, whose data or contents it leaves unread (iso9660).
bool PassedOverPart(archive *a) {
  const char *text = archive_error_string(a);
  return text && ((strncmp(text, "Skipped ", 8) == 0 &&
                   strstr(text, " bytes before finding valid header")) ||
                  strncmp(text, "Ignoring out-of-order ", 22) == 0);
}

// A refused allocation, unless the archive asked for more than any archive
// could need: that is damage, and reads as such.
bool OutOfMemory(archive *reader) {
  return archive_errno(reader) == ENOMEM && !RefusedBeyondAnyArchive();
}

}  // namespace

ArchiveInput::~ArchiveInput() { Close(); }

void ArchiveInput::Close() {
  if (archive_) archive_read_free(archive_);
  archive_ = nullptr;
  current_ = nullptr;
  file_.reset();
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
}

bool ArchiveInput::Open(const std::string &path, unsigned nameCodePage, Report *report,
                        Outcome *outcome, const SecretText *password) {
  return OpenFrom(path, false, nameCodePage, report, outcome, password);
}

bool ArchiveInput::OpenStandardInput(unsigned nameCodePage, Report *report, Outcome *outcome,
                                     const SecretText *password) {
  return OpenFrom("-", true, nameCodePage, report, outcome, password);
}

bool ArchiveInput::OpenFrom(const std::string &path, bool stream, unsigned nameCodePage,
                            Report *report, Outcome *outcome, const SecretText *password) {
  path_ = path;
  nameCodePage_ = nameCodePage;
  stream_ = stream;
  // Opening a FIFO or a device must not wait for a writer: only a regular
  // file is read, whatever the name is. Standard input is whatever the
  // caller made it: the size stays unknown (0).
  fd_ = stream ? DuplicateStandardInput() : OpenInputFile(path, InputUse::kArchive, &info_);
  int error = fd_ < 0 ? errno : 0;
  if (error == 0 && !stream && info_.kind != FileKind::kRegular)
    error = info_.kind == FileKind::kFolder ? EISDIR : -1;
  if (error != 0) {
    bool missing = error == ENOENT || error == ENOTDIR;
    ReportFailure(report, outcome, missing ? kDepakArchiveNotFound : kDepakCannotOpenArchive,
                  missing ? "cannot find archive" : "cannot open archive", path,
                  missing     ? ""
                  : error < 0 ? "not a regular file"
                              : strerror(error));
    return false;
  }
  names_.Open(nameCodePage, path, fd_, info_.size);
  archive_ = archive_read_new();
  if (!archive_) {
    ReportFailure(report, outcome, kDepakOutOfMemory, "out of memory");
    return false;
  }
  SupportReadFormats(archive_);
  hasPassword_ = password && !password->empty();
  if (hasPassword_ && archive_read_add_passphrase(archive_, password->c_str()) != ARCHIVE_OK) {
    ReportFailure(report, outcome, kDepakOutOfMemory, "out of memory");
    return false;
  }
  if (!ReadNamesAsUtf8(archive_)) {
    ReportFailure(report, outcome, kDepakCannotOpenArchive, "cannot open archive", path,
                  LibraryProblem(archive_));
    return false;
  }
  file_.reset(new ArchiveFileReader(fd_, info_.size, stream));
  if (file_->OpenIn(archive_) == ARCHIVE_OK) return true;
  // A format error (libarchive's internal ARCHIVE_ERRNO_FILE_FORMAT, which
  // is EILSEQ here) with no format chosen means the bytes are no archive at
  // all (too many filters is one such case). Any other failure, a
  // compressed stream cut short among them, is a damaged archive.
  std::string program = MissingProgram(archive_);
  bool notArchive = archive_format(archive_) == 0 && archive_errno(archive_) == EILSEQ &&
                    !(file_ && file_->failed());
  if (OutOfMemory(archive_)) {
    ReportFailure(report, outcome, kDepakOutOfMemory, "out of memory while opening", path,
                  LibraryProblem(archive_));
  } else if (!program.empty()) {
    ReportFailure(report, outcome, kDepakNeedsProgram, "cannot read archive", path,
                  "needs the program " + program + ", which is not installed");
  } else if (notArchive) {
    ReportFailure(report, outcome, kDepakUnknownFormat, "not an archive", path);
  } else {
    ReportFailure(report, outcome, kDepakDamagedArchive, "damaged archive", path,
                  LibraryProblem(archive_));
  }
  return false;
}

void ArchiveInput::FatalError(Report *report, Outcome *outcome) {
  unusable_ = true;
  outOfMemory_ = OutOfMemory(archive_);
  // A 7z whose headers are encrypted: libarchive decrypts no 7z at all.
  if (!outOfMemory_ && !IsZip(archive_) && archive_read_has_encrypted_entries(archive_) > 0) {
    lockedResult_ = kDepakCannotEncrypt;
    ReportFailure(report, outcome, kDepakCannotEncrypt, "cannot decrypt archive", path_,
                  LibraryProblem(archive_));
    return;
  }
  ReportFailure(report, outcome, outOfMemory_ ? kDepakOutOfMemory : kDepakDamagedArchive,
                outOfMemory_ ? "out of memory while reading" : "damaged archive", path_,
                Problem());
}

std::string ArchiveInput::Problem() const {
  // libarchive, skipping data over a stream our reader found damaged, says
  // only that the data ended ("Truncated input file").
  return file_ && file_->failed() ? file_->problem() : LibraryProblem(archive_);
}

archive_entry *ArchiveInput::Next(Report *report, Outcome *outcome) {
  current_ = nullptr;
  if (unusable_ && lockedResult_ != 0) {
    ReportFailure(report, outcome, lockedResult_, "cannot read past the encrypted entry in", path_);
    return nullptr;
  }
  if (unusable_) {
    ReportFailure(report, outcome, outOfMemory_ ? kDepakOutOfMemory : kDepakDamagedArchive,
                  outOfMemory_ ? "out of memory while reading" : "cannot read past the damage in",
                  path_);
    return nullptr;
  }
  int retries = 0;
  int stuck = 0;
  while (!StopsForInterruption(report, outcome)) {
    archive_entry *entry = nullptr;
    uint64_t before = position();
    // libarchive takes a set errno for a failure of its own (its name
    // conversion ends the process on a stale ENOMEM).
    errno = 0;
    int status = archive_read_next_header(archive_, &entry);
    if (status == ARCHIVE_EOF) {
      std::string problem;
      if (!file_ || file_->CheckRest(&problem)) return nullptr;
      ReportFailure(report, outcome, kDepakDamagedArchive, "damaged archive", path_, problem);
      unusable_ = true;
      return nullptr;
    }
    if (status == ARCHIVE_FATAL) {
      FatalError(report, outcome);
      return nullptr;
    }
    // A header that leaves the archive where it was, again and again, would
    // be met for ever.
    stuck = position() == before ? stuck + 1 : 0;
    if (stuck > kMaxRetries || (status == ARCHIVE_RETRY && ++retries > kMaxRetries)) {
      ReportFailure(report, outcome, kDepakDamagedArchive, "cannot read past the damage in", path_,
                    LibraryProblem(archive_));
      unusable_ = true;
      return nullptr;
    }
    if (status == ARCHIVE_RETRY) {
      passedOverDamage_ = true;
      if (retries == 1) {
        ReportFailure(report, outcome, kDepakWarnings, "warning", path_,
                      LibraryProblem(archive_) + "; read on from the next header");
      }
      continue;
    }
    retries = 0;
    if (status == ARCHIVE_WARN && PassedOverPart(archive_)) passedOverDamage_ = true;
    ++headers_;
    DEPAK_TEST_FAULT_POINT();
    bool readable = entry && names_.Read(archive_, entry, headers_ - 1, report, outcome);
    const char *name = readable ? EntryPathname(entry) : nullptr;
    std::string which = "entry " + std::to_string(headers_);
    if (status == ARCHIVE_FAILED) {
      // This entry cannot be read; the ones after it may well be.
      ReportFailure(report, outcome, kDepakDamagedArchive, "damaged entry", name ? name : which,
                    LibraryProblem(archive_));
      continue;
    }
    if (name && IsArTable(archive_, name)) continue;
    if (!name || IsEmptyName(name)) {
      ReportFailure(
          report, outcome, kDepakRefusedPath,
          name ? "refused entry with an empty name" : "refused entry whose name cannot be read",
          which, name ? "" : LibraryProblem(archive_));
      continue;
    }
    // "." names the top folder itself: only a folder may have that name.
    if (CleanEntryName(name).empty() && archive_entry_filetype(entry) != AE_IFDIR) {
      ReportFailure(report, outcome, kDepakRefusedPath,
                    "refused entry that is not a folder but names the top folder", name);
      continue;
    }
    if (status == ARCHIVE_WARN && !IsNameConversionProblem(LibraryProblem(archive_))) {
      ReportFailure(report, outcome, kDepakWarnings, "warning", name, LibraryProblem(archive_));
    }
    current_ = entry;
    return entry;
  }
  return nullptr;
}

DataResult ArchiveInput::ReadData(const DataSink &sink, ProgressMeter *progress,
                                  std::string *problem) {
  if (progress && current_) progress->StartEntry(EntryPathname(current_));
  // A folder, a link or a device has no data; some formats (RAR5) refuse to
  // be asked for it.
  if (current_ && archive_entry_filetype(current_) != AE_IFREG &&
      archive_entry_filetype(current_) != 0)
    return DataResult::kRead;
  while (!WorkInterrupted()) {
    const void *block = nullptr;
    size_t size = 0;
    la_int64_t offset = 0;
    int status = archive_read_data_block(archive_, &block, &size, &offset);
    if (status == ARCHIVE_EOF) return DataResult::kRead;
    // A warning on data is a bad checksum or the like: the entry is damaged.
    if (status != ARCHIVE_OK) {
      *problem = Problem();
      // Short of memory, the next entries would fare no better.
      outOfMemory_ = OutOfMemory(archive_);
      unusable_ = status == ARCHIVE_FATAL || outOfMemory_;
      if (unusable_ && !outOfMemory_) {
        int16_t locked = FailureOfData().result;
        lockedResult_ = locked == kDepakDamagedArchive ? 0 : locked;
      }
      return DataResult::kDamaged;
    }
    if (sink && !sink(block, size, offset, problem)) return DataResult::kSinkFailed;
    if (progress) progress->BytesAt(position());
  }
  return DataResult::kInterrupted;
}

DataFailure ArchiveInput::FailureOfData() const {
  if (!current_ || !archive_entry_is_encrypted(current_) || outOfMemory_)
    return {kDepakDamagedArchive, "damaged entry"};
  if (!IsZip(archive_) || LacksCrypto(archive_))
    return {kDepakCannotEncrypt, "cannot decrypt entry"};
  if (!hasPassword_) return {kDepakPasswordNeeded, "password needed for entry"};
  return {kDepakWrongPassword, "wrong password for entry"};
}

DataResult ArchiveInput::SkipData(ProgressMeter *progress, std::string *problem) {
  if (progress && current_) progress->StartEntry(EntryPathname(current_));
  if (archive_read_data_skip(archive_) != ARCHIVE_OK) {
    *problem = Problem();
    unusable_ = true;
    return DataResult::kDamaged;
  }
  if (progress) progress->BytesAt(position());
  return DataResult::kRead;
}

uint64_t ArchiveInput::position() const {
  return file_ ? file_->position() : 0;
}

std::string ArchiveInput::zipComment() const {
  bool zip = (archive_format(archive_) & ARCHIVE_FORMAT_BASE_MASK) == ARCHIVE_FORMAT_ZIP;
  return zip ? names_.zipComment() : std::string();
}
