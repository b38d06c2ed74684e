// The checks on the names that an entry has in the archive. They are the one
// place where a name is refused for what it says; what lies on the disk is
// checked as the extraction walks there (extract_tree.h).
#pragma once

#include <string>

// Null when the names that an entry has in the archive stay inside the
// destination, else why not: the name, or the target of a hard link
// (hardlink, may be null), is absolute (for the system too: a drive or a
// server on Windows) or has a ".." part, or the system cannot hold it
// (name_rules.h). The reason is about the entry's own name unless it says
// "hard link".
const char *NameRefusal(const std::string &name, const char *hardlink);
