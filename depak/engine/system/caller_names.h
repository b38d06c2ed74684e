// Names as the caller gives them (the archive, files to add, patterns, list
// files' lines, -o's folder) and where a disk name's root ends. Archives
// separate names with '/' on every system; on Windows the caller's '\'
// separates them too.
#pragma once

#include <stddef.h>

#include <string>

// On Windows every '\' becomes '/'; elsewhere the name stays as given.
void KeepCallerName(std::string *name);

// How many bytes at the start of name (separated by '/') name the root it
// starts from rather than a part under it: the leading '/'s everywhere, and
// on Windows also a drive ("C:", "C:/") or "//server/share/". 0 for a
// relative name.
size_t NameRootLength(const std::string &name);
