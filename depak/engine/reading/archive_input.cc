#include "depak/engine/reading/archive_input.h"

#include <archive.h>
#include <archive_entry.h>
#include <errno.h>
#include <string.h>
#include <unistd.h>

#include "depak/engine/interruption.h"
#include "depak/engine/report/library_problem.h"
#include "depak/engine/report/outcome.h"
#include "depak/engine/report/progress_meter.h"
#include "depak/engine/report/report.h"
#include "depak/engine/system/entry_names.h"
#include "depak/engine/system/input_file.h"
#include "depak/engine/test_fault.h"
#include "depak/result_codes.h"

namespace {

const size_t kReadBlockSize = 64 * 1024;

void SupportReadFormats(archive *a) {
  archive_read_support_filter_all(a);
  archive_read_support_format_7zip(a);
  archive_read_support_format_ar(a);
  archive_read_support_format_cab(a);
  archive_read_support_format_cpio(a);
  archive_read_support_format_tar(a);
  archive_read_support_format_iso9660(a);
  archive_read_support_format_lha(a);
  archive_read_support_format_rar(a);
  archive_read_support_format_rar5(a);
  archive_read_support_format_warc(a);
  archive_read_support_format_xar(a);
  archive_read_support_format_zip(a);
}

// Only slashes, or nothing: no name at all. "." and "./" name the archive's
// own top folder and stay.
bool IsEmptyName(const char *name) {
  while (*name == '/') ++name;
  return *name == '\0';
}

}  // namespace

ArchiveInput::~ArchiveInput() { Close(); }

void ArchiveInput::Close() {
  if (archive_) archive_read_free(archive_);
  archive_ = nullptr;
  current_ = nullptr;
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
}

bool ArchiveInput::Open(const std::string &path, Report *report, Outcome *outcome) {
  path_ = path;
  // Opening a FIFO or a device must not wait for a writer: only a regular
  // file is read, whatever the name is.
  fd_ = OpenInputFile(path, InputUse::kArchive, &info_);
  int error = fd_ < 0 ? errno : 0;
  if (error == 0 && info_.kind != FileKind::kRegular)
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
  archive_ = archive_read_new();
  if (!archive_) {
    ReportFailure(report, outcome, kDepakOutOfMemory, "out of memory");
    return false;
  }
  SupportReadFormats(archive_);
  if (!ReadNamesAsUtf8(archive_)) {
    ReportFailure(report, outcome, kDepakCannotOpenArchive, "cannot open archive", path,
                  LibraryProblem(archive_));
    return false;
  }
  if (archive_read_open_fd(archive_, fd_, kReadBlockSize) == ARCHIVE_OK) return true;
  // A format error (libarchive's internal ARCHIVE_ERRNO_FILE_FORMAT, which
  // is EILSEQ here) with no format chosen means the bytes are no archive at
  // all (too many filters is one such case); anything else is a damaged one.
  if (archive_errno(archive_) == ENOMEM) {
    ReportFailure(report, outcome, kDepakOutOfMemory, "out of memory while opening", path,
                  LibraryProblem(archive_));
  } else if (archive_format(archive_) == 0) {
    ReportFailure(report, outcome, kDepakUnknownFormat, "not an archive", path);
  } else {
    ReportFailure(report, outcome, kDepakDamagedArchive, "damaged archive", path,
                  LibraryProblem(archive_));
  }
  return false;
}

void ArchiveInput::FatalError(Report *report, Outcome *outcome) {
  unusable_ = true;
  outOfMemory_ = archive_errno(archive_) == ENOMEM;
  ReportFailure(report, outcome, outOfMemory_ ? kDepakOutOfMemory : kDepakDamagedArchive,
                outOfMemory_ ? "out of memory while reading" : "damaged archive", path_,
                LibraryProblem(archive_));
}

archive_entry *ArchiveInput::Next(Report *report, Outcome *outcome) {
  current_ = nullptr;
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
    int status = archive_read_next_header(archive_, &entry);
    if (status == ARCHIVE_EOF) return nullptr;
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
    ++headers_;
    DEPAK_TEST_FAULT_POINT();
    const char *name = entry ? EntryPathname(entry) : nullptr;
    std::string which = "entry " + std::to_string(headers_);
    if (status == ARCHIVE_FAILED) {
      // This entry cannot be read; the ones after it may well be.
      ReportFailure(report, outcome, kDepakDamagedArchive, "damaged entry", name ? name : which,
                    LibraryProblem(archive_));
      continue;
    }
    if (!name || IsEmptyName(name)) {
      ReportFailure(
          report, outcome, kDepakRefusedPath,
          name ? "refused entry with an empty name" : "refused entry whose name cannot be read",
          which, name ? "" : LibraryProblem(archive_));
      continue;
    }
    if (status == ARCHIVE_WARN) {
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
      *problem = LibraryProblem(archive_);
      // Short of memory, the next entries would fare no better.
      outOfMemory_ = archive_errno(archive_) == ENOMEM;
      unusable_ = status == ARCHIVE_FATAL || outOfMemory_;
      return DataResult::kDamaged;
    }
    if (sink && !sink(block, size, offset, problem)) return DataResult::kSinkFailed;
    if (progress) progress->BytesAt(position());
  }
  return DataResult::kInterrupted;
}

DataResult ArchiveInput::SkipData(ProgressMeter *progress, std::string *problem) {
  if (progress && current_) progress->StartEntry(EntryPathname(current_));
  if (archive_read_data_skip(archive_) != ARCHIVE_OK) {
    *problem = LibraryProblem(archive_);
    unusable_ = true;
    return DataResult::kDamaged;
  }
  if (progress) progress->BytesAt(position());
  return DataResult::kRead;
}

uint64_t ArchiveInput::position() const {
  return static_cast<uint64_t>(archive_filter_bytes(archive_, -1));
}
