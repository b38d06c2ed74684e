// Names for temporary files that no other file has: random letters after a
// prefix, taken only when the file is made exclusively under that name.
#pragma once

#include <stddef.h>

#include <functional>
#include <string>

// Gives make the name prefix + count random letters until it answers
// something other than EEXIST (100 tries at most). Returns its answer (0, or
// an errno value), with the name it was given in *name, cleared on failure.
int WithFreshName(const std::string &prefix, size_t count,
                  const std::function<int(const std::string &name)> &make, std::string *name);
