#include "depak/engine/reading/archive_file_reader.h"

#include <errno.h>
#include <stdio.h>
#include <string.h>

#include "depak/engine/interruption.h"
#include "depak/engine/system/file_io.h"

namespace {

const size_t kInputSize = 64 * 1024;
const size_t kOutputSize = 128 * 1024;

bool GzipMagicAt(const unsigned char *bytes) { return bytes[0] == 0x1f && bytes[1] == 0x8b; }

}  // namespace

ArchiveFileReader::ArchiveFileReader(int fd, uint64_t size) : fd_(fd), size_(size) {}

ArchiveFileReader::~ArchiveFileReader() {
  if (streamReady_) inflateEnd(&stream_);
}

// As libarchive's gzip filter bids: the magic, deflate, no reserved flag.
bool ArchiveFileReader::StartsWithGzip() {
  unsigned char header[4];
  return ReadFileAt(fd_, header, sizeof header, 0) == static_cast<ssize_t>(sizeof header) &&
         GzipMagicAt(header) && header[2] == 8 && (header[3] & 0xE0) == 0;
}

int ArchiveFileReader::OpenIn(archive *a) {
  input_.resize(kInputSize);
  gzip_ = StartsWithGzip();
  if (gzip_) {
    // 16 + the largest window: a gzip wrapper, whose CRC32 and length zlib checks.
    if (inflateInit2(&stream_, 16 + MAX_WBITS) != Z_OK) {
      archive_set_error(a, ENOMEM, "cannot start inflating the gzip stream");
      return ARCHIVE_FATAL;
    }
    streamReady_ = true;
    inMember_ = true;
    stream_.next_in = input_.data();
    stream_.avail_in = 0;
    output_.resize(kOutputSize);
  } else {
    archive_read_set_skip_callback(a, Skip);
    archive_read_set_seek_callback(a, Seek);
  }
  archive_read_set_read_callback(a, ReadBlock);
  archive_read_set_callback_data(a, this);
  return archive_read_open1(a);
}

uint64_t ArchiveFileReader::position() const {
  return gzip_ ? offset_ - stream_.avail_in : offset_;
}

bool ArchiveFileReader::FillInput() {
  size_t kept = stream_.avail_in;
  if (kept > 0 && stream_.next_in != input_.data()) memmove(input_.data(), stream_.next_in, kept);
  ssize_t got = ReadFileAt(fd_, input_.data() + kept, input_.size() - kept, offset_);
  if (got < 0) return false;
  offset_ += static_cast<uint64_t>(got);
  stream_.next_in = input_.data();
  stream_.avail_in = static_cast<uInt>(kept + static_cast<size_t>(got));
  return true;
}

int64_t ArchiveFileReader::Damage(int code, const std::string &what) {
  errorCode_ = code;
  problem_ = what;
  return -1;
}

int64_t ArchiveFileReader::Inflate() {
  if (failed()) return -1;
  stream_.next_out = output_.data();
  stream_.avail_out = static_cast<uInt>(output_.size());
  while (!ended_ && stream_.avail_out > 0) {
    if (!inMember_) {
      // Another member follows only where gzip's magic does; other bytes
      // after a member (a tape's zeros) end the stream, as gzip takes them.
      if (stream_.avail_in < 2 && !FillInput())
        return Damage(errno, std::string("cannot read the archive: ") + strerror(errno));
      if (stream_.avail_in < 2 || !GzipMagicAt(stream_.next_in)) {
        ended_ = true;
        break;
      }
      inflateReset(&stream_);
      inMember_ = true;
    }
    if (stream_.avail_in == 0) {
      if (!FillInput())
        return Damage(errno, std::string("cannot read the archive: ") + strerror(errno));
      if (stream_.avail_in == 0) return Damage(EILSEQ, "the gzip stream is cut short");
    }
    int status = inflate(&stream_, Z_NO_FLUSH);
    if (status == Z_STREAM_END) {
      inMember_ = false;
      if (output_.size() - stream_.avail_out > 0) break;
      continue;
    }
    if (status == Z_MEM_ERROR) return Damage(ENOMEM, "out of memory while inflating gzip data");
    if (status != Z_OK && !(status == Z_BUF_ERROR && stream_.avail_in == 0)) {
      return Damage(EILSEQ, std::string("damaged gzip data: ") +
                                (stream_.msg ? stream_.msg : "cannot be inflated"));
    }
  }
  return static_cast<int64_t>(output_.size() - stream_.avail_out);
}

la_ssize_t ArchiveFileReader::ReadBlock(archive *a, void *self, const void **block) {
  ArchiveFileReader *reader = static_cast<ArchiveFileReader *>(self);
  if (!reader->gzip_) {
    ssize_t got =
        ReadFileAt(reader->fd_, reader->input_.data(), reader->input_.size(), reader->offset_);
    if (got < 0) {
      archive_set_error(a, errno, "cannot read the archive: %s", strerror(errno));
      return ARCHIVE_FATAL;
    }
    reader->offset_ += static_cast<uint64_t>(got);
    *block = reader->input_.data();
    return got;
  }
  int64_t got = reader->Inflate();
  if (got < 0) {
    archive_set_error(a, reader->errorCode_, "%s", reader->problem_.c_str());
    return ARCHIVE_FATAL;
  }
  *block = reader->output_.data();
  return static_cast<la_ssize_t>(got);
}

la_int64_t ArchiveFileReader::Skip(archive *, void *self, la_int64_t request) {
  ArchiveFileReader *reader = static_cast<ArchiveFileReader *>(self);
  uint64_t left = reader->offset_ < reader->size_ ? reader->size_ - reader->offset_ : 0;
  uint64_t skipped = request > 0 && static_cast<uint64_t>(request) < left
                         ? static_cast<uint64_t>(request)
                         : (request > 0 ? left : 0);
  reader->offset_ += skipped;
  return static_cast<la_int64_t>(skipped);
}

la_int64_t ArchiveFileReader::Seek(archive *a, void *self, la_int64_t offset, int whence) {
  ArchiveFileReader *reader = static_cast<ArchiveFileReader *>(self);
  int64_t base = whence == SEEK_SET   ? 0
                 : whence == SEEK_CUR ? static_cast<int64_t>(reader->offset_)
                                      : static_cast<int64_t>(reader->size_);
  if (offset < -base || (offset > 0 && base > INT64_MAX - offset)) {
    archive_set_error(a, EINVAL, "cannot seek in the archive");
    return ARCHIVE_FATAL;
  }
  reader->offset_ = static_cast<uint64_t>(base + offset);
  return static_cast<la_int64_t>(reader->offset_);
}

bool ArchiveFileReader::CheckRest(std::string *problem) {
  if (!gzip_) return true;
  int64_t got = 0;
  while (!WorkInterrupted() && (got = Inflate()) > 0) {
  }
  if (got >= 0) return true;
  *problem = problem_;
  return false;
}
