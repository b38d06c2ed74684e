/*
 * Makes paths absolute, either by joining them to the current folder as text or by resolving
 * symbolic links through realpath.
 */
#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include "depak/worker/worker_tellers.h"

std::string AbsolutePath(const char *path) {
  if (path[0] == '/') return path;
  char folder[PATH_MAX];
  if (!getcwd(folder, sizeof folder)) return path;
  return std::string(folder) + "/" + path;
}

std::string FolderPath(const char *path) {
  char real[PATH_MAX];
  return realpath(path, real) ? std::string(real) : AbsolutePath(path);
}
