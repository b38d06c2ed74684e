/*
 * Finds the engine beside the library itself, loads it and resolves its two entry points, at most
 * once in a process. LoadEngine goes through pthread_once, so threads that call it at the same
 * time wait for the one attempt and then share the same static result.
 */
#include "depak/library/engine_loader.h"

#include <dlfcn.h>
#include <pthread.h>
#include <stdio.h>
#include <string.h>

namespace {

LoadedEngine engine;
pthread_once_t engineOnce = PTHREAD_ONCE_INIT;

void SetLoadError(const char *what, const char *detail) {
  snprintf(engine.loadError, sizeof engine.loadError, "%s: %s", what, detail ? detail : "");
}

// The engine path: the folder of the object that holds this very function.
bool EnginePath(char *path, size_t pathSize) {
  Dl_info info;
  if (!dladdr(reinterpret_cast<void *>(&EnginePath), &info) || !info.dli_fname) return false;
  const char *slash = strrchr(info.dli_fname, '/');
  if (!slash) return false;
  int folderLength = static_cast<int>(slash - info.dli_fname);
  int length =
      snprintf(path, pathSize, "%.*s/%s", folderLength, info.dli_fname, DEPAK_ENGINE_FILE_NAME);
  // A length of pathSize or more means that snprintf cut the path, and a cut path must not reach
  // dlopen.
  return length > 0 && static_cast<size_t>(length) < pathSize;
}

void LoadEngineOnce(void) {
  char path[4096];
  if (!EnginePath(path, sizeof path)) {
    SetLoadError("cannot find the folder of the library", DEPAK_ENGINE_FILE_NAME);
    return;
  }
  // RTLD_NOW makes an unresolved function fail here, where it can be reported, and not at a later
  // call into the engine.
  void *handle = dlopen(path, RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    SetLoadError("cannot load the archive engine", dlerror());
    return;
  }
  DepakEngineRunProc run = reinterpret_cast<DepakEngineRunProc>(dlsym(handle, "DepakEngineRun"));
  DepakEngineCheckProc check =
      reinterpret_cast<DepakEngineCheckProc>(dlsym(handle, "DepakEngineCheck"));
  // Both pointers are set together or not at all, so a caller never meets half an engine.
  if (!run || !check) {
    SetLoadError("archive engine lacks its entry points", path);
    dlclose(handle);
    return;
  }
  // The handle stays open for the life of the process.
  engine.run = run;
  engine.check = check;
}

}  // namespace

const LoadedEngine *LoadEngine(void) {
  pthread_once(&engineOnce, LoadEngineOnce);
  return &engine;
}
