/*
 * Counts an exhausted disk quota as a full disk, the same as a device without space.
 */
#include "depak/engine/system/disk_full.h"

#include <errno.h>

bool IsDiskFull(int error) { return error == ENOSPC || error == EDQUOT; }
