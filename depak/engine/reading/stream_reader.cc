/*
 * Feeds libarchive from a descriptor through callbacks: OpenIn registers them with this object as
 * their data, so the object must outlive the archive's reading, and every block is handed over in
 * the one buffer that the next read overwrites.
 */
#include "depak/engine/reading/stream_reader.h"

#include <errno.h>
#include <string.h>
#include <unistd.h>

#include "depak/engine/system/standard_streams.h"

namespace {

const size_t kBlockSize = 64 * 1024;

}  // namespace

int StreamReader::OpenIn(archive *a) {
  block_.resize(kBlockSize);
  // A pipe, a terminal or a device cannot seek: its bytes are read and dropped.
  if (StreamIsFile(fd_)) archive_read_set_skip_callback(a, Skip);
  archive_read_set_read_callback(a, ReadBlock);
  archive_read_set_callback_data(a, this);
  return archive_read_open1(a);
}

la_ssize_t StreamReader::ReadBlock(archive *a, void *self, const void **block) {
  StreamReader *reader = static_cast<StreamReader *>(self);
  ssize_t got;
  do {
    got = read(reader->fd_, reader->block_.data(), static_cast<unsigned>(reader->block_.size()));
  } while (got < 0 && errno == EINTR);
  if (got < 0) {
    archive_set_error(a, errno, "cannot read standard input: %s", strerror(errno));
    return ARCHIVE_FATAL;
  }
  *block = reader->block_.data();
  // 0, the end of the input, tells libarchive that no more bytes come.
  return got;
}

la_int64_t StreamReader::Skip(archive *a, void *self, la_int64_t request) {
  StreamReader *reader = static_cast<StreamReader *>(self);
  if (request <= 0) return 0;
  // The answer is how far the stream moved: all of the request or nothing.
  if (SkipInStream(reader->fd_, request) == 0) return request;
  // What cannot seek after all is read through instead.
  if (errno == ESPIPE) return 0;
  archive_set_error(a, errno, "cannot seek in standard input: %s", strerror(errno));
  return -1;
}
