// The names of an archive's entries as the engine reads them (see
// names/name_as_read.h): each entry's path and link targets are set to the
// name as read before anything else sees the entry, so that listing,
// patterns, extraction and copies all work on the same names.
#pragma once

#include <stdint.h>

#include <string>
#include <unordered_map>
#include <vector>

#include "depak/engine/reading/name_rescue.h"
#include "depak/engine/reading/zip_name_origins.h"
#include "depak/engine/system/code_page.h"

struct archive;
struct archive_entry;
class Outcome;
class Report;

// True for libarchive's complaint that it could not convert a name or link
// target to the locale: moot, since the names are read here.
bool IsNameConversionProblem(const std::string &problem);

// The name as read of the zip entry whose central directory record is
// record, in codePage (which may be null: no code page).
std::string ZipRecordNameAsRead(const std::string &record, CodePageText *codePage);

class StoredNames {
 public:
  // Opens the code page (the default one when the system cannot convert
  // from codePage) and, for a zip, reads its directory from fd, which is
  // left where it was. path is the archive's, for a second reading of a
  // name that libarchive cannot give (name_rescue.h).
  void Open(unsigned codePage, const std::string &path, int fd, uint64_t size);

  // Sets the names of entry, the index-th header of reader, to the names as
  // read; a name kept escaped is reported as a warning. False when the
  // entry's own name cannot be read at all.
  bool Read(archive *reader, archive_entry *entry, uint64_t index, Report *report,
            Outcome *outcome);

  // The name as read of the zip entry whose central directory record is
  // record, the same name that Read gives the entry.
  std::string ZipRecordName(const std::string &record);

  // The comment in the end record of a zip, found whatever format libarchive
  // reads the file as.
  const std::string &zipComment() const { return zipComment_; }

 private:
  const ZipNameOrigin *OriginOf(archive_entry *entry, const char *name, uint64_t index) const;

  CodePageText codePage_;
  std::string path_;
  NameRescue rescue_;
  std::vector<ZipNameOrigin> zipOrigins_;
  std::unordered_map<std::string, size_t> zipKeys_;  // ZipNameKey of each origin's name
  std::string zipComment_;
};
