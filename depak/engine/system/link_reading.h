// The target of a symbolic link, as it is stored: never followed.
#pragma once

#include <stdint.h>

#include <string>

// The link at path's target, in UTF-8 with '/' between names on every
// system; sizeHint is the size its status gave. 0, or an errno value
// (EINVAL: path is no link; EAGAIN: it changed while read).
int ReadLinkTarget(const std::string &path, uint64_t sizeHint, std::string *target);
