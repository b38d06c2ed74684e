/*
 * Runs a libarchive writer for a single entry and splits what it writes in two. Start, any number
 * of Write calls and Finish go in that order on one object. Output receives all the writer's bytes
 * and sends them to the sink until Finish sets inDirectory_, and to directory_ from then on.
 * Finish then cuts the entry's own record out of directory_.
 */
#include "depak/engine/formats/single_zip_entry.h"

#include <archive.h>

#include <vector>

#include "depak/engine/formats/entry_writer.h"
#include "depak/engine/report/library_problem.h"
#include "depak/engine/formats/write_format.h"
#include "depak/engine/formats/zip_directory.h"

SingleZipEntry::~SingleZipEntry() {
  // Freeing a writer that is still open closes it first, which can call Output again; the members
  // it uses outlive this body.
  if (writer_) archive_write_free(writer_);
}

ssize_t SingleZipEntry::Output(archive *, void *self, const void *data, size_t size) {
  SingleZipEntry *single = static_cast<SingleZipEntry *>(self);
  if (single->inDirectory_)
    single->directory_.append(static_cast<const char *>(data), size);
  else
    single->sink_(data, size);
  return static_cast<ssize_t>(size);
}

bool SingleZipEntry::Start(const WriteFormat &format, int level, archive_entry *entry, Sink sink,
                           std::string *problem, const SecretText *password) {
  sink_ = std::move(sink);
  writer_ = archive_write_new();
  if (!writer_) {
    *problem = "out of memory";
    return false;
  }
  if (!SetUpWriter(writer_, format, level, 1, problem, password)) return false;
  // Unblocked, so that the entry's bytes are all out when it is finished.
  archive_write_set_bytes_per_block(writer_, 0);
  // The writer keeps this as Output's argument, so the object must stay where it is until the
  // writer is freed.
  if (archive_write_open2(writer_, this, nullptr, Output, nullptr, nullptr) != ARCHIVE_OK) {
    *problem = LibraryProblem(writer_);
    return false;
  }
  return WriteEntryHeader(writer_, format, entry, problem);
}

bool SingleZipEntry::Write(const void *data, size_t size, std::string *problem) {
  return WriteEntryData(writer_, data, size, problem);
}

bool SingleZipEntry::Finish(std::string *record, std::string *problem) {
  if (archive_write_finish_entry(writer_) != ARCHIVE_OK) {
    *problem = LibraryProblem(writer_);
    return false;
  }
  // Finishing the entry has sent out the last local bytes, and closing writes the directory. Set
  // any earlier or later, the flag would send bytes to the wrong side.
  inDirectory_ = true;
  if (archive_write_close(writer_) != ARCHIVE_OK) {
    *problem = LibraryProblem(writer_);
    return false;
  }
  std::vector<ZipDirectoryEntry> entries;
  std::string why;
  size_t size = directory_.size();
  // The size is compared first, as the subtraction would wrap on shorter output. What stands
  // before the end record must parse as exactly one entry, so entries[0] exists below.
  if (size < kZipEndSize || ZipField32(&directory_[size - kZipEndSize]) != kZipEndSignature ||
      !ParseZipDirectory(directory_.substr(0, size - kZipEndSize), 1, &entries, &why,
                         ZipEntryKinds::kEncryptedToo)) {
    *problem = "the entry's directory record is not as expected: " + why;
    return false;
  }
  *record = std::move(entries[0].record);
  return true;
}
