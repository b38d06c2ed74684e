// Compressions that libarchive reads only through an outside program (lzop,
// lrzip, grzip and the like, when it was built without their libraries): the
// program's name when opening failed because it could not be run.
#pragma once

#include <string>

struct archive;

// The name of the program that libarchive could not run for a, or "".
std::string MissingProgram(archive *a);
