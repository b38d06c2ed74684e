#include "depak/engine/update/tar_append.h"

#include <archive.h>
#include <archive_entry.h>
#include <errno.h>
#include <string.h>

#include <memory>

#include "depak/engine/names/entry_name.h"
#include "depak/engine/system/entry_names.h"
#include "depak/engine/system/file_io.h"
#include "depak/engine/system/input_file.h"

namespace {

// libarchive's reader over the descriptor; data is passed over unread.
struct NameReader {
  explicit NameReader(int file) : fd(file) {}
  int fd;
  uint64_t at = 0;
  char block[64 * 1024];
};

la_ssize_t ReadBlock(archive *, void *self, const void **data) {
  NameReader *reader = static_cast<NameReader *>(self);
  ssize_t got;
  do {
    got = ReadFileAt(reader->fd, reader->block, sizeof reader->block, reader->at);
  } while (got < 0 && errno == EINTR);
  if (got < 0) return -1;
  reader->at += static_cast<uint64_t>(got);
  *data = reader->block;
  return got;
}

la_int64_t SkipAhead(archive *, void *self, la_int64_t request) {
  // Past the end, the next read finds nothing and the reader calls the archive truncated.
  static_cast<NameReader *>(self)->at += static_cast<uint64_t>(request);
  return request;
}

struct ReaderDeleter {
  void operator()(archive *reader) const { archive_read_free(reader); }
};

bool WriteWhole(int fd, const char *bytes, size_t size, uint64_t at, int *error) {
  while (size > 0) {
    ssize_t put = WriteFileAt(fd, bytes, size, at);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) {
      *error = put < 0 ? errno : EIO;
      return false;
    }
    bytes += put;
    size -= static_cast<size_t>(put);
    at += static_cast<uint64_t>(put);
  }
  return true;
}

}  // namespace

TarAppend::~TarAppend() {
  if (IsOpen() && !settled_) Restore();
}

bool TarAppend::Open(const std::string &path, const FileStatus &old,
                     const std::function<bool(const std::string &name)> &isNew) {
  FileStatus now;
  fd_.Reset(OpenArchiveToAppend(path, &now));
  // Another name for the file would see it change, where a rewrite would part them.
  if (fd_.get() < 0 || now.kind != FileKind::kRegular || !SameFile(now, old) || now.links != 1 ||
      !FindTarEnd(fd_.get(), now.size, &end_) || !NamesAreNew(isNew)) {
    fd_.Reset(-1);
    return false;
  }
  return true;
}

bool TarAppend::NamesAreNew(const std::function<bool(const std::string &name)> &isNew) {
  std::unique_ptr<archive, ReaderDeleter> reader(archive_read_new());
  std::unique_ptr<NameReader> source(new NameReader(fd_.get()));
  if (!reader || archive_read_support_format_tar(reader.get()) != ARCHIVE_OK ||
      archive_read_set_read_callback(reader.get(), ReadBlock) != ARCHIVE_OK ||
      archive_read_set_skip_callback(reader.get(), SkipAhead) != ARCHIVE_OK ||
      archive_read_set_callback_data(reader.get(), source.get()) != ARCHIVE_OK ||
      archive_read_open1(reader.get()) != ARCHIVE_OK)
    return false;
  archive_entry *entry = nullptr;
  int status;
  // Any warning or failure is doubt, and the rewrite reports it as it does today.
  // errno is cleared before each header: libarchive's name conversion ends
  // the process on a stale ENOMEM.
  while ((errno = 0, status = archive_read_next_header(reader.get(), &entry)) == ARCHIVE_OK) {
    const char *name = EntryPathname(entry);
    if (!name || !isNew(CleanEntryName(name))) return false;
    if (archive_read_data_skip(reader.get()) != ARCHIVE_OK) return false;
  }
  return status == ARCHIVE_EOF;
}

int TarAppend::Write(const void *data, size_t size) {
  const char *bytes = static_cast<const char *>(data);
  if (written_ < kHeld) {
    size_t held = kHeld - written_ < size ? static_cast<size_t>(kHeld - written_) : size;
    memcpy(held_ + written_, bytes, held);
    written_ += held;
    bytes += held;
    size -= held;
  }
  int error = 0;
  if (size > 0 && !WriteWhole(fd_.get(), bytes, size, end_.at + written_, &error)) return error;
  written_ += size;
  return 0;
}

int TarAppend::Commit() {
  int error = 0;
  uint64_t newSize = end_.at + written_;
  // What the writer wrote ends in its own end marker; old bytes beyond it go.
  if (written_ < kHeld) {
    error = EIO;
  } else if ((end_.fileSize > newSize && ResizeFile(fd_.get(), newSize) != 0) ||
             SyncFile(fd_.get()) != 0) {
    error = errno;
  } else if (!PutHeldBytes(&error)) {
  } else if (SyncFile(fd_.get()) != 0) {
    error = errno;
  } else {
    settled_ = true;
    return 0;
  }
  Restore();
  return error;
}

// A kill may cut a write where it crosses a page (the system copies page by
// page and checks for a fatal signal in between), so the held bytes go in one
// write only where they lie in one page. Otherwise the second block goes
// first: cut there, the first zero block still ends the archive (GNU tar
// calls the second a lone zero block) and the old entries are all there.
bool TarAppend::PutHeldBytes(int *error) {
  const uint64_t kPage = 4096;  // every system's page size is a multiple of it
  int fd = fd_.get();
  if (end_.at % kPage + kHeld <= kPage) return WriteWhole(fd, held_, kHeld, end_.at, error);
  const size_t half = kHeld / 2;
  return WriteWhole(fd, held_ + half, half, end_.at + half, error) &&
         WriteWhole(fd, held_, half, end_.at, error);
}

void TarAppend::Restore() {
  // The marker's zeros may have been overwritten by a commit that failed.
  static const char kZeros[kHeld] = {};
  int error = 0;
  ResizeFile(fd_.get(), end_.fileSize);
  WriteWhole(fd_.get(), kZeros, kHeld, end_.at, &error);
  WriteWhole(fd_.get(), end_.tail.data(), end_.tail.size(), end_.at + kHeld, &error);
  SyncFile(fd_.get());
  settled_ = true;
}
