// Paths given to the Unicode file functions in their long form (\\?\ and
// the full path), so that no path is cut at the old 260-character limit.
#pragma once

#include <string>

// The full, long form of path (UTF-8, '/' or '\' between parts). False with errno set.
bool LongPathOf(const std::string &path, std::wstring *longPath);

// The same for a path already in UTF-16.
bool LongPathOfWide(const std::wstring &path, std::wstring *longPath);

// path without its \\?\ prefix (\\?\UNC\ becomes \\), as a name that may still hold "..".
std::wstring ShortFormOf(const std::wstring &longPath);

// Where the parts of a long path begin: after \\?\C:\ or \\?\UNC\server\share\.
size_t LongPathRootLength(const std::wstring &longPath);
