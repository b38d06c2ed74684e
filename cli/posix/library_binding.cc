// DEPAK.DLL is looked for only in the folder of the running executable (as
// ovak does), through /proc/self/exe, so bin/depak as a link to the real
// file finds the library beside the real one.
#include "cli/library_binding.h"

#include <dlfcn.h>
#include <limits.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

namespace {

const char kLibraryName[] = "DEPAK.DLL";

bool LibraryPath(char *path, size_t pathSize) {
  char self[PATH_MAX];
  ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
  if (length <= 0) return false;
  self[length] = '\0';
  char *slash = strrchr(self, '/');
  if (!slash) return false;
  *slash = '\0';
  int written = snprintf(path, pathSize, "%s/%s", self, kLibraryName);
  return written > 0 && static_cast<size_t>(written) < pathSize;
}

}  // namespace

bool LoadDepakLibrary(DepakLibrary *library, char *problem, size_t problemSize) {
  char path[PATH_MAX + sizeof kLibraryName];
  if (!LibraryPath(path, sizeof path)) {
    snprintf(problem, problemSize, "cannot find the folder of depak to load %s", kLibraryName);
    return false;
  }
  void *handle = dlopen(path, RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char *reason = dlerror();
    snprintf(problem, problemSize, "cannot load %s: %s", path, reason ? reason : "unknown reason");
    return false;
  }
  library->stream = reinterpret_cast<DePakStreamProc>(dlsym(handle, "DePakStream"));
  library->setCursorMode =
      reinterpret_cast<DePakSetCursorModeProc>(dlsym(handle, "DePakSetCursorMode"));
  library->cursorModeDrawsOnTerminal = true;
  if (library->stream && library->setCursorMode) return true;
  snprintf(problem, problemSize, "%s lacks the entry point DePakStream (too old a library?)", path);
  dlclose(handle);
  return false;
}
