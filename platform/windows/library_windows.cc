// Libraries are loaded with LoadLibraryExA and searched for only in the
// application's folder and the system folder: unlike a plain LoadLibrary, the
// current folder and PATH are never searched, so a DEPAK.DLL planted in a
// caller's working folder is not loaded. The program speaks of 16-bit
// handles, so each loaded library gets a slot here and its handle is
// kFirstModuleHandle plus the slot's number.

#include <windows.h>

#include "platform/platform.h"

namespace {

// Error codes of a failed load, as the 16-bit loader gave them.
const ModuleHandle kFileNotFound = 2;
const ModuleHandle kBadFormat = 11;

const DWORD kSafeSearch = LOAD_LIBRARY_SEARCH_APPLICATION_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32;

const int kLibrarySlots = 8;
HMODULE g_libraries[kLibrarySlots];

ModuleHandle LoadFailure(DWORD error) {
  return error == ERROR_BAD_EXE_FORMAT ? kBadFormat : kFileNotFound;
}

bool IsBareName(const char *fileName) {
  for (const char *p = fileName; *p != '\0'; ++p)
    if (*p == '\\' || *p == '/' || *p == ':') return false;
  return true;
}

HMODULE LoadedLibrary(ModuleHandle module) {
  int slot = module - kFirstModuleHandle;
  return slot >= 0 && slot < kLibrarySlots ? g_libraries[slot] : nullptr;
}

}  // namespace

ModuleHandle PlatformLoadLibrary(const char *fileName) {
  int slot = 0;
  while (slot < kLibrarySlots && g_libraries[slot] != nullptr) ++slot;
  // A name with a folder would leave the safe search.
  if (slot == kLibrarySlots || !IsBareName(fileName)) return kBadFormat;
  // No "cannot find" dialog of the system's own: the program reports a failed load itself.
  UINT oldMode = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  HMODULE library = LoadLibraryExA(fileName, nullptr, kSafeSearch);
  DWORD error = GetLastError();
  SetErrorMode(oldMode);
  if (library == nullptr) return LoadFailure(error);
  g_libraries[slot] = library;
  return static_cast<ModuleHandle>(kFirstModuleHandle + slot);
}

ProcAddress PlatformGetProcAddress(ModuleHandle module, const char *name) {
  HMODULE library = LoadedLibrary(module);
  if (library == nullptr) return nullptr;
  return reinterpret_cast<ProcAddress>(GetProcAddress(library, name));
}

void PlatformFreeLibrary(ModuleHandle module) {
  HMODULE library = LoadedLibrary(module);
  if (library == nullptr) return;
  FreeLibrary(library);
  g_libraries[module - kFirstModuleHandle] = nullptr;
}
