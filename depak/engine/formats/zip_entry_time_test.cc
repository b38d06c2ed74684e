// A zip entry's time from its central record: the extended timestamp as it
// is, or the DOS fields as local time in the zone of the process, daylight
// saving included.
#include "depak/engine/formats/zip_entry_time.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>

#include "depak/engine/formats/zip_directory.h"

namespace {

// A central record with the DOS fields of local y-m-d h:m:s and extra.
std::string Record(int year, int month, int day, int hour, int minute, int second,
                   const std::string &extra = "") {
  std::string record(kZipCentralHeaderSize, '\0');
  PutZipField32(&record[0], kZipCentralSignature);
  PutZipField16(&record[12], static_cast<uint16_t>(hour << 11 | minute << 5 | second / 2));
  PutZipField16(&record[14], static_cast<uint16_t>((year - 1980) << 9 | month << 5 | day));
  PutZipField16(&record[28], 1);
  PutZipField16(&record[30], static_cast<uint16_t>(extra.size()));
  return record + "a" + extra;
}

std::string Timestamp(uint8_t flags, uint32_t modified) {
  std::string field(9, '\0');
  PutZipField16(&field[0], 0x5455);
  PutZipField16(&field[2], 5);
  field[4] = static_cast<char>(flags);
  PutZipField32(&field[5], modified);
  return field;
}

class ZipEntryTimeTest : public testing::Test {
 protected:
  void TearDown() override { InZone(nullptr); }
  static void InZone(const char *zone) {
    if (zone)
      setenv("TZ", zone, 1);
    else
      unsetenv("TZ");
    tzset();
  }
};

TEST_F(ZipEntryTimeTest, DosFieldsAreLocalTimeToTwoSeconds) {
  const struct {
    const char *zone;
    std::string record;
    int64_t seconds;
  } cases[] = {
      {"UTC0", Record(2020, 9, 13, 12, 26, 40), 1600000000},
      {"JST-9", Record(2020, 9, 13, 21, 26, 40), 1600000000},
      {"UTC0", Record(2020, 9, 13, 12, 26, 41), 1600000000},   // the odd second is not kept
      {"EST5EDT", Record(2020, 1, 15, 12, 0, 0), 1579107600},  // winter: UTC-5
      {"EST5EDT", Record(2020, 7, 1, 12, 0, 0), 1593619200},   // summer: UTC-4
      // A timestamp whose flags hold no modification time, or that runs past
      // the extra field, leaves the DOS fields.
      {"UTC0", Record(2020, 9, 13, 12, 26, 40, Timestamp(0x02, 7)), 1600000000},
      {"UTC0", Record(2020, 9, 13, 12, 26, 40, Timestamp(0x01, 7).substr(0, 7)), 1600000000},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.zone) + " " + std::to_string(c.seconds));
    InZone(c.zone);
    ZipEntryTime time;
    ASSERT_TRUE(ZipRecordTime(c.record, &time));
    EXPECT_EQ(c.seconds, time.seconds);
    EXPECT_EQ(2, time.precision);
  }
}

TEST_F(ZipEntryTimeTest, AnExtendedTimestampIsUtcToTheSecondInEveryZone) {
  for (const char *zone : {"UTC0", "JST-9", "EST5EDT"}) {
    SCOPED_TRACE(zone);
    InZone(zone);
    ZipEntryTime time;
    // After another field, with DOS fields that say something else.
    std::string other = std::string("\x0a\x00\x02\x00zz", 6);
    ASSERT_TRUE(
        ZipRecordTime(Record(1999, 1, 1, 0, 0, 0, other + Timestamp(0x07, 1600000001)), &time));
    EXPECT_EQ(1600000001, time.seconds);
    EXPECT_EQ(1, time.precision);
  }
}

}  // namespace
