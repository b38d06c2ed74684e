// Standard input as libarchive reads it: once, as it comes, from where it
// stands. A file redirected into the program is skipped through by seeking,
// as libarchive's own reader of descriptors does; but its kind comes from the
// system seam rather than from fstat, which Wine cannot answer for such a file.
#pragma once

#include <archive.h>

#include <vector>

class StreamReader {
 public:
  // fd: standard input's duplicate, open for reading; it stays the caller's.
  explicit StreamReader(int fd) : fd_(fd) {}
  StreamReader(const StreamReader &) = delete;
  StreamReader &operator=(const StreamReader &) = delete;

  // archive_read_open over the stream; libarchive's answer.
  int OpenIn(archive *a);

 private:
  static la_ssize_t ReadBlock(archive *a, void *self, const void **block);
  static la_int64_t Skip(archive *a, void *self, la_int64_t request);

  int fd_;
  std::vector<unsigned char> block_;
};
