#include "depak/engine/system/confinement.h"

// The engine runs inside the caller's process on Windows: nothing to confine.
bool ConfineToCommand(const Command &) { return false; }

bool ConfineToReading(const char *) { return false; }
