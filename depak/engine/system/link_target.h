// The file that an archive's name finally stands for, so that an update
// through a symbolic link replaces the file the link points to and keeps the
// link as it is.
#pragma once

#include <string>

// path with the symbolic links of its last part followed, link after link (a
// relative target counts from the link's own folder); a name that does not
// exist is its own target, to be created. False with the reason in error
// when the links loop or cannot be read.
bool FollowLinks(const std::string &path, std::string *target, int *error);

// The folder that holds path: "." for a bare name, "/" for a name in the root.
std::string FolderOf(const std::string &path);
