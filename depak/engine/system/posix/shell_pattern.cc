/*
 * Matches shell patterns without flags, so '*' also matches '/' and a leading dot.
 */
#include "depak/engine/system/shell_pattern.h"

#include <fnmatch.h>

bool ShellPatternMatches(const char *pattern, const char *name) {
  return fnmatch(pattern, name, 0) == 0;
}
