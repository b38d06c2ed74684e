// What an update compares files with: the old archive's entries by name,
// with their kinds and times, read before anything is written.
#pragma once

#include <stdint.h>

#include <string>
#include <unordered_map>

struct EngineRun;
struct FileStatus;

struct OldEntry {
  int64_t modified = 0;  // seconds since 1970, UTC
  int precision = 1;     // seconds the format keeps the time to
  bool folder = false;
};

// Cleaned entry name to entry; of several entries of one name, the last.
using OldEntries = std::unordered_map<std::string, OldEntry>;

// The entries of the archive at path, which must be the file old. A zip
// whose directory can be copied raw gives them from its central directory
// alone; any other archive from its headers, its data passed over. False
// when it cannot be read (reported, given to the run's outcome). The names
// are as read, those that are not UTF-8 in nameCodePage.
bool ReadOldEntries(const std::string &path, const FileStatus &old, unsigned nameCodePage,
                    OldEntries *entries, const EngineRun &run);

// True when a file changed at modified is newer than entry, to the
// precision the entry's time has.
bool IsNewerThan(int64_t modified, const OldEntry &entry);
