// Times as the POSIX calls take them.
#pragma once

#include <time.h>

#include "depak/engine/system/item_look.h"

// Access and modification, as futimens and utimensat take them (UTIME_OMIT for a time not set).
void PosixTimes(const ItemTimes &times, struct timespec posixTimes[2]);
