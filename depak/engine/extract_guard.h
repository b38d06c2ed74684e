// The checks that keep extraction inside its destination. libarchive's
// secure flags refuse the same entries; these checks come first so that the
// report names each refused entry and says why.
#pragma once

#include <string>

// Null when the names that an entry has in the archive stay inside the
// destination, else why not: the name, or the target of a hard link
// (hardlink, may be null), is absolute or has a ".." part.
const char *NameRefusal(const std::string &name, const char *hardlink);

// Null when writing at diskName (relative to the current folder, which is
// the destination) follows no symbolic link on disk, else why not: a folder
// on the way is a symbolic link, or the hard link target diskHardlink (may
// be null) is reached through one or is one itself.
const char *DiskRefusal(const std::string &diskName, const std::string *diskHardlink);
