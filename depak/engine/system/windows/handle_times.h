// Times given to an open handle.
#pragma once

#include <windows.h>

#include "depak/engine/system/item_look.h"

// Sets the access and modification times that are set (SetFileTime); a time
// that a FILETIME cannot hold is left alone. False with errno set.
bool SetHandleTimes(HANDLE handle, const ItemTimes &times);
