// Calendar fields of a moment: UTC as it is, and the local zone's fields
// moved from UTC's by exactly the offset that comes with them.
#include "depak/engine/system/calendar_time.h"

#include <gtest/gtest.h>

namespace {

// Seconds since 1970 of calendar fields read as UTC (days from the civil
// date, the proleptic Gregorian calendar).
long long SecondsOf(const struct tm &parts) {
  long long year = parts.tm_year + 1900LL - (parts.tm_mon < 2 ? 1 : 0);
  long long era = (year >= 0 ? year : year - 399) / 400;
  long long yearOfEra = year - era * 400;
  long long month = parts.tm_mon + 1;
  long long dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + parts.tm_mday - 1;
  long long dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  long long days = era * 146097 + dayOfEra - 719468;
  return days * 86400 + parts.tm_hour * 3600 + parts.tm_min * 60 + parts.tm_sec;
}

TEST(CalendarTimeTest, UtcFieldsAreTheMomentsOwn) {
  struct tm parts;
  ASSERT_TRUE(UtcCalendarTime(1714564800, &parts));  // 2024-05-01 12:00:00 UTC
  EXPECT_EQ(124, parts.tm_year);
  EXPECT_EQ(4, parts.tm_mon);
  EXPECT_EQ(1, parts.tm_mday);
  EXPECT_EQ(12, parts.tm_hour);
  EXPECT_EQ(0, parts.tm_min);
}

TEST(CalendarTimeTest, LocalFieldsAreUtcMovedByTheirOffset) {
  // Winter and summer, for zones with daylight saving.
  for (time_t when : {time_t{1704110400}, time_t{1719835200}, time_t{0}}) {
    SCOPED_TRACE(static_cast<long long>(when));
    struct tm local;
    long offset = 99999;
    ASSERT_TRUE(LocalCalendarTime(when, &local, &offset));
    EXPECT_LE(offset < 0 ? -offset : offset, 14 * 3600);
    EXPECT_EQ(static_cast<long long>(when) + offset, SecondsOf(local));
  }
}

}  // namespace
