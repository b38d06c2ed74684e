#include "depak/engine/reading/stored_names.h"

#include <archive.h>
#include <archive_entry.h>
#include <string.h>
#include <unistd.h>

#include "depak/engine/names/name_as_read.h"
#include "depak/engine/report/outcome.h"
#include "depak/engine/report/report.h"
#include "depak/engine/system/entry_names.h"
#include "depak/result_codes.h"

bool IsNameConversionProblem(const std::string &problem) {
  for (const char *what : {"Pathname ", "Linkname ", "Symlink ", "link "})
    if (problem.compare(0, strlen(what), what) == 0 &&
        (problem.find(" can't be converted") != std::string::npos ||
         problem.find(" cannot be converted") != std::string::npos))
      return true;
  return false;
}

void StoredNames::Open(unsigned codePage, const std::string &path, int fd, uint64_t size) {
  path_ = path;
  codePage_.Choose(codePage, DefaultNameCodePage());
  off_t at = lseek(fd, 0, SEEK_CUR);
  zipOrigins_ = ReadZipNameOrigins(fd, size, &zipComment_);
  // On Windows a read at an offset moves the descriptor that libarchive reads through.
  if (at >= 0) lseek(fd, at, SEEK_SET);
  for (size_t i = 0; i < zipOrigins_.size(); ++i)
    zipKeys_.emplace(ZipNameKey(StoredZipName(zipOrigins_[i])), i);
}

// The directory's record of a zip entry: the one at the same place in the
// local headers' order when its name agrees (or, where libarchive could not
// read the name, its size does), else the one of that name.
const ZipNameOrigin *StoredNames::OriginOf(archive_entry *entry, const char *name,
                                           uint64_t index) const {
  if (index < zipOrigins_.size()) {
    const ZipNameOrigin &candidate = zipOrigins_[index];
    bool sameName = name && ZipNameKey(name) == ZipNameKey(StoredZipName(candidate));
    bool sameSize = !name && archive_entry_size_is_set(entry) &&
                    static_cast<uint64_t>(archive_entry_size(entry)) == candidate.size;
    if (sameName || sameSize) return &candidate;
  }
  if (!name) return nullptr;
  auto found = zipKeys_.find(ZipNameKey(name));
  return found == zipKeys_.end() ? nullptr : &zipOrigins_[found->second];
}

bool StoredNames::Read(archive *reader, archive_entry *entry, uint64_t index, Report *report,
                       Outcome *outcome) {
  const char *given = EntryPathname(entry);
  std::string stored = given ? given : "";
  bool zip = (archive_format(reader) & ARCHIVE_FORMAT_BASE_MASK) == ARCHIVE_FORMAT_ZIP;
  // libarchive's own name of a zip entry may have its backslashes made slashes
  // whatever system made it: the directory's bytes are the name.
  const ZipNameOrigin *origin = zip ? OriginOf(entry, given, index) : nullptr;
  std::string bytes = origin ? StoredZipName(*origin) : stored;
  if (!given && !origin && !rescue_.PathBytes(path_, index, &bytes)) return false;
  bool backslash = origin && BackslashSeparatesFolders(origin->system);
  std::string name;
  NameReading reading = ReadStoredName(bytes, &codePage_, backslash, &name);
  if (name != stored || !given) SetEntryPathname(entry, name.c_str());
  // libarchive makes a folder of a zip entry whose name ends in a slash;
  // the same holds for one that ends in a separating backslash.
  if (zip && !name.empty() && name.back() == '/' && archive_entry_filetype(entry) == AE_IFREG &&
      archive_entry_size(entry) == 0)
    archive_entry_set_filetype(entry, AE_IFDIR);
  if (reading == NameReading::kEscaped) {
    ReportFailure(report, outcome, kDepakWarnings, "warning", name,
                  "name neither UTF-8 nor in code page " + std::to_string(codePage_.codePage()) +
                      ", its bytes from 0x80 up kept as %XX");
  }
  for (bool hardlink : {false, true}) {
    const char *target = hardlink ? EntryHardlink(entry) : EntrySymlink(entry);
    if (!target) continue;
    std::string read;
    if (ReadStoredName(target, &codePage_, backslash, &read) == NameReading::kUtf8 &&
        read == target)
      continue;
    if (hardlink)
      SetEntryHardlink(entry, read.c_str());
    else
      SetEntrySymlink(entry, read.c_str());
  }
  return true;
}

std::string ZipRecordNameAsRead(const std::string &record, CodePageText *codePage) {
  ZipNameOrigin origin = ZipOriginOfRecord(record.data(), record.size());
  std::string name;
  ReadStoredName(StoredZipName(origin), codePage, BackslashSeparatesFolders(origin.system), &name);
  return name;
}

std::string StoredNames::ZipRecordName(const std::string &record) {
  return ZipRecordNameAsRead(record, &codePage_);
}
