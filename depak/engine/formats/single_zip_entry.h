// One entry made by libarchive's zip writer on its own, byte for byte as
// that writer makes it inside a whole archive: its local bytes (header,
// data, descriptor) go to a sink as they are made, and its central directory
// record is kept for the archive's directory. Entries made so, in any thread,
// join into one zip (zip_raw_output.h).
#pragma once

#include <stddef.h>

#include <functional>
#include <string>

struct archive;
struct archive_entry;
struct WriteFormat;
class SecretText;

class SingleZipEntry {
 public:
  using Sink = std::function<void(const void *data, size_t size)>;

  SingleZipEntry() = default;
  ~SingleZipEntry();
  SingleZipEntry(const SingleZipEntry &) = delete;
  SingleZipEntry &operator=(const SingleZipEntry &) = delete;

  // Writes entry's header at level (encrypted with password, when not
  // empty), the local bytes going to sink. False with the reason in problem.
  bool Start(const WriteFormat &format, int level, archive_entry *entry, Sink sink,
             std::string *problem, const SecretText *password = nullptr);
  bool Write(const void *data, size_t size, std::string *problem);
  // Ends the entry; record is its central directory record (its local
  // header's offset 0). False with the reason in problem.
  bool Finish(std::string *record, std::string *problem);

 private:
  static ssize_t Output(archive *writer, void *self, const void *data, size_t size);

  archive *writer_ = nullptr;
  Sink sink_;
  bool inDirectory_ = false;  // past the entry: what comes is the directory
  std::string directory_;
};
