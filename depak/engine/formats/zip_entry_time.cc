/*
 * Works out an entry's time from its raw central record: the extended timestamp is tried first,
 * and the DOS fields are decoded when it gives nothing.
 */
#include "depak/engine/formats/zip_entry_time.h"

#include <time.h>

#include "depak/engine/formats/zip_directory.h"
#include "depak/engine/system/calendar_time.h"

namespace {

const uint16_t kExtendedTimestamp = 0x5455;  // "UT"
const uint8_t kHasModified = 0x01;

// The modification time of the record's extended timestamp field, if any.
bool ExtendedTimestamp(const std::string &record, int64_t *seconds) {
  size_t at = kZipCentralHeaderSize + ZipField16(&record[28]);
  size_t end = at + ZipField16(&record[30]);
  // The sizes come from the record itself, so they are checked before the walk through the blocks
  // reads by them.
  if (end > record.size()) return false;
  while (end - at >= 4) {
    uint16_t id = ZipField16(&record[at]);
    size_t size = ZipField16(&record[at + 2]);
    at += 4;
    if (size > end - at) return false;
    // Five bytes hold the flags and one 32-bit time.
    if (id == kExtendedTimestamp && size >= 5 && (record[at] & kHasModified)) {
      // Unsigned, as libarchive reads it: the same moment that l shows.
      *seconds = ZipField32(&record[at + 1]);
      return true;
    }
    at += size;
  }
  return false;
}

}  // namespace

bool ZipRecordTime(const std::string &record, ZipEntryTime *time) {
  if (record.size() < kZipCentralHeaderSize) return false;
  if (ExtendedTimestamp(record, &time->seconds)) {
    time->precision = 1;
    return true;
  }
  uint16_t dosTime = ZipField16(&record[12]);
  uint16_t dosDate = ZipField16(&record[14]);
  struct tm parts = {};
  // DOS years count from 1980 and tm_year from 1900, hence 80; tm_mon starts at 0. A date of
  // 0x512d gives 120, 8 and 13: 13 September 2020.
  parts.tm_year = ((dosDate >> 9) & 0x7f) + 80;
  parts.tm_mon = ((dosDate >> 5) & 0x0f) - 1;
  parts.tm_mday = dosDate & 0x1f;
  parts.tm_hour = (dosTime >> 11) & 0x1f;
  parts.tm_min = (dosTime >> 5) & 0x3f;
  parts.tm_sec = (dosTime << 1) & 0x3e;
  time_t when;
  if (!LocalFieldsTime(parts, &when)) return false;
  time->seconds = when;
  time->precision = 2;
  return true;
}
