// When a zip entry was last changed, from its central directory record
// alone: no local header, no data.
#pragma once

#include <stdint.h>

#include <string>

struct ZipEntryTime {
  int64_t seconds = 0;  // since 1970, UTC
  int precision = 1;    // seconds: 1, or 2 for the DOS fields alone
};

// The record's extended timestamp (UTC, to the second) where it holds one,
// else its DOS date and time, which are local time to two seconds, read in
// the zone of this process as libarchive reads them. False when the record
// holds neither a timestamp nor a date the system can show.
bool ZipRecordTime(const std::string &record, ZipEntryTime *time);
