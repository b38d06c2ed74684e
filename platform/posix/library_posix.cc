// Libraries are ELF shared objects opened with dlopen. The program speaks of
// 16-bit handles, so each open library gets a slot here and its handle is
// kFirstModuleHandle plus the slot's number.

#include <dlfcn.h>
#include <limits.h>
#include <string.h>
#include <unistd.h>

#include "platform/platform.h"

namespace {

// Error codes of a failed load, as the 16-bit loader gave them.
const ModuleHandle kFileNotFound = 2;
const ModuleHandle kBadFormat = 11;

const int kLibrarySlots = 8;
void *g_libraries[kLibrarySlots];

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

void *LoadedLibrary(ModuleHandle module) {
  int slot = module - kFirstModuleHandle;
  return slot >= 0 && slot < kLibrarySlots ? g_libraries[slot] : nullptr;
}

}  // namespace

ModuleHandle PlatformLoadLibrary(const char *fileName) {
  int slot = 0;
  while (slot < kLibrarySlots && g_libraries[slot] != nullptr) ++slot;
  if (slot == kLibrarySlots || strchr(fileName, '/') != nullptr) return kBadFormat;
  bool found;
  void *library = OpenLibrary(fileName, &found);
  if (library == nullptr) return found ? kBadFormat : kFileNotFound;
  g_libraries[slot] = library;
  return static_cast<ModuleHandle>(kFirstModuleHandle + slot);
}

ProcAddress PlatformGetProcAddress(ModuleHandle module, const char *name) {
  void *library = LoadedLibrary(module);
  if (library == nullptr) return nullptr;
  return reinterpret_cast<ProcAddress>(dlsym(library, name));
}

void PlatformFreeLibrary(ModuleHandle module) {
  void *library = LoadedLibrary(module);
  if (library == nullptr) return;
  dlclose(library);
  g_libraries[module - kFirstModuleHandle] = nullptr;
}
