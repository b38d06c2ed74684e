#pragma once

#include <string>

struct archive;

// libarchive's text for the last failure on a, never null.
std::string LibraryProblem(archive *a);
