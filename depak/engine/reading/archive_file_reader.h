// The archive as libarchive reads it, through callbacks of our own: a
// file's bytes at offsets we keep (so nothing depends on the descriptor's
// position, which a read at an offset moves on Windows), or standard input's
// once, as they come from where it stands; for gzip, the data that zlib
// inflates from them. libarchive's own gzip filter checks neither the
// CRC32 nor the length of a member; zlib checks both for every member, and a
// mismatch, or a stream cut short, fails the read that meets it, so that the
// damage reaches whatever is reading. A member's check sum covers all of it,
// so a mismatch shows only at the member's end, after the data before it has
// been handed on; the data inflated in the same step as the trailer is not.
#pragma once

#include <archive.h>
#include <stddef.h>
#include <stdint.h>
#include <zlib.h>

#include <string>
#include <vector>

class ArchiveFileReader {
 public:
  // fd: the archive file, of size bytes, open for reading; or, with stream,
  // standard input's duplicate (which stays the caller's), of unknown size.
  ArchiveFileReader(int fd, uint64_t size, bool stream);
  ~ArchiveFileReader();
  ArchiveFileReader(const ArchiveFileReader &) = delete;
  ArchiveFileReader &operator=(const ArchiveFileReader &) = delete;

  // archive_read_open over this file; libarchive's answer.
  int OpenIn(archive *a);

  // After libarchive's end of the archive: reads the rest of a gzip stream
  // (the tar's padding, members after it) so that every trailer is checked.
  // False with problem when that meets damage; true at once for other files.
  bool CheckRest(std::string *problem);

  // True when the file is read as gzip; failed(): the stream met damage
  // (problem() tells it), as opposed to bytes that are no archive.
  bool gzip() const { return gzip_; }
  bool failed() const { return !problem_.empty(); }
  const std::string &problem() const { return problem_; }

  // Bytes of the file read so far (for a gzip file, those inflated).
  uint64_t position() const;

 private:
  static la_ssize_t ReadBlock(archive *a, void *self, const void **block);
  static la_int64_t Skip(archive *a, void *self, la_int64_t request);
  static la_int64_t Seek(archive *a, void *self, la_int64_t offset, int whence);

  bool StartsWithGzip();
  // The next bytes of the file or stream, as pread or read: their count, 0
  // at the end, or -1 with errno set.
  ssize_t ReadOn(unsigned char *buffer, size_t size);
  // The file's next bytes into input_; false on a read error.
  bool FillInput();
  // Inflated data into output_: its size, 0 at the end, -1 on damage
  // (problem_ and errorCode_ say which).
  int64_t Inflate();
  int64_t Damage(int code, const std::string &what);

  int fd_;
  uint64_t size_;
  bool fromStream_;
  uint64_t offset_ = 0;  // of the file's next unread byte
  // A stream's first bytes, read to see whether it is gzip, and not yet handed on.
  size_t peeked_ = 0;
  bool gzip_ = false;
  bool streamReady_ = false;  // inflateInit2 succeeded
  bool inMember_ = false;     // a member begun and not yet ended
  bool ended_ = false;
  int errorCode_ = 0;  // errno for libarchive with problem_
  std::string problem_;
  z_stream stream_ = {};
  std::vector<unsigned char> input_;
  std::vector<unsigned char> output_;
};
