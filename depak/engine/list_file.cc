/*
 * Splits a file into names, one per line, and appends them to the caller's vector. Names read
 * before a read error stay there.
 */
#include "depak/engine/list_file.h"

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

bool ReadListFile(const std::string &path, std::vector<std::string> *names, std::string *problem) {
  FILE *file = fopen(path.c_str(), "rbe");
  if (!file) {
    *problem = strerror(errno);
    return false;
  }
  char *line = nullptr;
  size_t lineSize = 0;
  ssize_t length;
  while ((length = getline(&line, &lineSize, file)) >= 0) {
    if (length > 0 && line[length - 1] == '\n') --length;
    if (length > 0 && line[length - 1] == '\r') --length;
    // The length bounds the name, so a zero byte inside a line is kept.
    if (length > 0) names->emplace_back(line, static_cast<size_t>(length));
  }
  bool failed = ferror(file) != 0;
  if (failed) *problem = strerror(errno);
  free(line);
  fclose(file);
  return !failed;
}
