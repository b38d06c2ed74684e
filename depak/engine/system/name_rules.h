// Names that an archive may hold but the system cannot: on Windows, device
// names, characters it forbids, trailing dots and spaces, backslashes and
// names that are not UTF-8. On POSIX systems every such name is a name.
#pragma once

#include <string>

// Null when the system can hold name (a relative name of parts separated by
// '/') inside the destination as it is, else why not.
const char *SystemNameRefusal(const std::string &name);

// True when the system takes name, though it has no leading '/', as rooted
// outside the current folder: on Windows a drive ("C:..."), or a leading
// backslash (a server's "\\\\host\\share" among them). Never on POSIX systems.
bool SystemRootedName(const std::string &name);
