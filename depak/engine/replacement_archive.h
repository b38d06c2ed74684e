// A new archive is written to a file of its own beside the one it replaces
// and renamed over it only when complete, so a failure half-way leaves the
// old archive (or no archive) exactly as it was.
#pragma once

#include <stdint.h>
#include <sys/stat.h>

#include <string>

struct archive;
struct WriteFormat;
class Report;

class ReplacementArchive {
 public:
  ReplacementArchive() = default;
  ~ReplacementArchive();  // removes the file unless Commit succeeded
  ReplacementArchive(const ReplacementArchive &) = delete;
  ReplacementArchive &operator=(const ReplacementArchive &) = delete;

  // Starts "ARCHIVE.new-XXXXXX" in format at level. The new archive gets
  // mode, or the usual mode for a new file when mode is 0. False when it
  // cannot be started (reported).
  bool Create(const std::string &archivePath, const WriteFormat &format, int level, mode_t mode,
              Report *report);

  archive *writer() const { return writer_; }
  // True for the file being written, which a folder being added may hold.
  bool IsOwnFile(const struct stat &info) const;

  // Finishes the archive and renames it over archivePath; false when that
  // fails (reported), and the old archive is left as it was.
  bool Commit(Report *report);

 private:
  bool Fail(const char *what, const std::string &problem, Report *report);

  archive *writer_ = nullptr;
  int fd_ = -1;
  std::string archivePath_;
  std::string newPath_;
  struct stat info_ = {};
  mode_t mode_ = 0;
};
