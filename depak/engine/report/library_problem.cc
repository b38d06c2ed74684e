/*
 * Reads libarchive's stored error text, with fixed words replacing a null.
 */
#include "depak/engine/report/library_problem.h"

#include <archive.h>

std::string LibraryProblem(archive *a) {
  const char *text = archive_error_string(a);
  return text ? text : "no reason given";
}
