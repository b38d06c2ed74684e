// A moment as calendar fields, in UTC or in the local zone with that zone's
// distance from UTC: the thread-safe calls differ between systems, and
// Windows' strftime writes a zone's name for %z, not its offset.
#pragma once

#include <time.h>

// False when the system cannot show when (out of its range).
bool UtcCalendarTime(time_t when, struct tm *parts);

// As above in the local zone; *offsetSeconds is the zone's distance east of
// UTC at that moment (daylight saving included).
bool LocalCalendarTime(time_t when, struct tm *parts, long *offsetSeconds);

// The moment that local calendar fields name (the zone's daylight saving
// worked out from the fields); false when they name none the system can show.
bool LocalFieldsTime(struct tm parts, time_t *when);
