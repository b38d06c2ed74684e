// Libraries are ELF shared objects opened with dlopen.

#include <dlfcn.h>
#include <limits.h>
#include <string.h>
#include <unistd.h>

#include "platform/module_slots.h"
#include "platform/platform.h"

namespace {

// The folder of the running executable, with its trailing slash.
bool ExecutableFolder(char *folder, size_t folderSize) {
  ssize_t length = readlink("/proc/self/exe", folder, folderSize - 1);
  if (length <= 0) return false;
  folder[length] = '\0';
  char *slash = strrchr(folder, '/');
  if (slash == nullptr) return false;
  slash[1] = '\0';
  return true;
}

// Opens the library from the executable's folder when it is there, else
// through the loader's own search for the bare name, which never looks in
// the current folder unless the user's library path names it.
void *OpenLibrary(const char *fileName, bool *found) {
  char path[PATH_MAX];
  *found = false;
  if (ExecutableFolder(path, sizeof path) && strlen(path) + strlen(fileName) < sizeof path) {
    strcat(path, fileName);
    if (access(path, F_OK) == 0) {
      *found = true;
      return dlopen(path, RTLD_NOW | RTLD_LOCAL);
    }
  }
  void *library = dlopen(fileName, RTLD_NOW | RTLD_LOCAL);
  *found = library != nullptr;
  return library;
}

}  // namespace

ModuleHandle PlatformLoadLibrary(const char *fileName) {
  if (!HasFreeModuleSlot() || strchr(fileName, '/') != nullptr) return kLoadBadFormat;
  bool found;
  void *library = OpenLibrary(fileName, &found);
  if (library == nullptr) return found ? kLoadBadFormat : kLoadFileNotFound;
  return StoreModule(library);
}

ProcAddress PlatformGetProcAddress(ModuleHandle module, const char *name, uint16_t) {
  void *library = ModuleAt(module);
  if (library == nullptr) return nullptr;
  return reinterpret_cast<ProcAddress>(dlsym(library, name));
}

void PlatformFreeLibrary(ModuleHandle module) {
  void *library = ModuleAt(module);
  if (library == nullptr) return;
  dlclose(library);
  ForgetModule(module);
}
