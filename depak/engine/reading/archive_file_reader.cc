/*
 * Feeds libarchive through callbacks, either with the raw bytes of a file or stream or with the
 * data inflated from them. OpenIn looks at the first bytes, picks one of the two ways and
 * registers the callbacks; ReadBlock then hands out input_ directly or output_ as filled by
 * Inflate. Both ways take their bytes through ReadOn, which keeps offset_ up to date. Damage found
 * while inflating is remembered in problem_, and CheckRest inflates what libarchive left unread.
 */
#include "depak/engine/reading/archive_file_reader.h"

#include <errno.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include "depak/engine/interruption.h"
#include "depak/engine/system/file_io.h"
#include "depak/engine/system/standard_streams.h"

namespace {

const size_t kInputSize = 64 * 1024;
const size_t kOutputSize = 128 * 1024;

bool GzipMagicAt(const unsigned char *bytes) { return bytes[0] == 0x1f && bytes[1] == 0x8b; }

}  // namespace

ArchiveFileReader::ArchiveFileReader(int fd, uint64_t size, bool stream)
    : fd_(fd), size_(size), fromStream_(stream) {}

// Only zlib's state is released here; the descriptor is left to the caller.
ArchiveFileReader::~ArchiveFileReader() {
  if (streamReady_) inflateEnd(&stream_);
}

ssize_t ArchiveFileReader::ReadOn(unsigned char *buffer, size_t size) {
  ssize_t got;
  if (fromStream_) {
    do {
      got = read(fd_, buffer, static_cast<unsigned>(size));
    } while (got < 0 && errno == EINTR);
  } else {
    got = ReadFileAt(fd_, buffer, size, offset_);
  }
  // For a file this is where the next read starts; for a stream it is just a count of the bytes
  // taken.
  if (got > 0) offset_ += static_cast<uint64_t>(got);
  return got;
}

// As libarchive's gzip filter bids: the magic, deflate, no reserved flag.
bool ArchiveFileReader::StartsWithGzip() {
  const size_t kHeader = 4;
  unsigned char *header = input_.data();
  size_t got = 0;
  if (!fromStream_) {
    // This read leaves offset_ at 0, so a file's header is read again with the data. A file
    // shorter than four bytes is not taken for gzip.
    got = ReadFileAt(fd_, header, kHeader, 0) == static_cast<ssize_t>(kHeader) ? kHeader : 0;
  } else {
    // A pipe may give the first bytes a few at a time; they are kept for
    // whoever reads the stream next.
    ssize_t more = 1;
    while (got < kHeader && (more = ReadOn(header + got, kHeader - got)) > 0)
      got += static_cast<size_t>(more);
    peeked_ = got;
  }
  return got == kHeader && GzipMagicAt(header) && header[2] == 8 && (header[3] & 0xE0) == 0;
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
    // A stream's peeked bytes cannot be read again, so they become zlib's first input. For a file
    // peeked_ is 0 and the first FillInput starts at offset 0.
    stream_.next_in = input_.data();
    stream_.avail_in = static_cast<uInt>(peeked_);
    peeked_ = 0;
    output_.resize(kOutputSize);
  } else if (!fromStream_) {
    // Gzip data gets neither callback: libarchive counts in inflated bytes there, while offset_
    // counts bytes of the compressed file.
    archive_read_set_skip_callback(a, Skip);
    archive_read_set_seek_callback(a, Seek);
  } else if (StreamIsFile(fd_)) {
    // A redirected file is skipped through by seeking; a pipe, a terminal or
    // a device cannot seek: its bytes are read and dropped. The kind comes
    // from the system seam, not fstat, which Wine cannot answer for it.
    archive_read_set_skip_callback(a, Skip);
  }
  archive_read_set_read_callback(a, ReadBlock);
  // libarchive keeps this pointer, so the reader must outlive the archive; ArchiveInput::Close
  // frees the archive first.
  archive_read_set_callback_data(a, this);
  return archive_read_open1(a);
}

uint64_t ArchiveFileReader::position() const {
  // Input that zlib has not used yet does not count: with 65536 bytes read and 5536 still waiting,
  // the position is 60000.
  return gzip_ ? offset_ - stream_.avail_in : offset_;
}

bool ArchiveFileReader::FillInput() {
  size_t kept = stream_.avail_in;
  // Unused bytes move to the front and new ones are read in behind them, so nothing is lost
  // between two reads. The regions may overlap, hence memmove.
  if (kept > 0 && stream_.next_in != input_.data()) memmove(input_.data(), stream_.next_in, kept);
  ssize_t got = ReadOn(input_.data() + kept, input_.size() - kept);
  if (got < 0) return false;
  stream_.next_in = input_.data();
  stream_.avail_in = static_cast<uInt>(kept + static_cast<size_t>(got));
  return true;
}

// A non-empty problem_ is what failed() goes by, so the text must not be empty. The -1 lets
// Inflate return the result directly.
int64_t ArchiveFileReader::Damage(int code, const std::string &what) {
  errorCode_ = code;
  problem_ = what;
  return -1;
}

int64_t ArchiveFileReader::Inflate() {
  // Damage is final: later calls fail with the first problem instead of inflating on from a broken
  // state.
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
      // The reset keeps next_in and avail_in, so the new member starts at the magic just seen.
      inflateReset(&stream_);
      inMember_ = true;
    }
    if (stream_.avail_in == 0) {
      if (!FillInput())
        return Damage(errno, std::string("cannot read the archive: ") + strerror(errno));
      // Input that ends inside a member means its trailer never came.
      if (stream_.avail_in == 0) return Damage(EILSEQ, "the gzip stream is cut short");
    }
    int status = inflate(&stream_, Z_NO_FLUSH);
    if (status == Z_STREAM_END) {
      inMember_ = false;
      // A finished member's data is handed on before the next one is looked at, so damage there
      // cannot hold it back. An empty member goes round the loop instead, because returning 0
      // would tell libarchive that the data has ended.
      if (output_.size() - stream_.avail_out > 0) break;
      continue;
    }
    if (status == Z_MEM_ERROR) return Damage(ENOMEM, "out of memory while inflating gzip data");
    // Z_BUF_ERROR with no input left only means that zlib wants more, which the next round reads.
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
    // Bytes held from the gzip check lie at the front of input_, so the first read goes in behind
    // them and both are handed out as one block.
    size_t held = reader->peeked_;
    reader->peeked_ = 0;
    ssize_t got = reader->ReadOn(reader->input_.data() + held, reader->input_.size() - held);
    if (got < 0) {
      archive_set_error(a, errno, "cannot read the archive: %s", strerror(errno));
      return ARCHIVE_FATAL;
    }
    *block = reader->input_.data();
    return static_cast<la_ssize_t>(held) + got;
  }
  int64_t got = reader->Inflate();
  if (got < 0) {
    archive_set_error(a, reader->errorCode_, "%s", reader->problem_.c_str());
    return ARCHIVE_FATAL;
  }
  *block = reader->output_.data();
  return static_cast<la_ssize_t>(got);
}

la_int64_t ArchiveFileReader::Skip(archive *a, void *self, la_int64_t request) {
  ArchiveFileReader *reader = static_cast<ArchiveFileReader *>(self);
  if (reader->fromStream_) {
    // While peeked bytes are held, the descriptor already stands past them, and seeking from there
    // would skip too far. Returning 0 makes libarchive read instead.
    if (request <= 0 || reader->peeked_ > 0) return 0;
    if (SkipInStream(reader->fd_, request) == 0) {
      reader->offset_ += static_cast<uint64_t>(request);
      return request;
    }
    // What cannot seek after all is read through instead.
    if (errno == ESPIPE) return 0;
    archive_set_error(a, errno, "cannot seek in standard input: %s", strerror(errno));
    return ARCHIVE_FATAL;
  }
  // A skip stops at the end of the file: at offset 100 of 150, a request for 80 skips 50, and
  // libarchive finds the end by reading on.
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
  // Refuses a target before the start, such as -11 from 10, and a sum that would overflow. The
  // test is arranged so that it cannot overflow itself.
  if (offset < -base || (offset > 0 && base > INT64_MAX - offset)) {
    archive_set_error(a, EINVAL, "cannot seek in the archive");
    return ARCHIVE_FATAL;
  }
  // Nothing moves in the file itself, as the next ReadOn reads at this offset.
  reader->offset_ = static_cast<uint64_t>(base + offset);
  return static_cast<la_int64_t>(reader->offset_);
}

bool ArchiveFileReader::CheckRest(std::string *problem) {
  if (!gzip_) return true;
  int64_t got = 0;
  // The inflated data is dropped, since each round overwrites output_; what matters is whether
  // zlib accepts it. An interruption ends the loop without counting as damage.
  while (!WorkInterrupted() && (got = Inflate()) > 0) {
  }
  if (got >= 0) return true;
  *problem = problem_;
  return false;
}
