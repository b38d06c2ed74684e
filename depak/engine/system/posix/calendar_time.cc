/*
 * Splits times with the reentrant C calls, which fill the caller's struct, not a shared one.
 */
#include "depak/engine/system/calendar_time.h"

bool UtcCalendarTime(time_t when, struct tm *parts) { return gmtime_r(&when, parts) != nullptr; }

bool LocalCalendarTime(time_t when, struct tm *parts, long *offsetSeconds) {
  if (!localtime_r(&when, parts)) return false;
  *offsetSeconds = parts->tm_gmtoff;
  return true;
}
