// The names in a folder, as UTF-8 bytes on every system.
#pragma once

#include <string>
#include <vector>

// Appends the names in the folder at path ("." and ".." left out), in the
// order the system gives them. False with errno's value in error when the
// folder cannot be read whole (or a name cannot be given as UTF-8: EILSEQ).
bool ReadFolderNames(const std::string &path, std::vector<std::string> *names, int *error);
