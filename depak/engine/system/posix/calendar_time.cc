/*
 * Splits a time into UTC or local fields and joins local fields back into a time, through the C
 * library.
 */
#include "depak/engine/system/calendar_time.h"

bool UtcCalendarTime(time_t when, struct tm *parts) { return gmtime_r(&when, parts) != nullptr; }

bool LocalCalendarTime(time_t when, struct tm *parts, long *offsetSeconds) {
  if (!localtime_r(&when, parts)) return false;
  *offsetSeconds = parts->tm_gmtoff;
  return true;
}

bool LocalFieldsTime(struct tm parts, time_t *when) {
  // A negative value makes mktime work out itself whether summer time applies.
  parts.tm_isdst = -1;
  *when = mktime(&parts);
  return *when != static_cast<time_t>(-1);
}
