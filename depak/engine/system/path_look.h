// What a path names, for the hints that a report gives.
#pragma once

#include <string>

// True when path names something, a link included (not followed); else
// false with the reason in *error.
bool PathExists(const std::string &path, int *error);

// True when path names a folder (links followed).
bool IsFolderPath(const std::string &path);
