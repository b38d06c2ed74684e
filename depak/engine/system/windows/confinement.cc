#include "depak/engine/system/confinement.h"

// The engine runs inside the caller's process on Windows: nothing to confine.
bool CanConfine() { return false; }

bool ConfineTo(const std::vector<ConfinementGrant> &) { return false; }

void SpoolTemporariesIn(const std::string &) {}
