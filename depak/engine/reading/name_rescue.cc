/*
 * Reads the archive a second time with names taken as bytes, opening it at the first request and
 * keeping the reader between calls, so that each request goes on from the header where the last
 * one stopped.
 */
#include "depak/engine/reading/name_rescue.h"

#include <archive.h>
#include <unistd.h>

#include "depak/engine/reading/archive_input.h"
#include "depak/engine/system/entry_names.h"
#include "depak/engine/system/input_file.h"

namespace {

const size_t kReadBlockSize = 64 * 1024;

}  // namespace

NameRescue::~NameRescue() {
  if (reader_) archive_read_free(reader_);
  if (fd_ >= 0) close(fd_);
}

bool NameRescue::Start(const std::string &path) {
  FileStatus info;
  fd_ = OpenInputFile(path, InputUse::kArchive, &info);
  // What was opened stays in the members even on failure, for the destructor to release.
  if (fd_ < 0 || info.kind != FileKind::kRegular) return false;
  reader_ = archive_read_new();
  if (!reader_) return false;
  SupportReadFormats(reader_);
  return ReadNamesAsBytes(reader_) &&
         archive_read_open_fd(reader_, fd_, kReadBlockSize) == ARCHIVE_OK;
}

bool NameRescue::PathBytes(const std::string &path, uint64_t index, std::string *bytes) {
  if (failed_ || index < next_) return false;
  if (!reader_ && !Start(path)) {
    failed_ = true;
    return false;
  }
  // Headers are counted as ArchiveInput counts them: a retried one is not one.
  int retries = 0;
  while (!failed_) {
    archive_entry *entry = nullptr;
    int status = archive_read_next_header(reader_, &entry);
    if (status == ARCHIVE_RETRY && ++retries <= ArchiveInput::kMaxRetries) continue;
    if (status != ARCHIVE_OK && status != ARCHIVE_WARN && status != ARCHIVE_FAILED) break;
    retries = 0;
    // With next_ at 0 and index 2, two headers are counted and passed by and the third gives its
    // name.
    if (next_++ == index) return entry && EntryPathBytes(entry, bytes);
  }
  failed_ = true;
  return false;
}
