/* Preloaded into git config, which renames its new settings file into place
   without flushing it: here the new file is flushed before the rename and
   its folder after, as ovak's settings write does, so both are as durable. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <libgen.h>
#include <limits.h>
#include <stdio.h>
#include <unistd.h>

static void Flush(const char *path, int flags) {
  int fd = open(path, flags | O_CLOEXEC);
  if (fd < 0) return;
  (void)fsync(fd);
  close(fd);
}

int rename(const char *from, const char *to) {
  int (*next)(const char *, const char *) =
      (int (*)(const char *, const char *))dlsym(RTLD_NEXT, "rename");
  Flush(from, O_RDONLY);
  int renamed = next(from, to);
  if (renamed == 0) {
    char folder[PATH_MAX];
    snprintf(folder, sizeof folder, "%s", to);
    Flush(dirname(folder), O_RDONLY | O_DIRECTORY);
  }
  return renamed;
}
