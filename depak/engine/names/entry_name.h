// Entry names as archives hold them and as patterns and checks see them.
#pragma once

#include <string>

// The name without "." parts, doubled slashes and a trailing slash:
// "./a//b/./c/" is "a/b/c". A leading "/" stays, so that absolute names stay visible.
std::string CleanEntryName(const std::string &name);

bool IsAbsoluteName(const std::string &name);
bool HasDotDotComponent(const std::string &name);

// What follows the last slash ("c" for "a/b/c").
std::string LastComponent(const std::string &name);
