// The stored bytes of a name that the archive's reading cannot give (on
// Windows, a tar or cpio name that is not UTF-8), from a second reading of
// the same file that takes header bytes one for one. It is opened at the
// first such name and only moves forward, so an archive is read at most
// twice however many names need it.
#pragma once

#include <stdint.h>

#include <string>

struct archive;

class NameRescue {
 public:
  NameRescue() = default;
  ~NameRescue();
  NameRescue(const NameRescue &) = delete;
  NameRescue &operator=(const NameRescue &) = delete;

  // The bytes of the path of the index-th header (0 for the first, counted
  // as ArchiveInput counts them) of the archive at path; false when this
  // reading cannot give them either.
  bool PathBytes(const std::string &path, uint64_t index, std::string *bytes);

 private:
  bool Start(const std::string &path);

  archive *reader_ = nullptr;
  int fd_ = -1;
  bool failed_ = false;
  uint64_t next_ = 0;  // the index of the header that the next read gives
};
