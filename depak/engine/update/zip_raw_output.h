// The zip entries that the engine writes as raw bytes into the new archive:
// kept entries copied from the old one (zip_update.h) and new ones made in
// threads (parallel_zip_entries.h), in the archive's order. Their central
// directory records are held here, and at the commit one directory for them
// and for whatever libarchive's writer added after them takes the place of
// libarchive's. 32-bit offsets only: an archive that could outgrow them is
// written by libarchive alone (with zip64 where needed).
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

class ReplacementArchive;

// True when a zip of about bytes of entry data in entries entries fits in
// 32-bit offsets and 16-bit counts, headers included.
bool FitsRawZip(uint64_t bytes, uint64_t entries);

class ZipRawOutput {
 public:
  explicit ZipRawOutput(ReplacementArchive *output) : output_(output) {}
  ZipRawOutput(const ZipRawOutput &) = delete;
  ZipRawOutput &operator=(const ZipRawOutput &) = delete;

  // Takes over the archive's start and its directory; before anything is
  // written to it. The object must live until the commit.
  void Begin();
  bool begun() const { return begun_; }

  // An entry's local bytes, after those before it; false with the reason in problem.
  bool Write(const void *data, size_t size, std::string *problem);
  // Where the next entry's local bytes start.
  uint64_t written() const { return written_; }
  // The central directory record of the entry whose local header is at offset.
  void AddRecord(std::string record, uint64_t offset);

  // Ends the new zip with comment, as its own comment: in the directory
  // written at the commit once begun, else after the end record of
  // libarchive's writer, which writes none.
  void KeepComment(const std::string &comment);

 private:
  bool JoinDirectories(int fd, std::string *problem) const;
  bool AppendComment(int fd, std::string *problem) const;

  ReplacementArchive *output_;
  bool begun_ = false;
  uint64_t written_ = 0;
  std::vector<std::string> records_;
  std::string comment_;
};
