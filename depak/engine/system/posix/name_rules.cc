#include "depak/engine/system/name_rules.h"

// Every byte but '/' and NUL may stand in a POSIX name.
const char *SystemNameRefusal(const std::string &) { return nullptr; }

bool SystemRootedName(const std::string &) { return false; }
