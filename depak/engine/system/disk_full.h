// Which errno values mean that a write found no room.
#pragma once

// True for no space or, where the system has quotas as an errno value
// (EDQUOT), no quota left; Windows reports a full quota as a full disk.
bool IsDiskFull(int error);
