#include "depak/engine/system/calendar_time.h"

bool UtcCalendarTime(time_t when, struct tm *parts) { return gmtime_s(parts, &when) == 0; }

bool LocalCalendarTime(time_t when, struct tm *parts, long *offsetSeconds) {
  if (localtime_s(parts, &when) != 0) return false;
  // The local fields read as UTC are when moved by the zone's offset.
  struct tm copy = *parts;
  time_t asUtc = _mkgmtime(&copy);
  if (asUtc == static_cast<time_t>(-1)) return false;
  *offsetSeconds = static_cast<long>(asUtc - when);
  return true;
}

bool LocalFieldsTime(struct tm parts, time_t *when) {
  parts.tm_isdst = -1;
  *when = mktime(&parts);
  return *when != static_cast<time_t>(-1);
}
