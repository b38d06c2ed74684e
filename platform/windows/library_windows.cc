// Libraries are loaded with LoadLibraryExA and searched for only in the
// application's folder and the system folder: unlike a plain LoadLibrary, the
// current folder and PATH are never searched, so a DEPAK.DLL planted in a
// caller's working folder is not loaded.

#include <windows.h>

#include "platform/module_slots.h"
#include "platform/platform.h"
#include "platform/windows/entry_lookup.h"

namespace {

const DWORD kSafeSearch = LOAD_LIBRARY_SEARCH_APPLICATION_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32;

ModuleHandle LoadFailure(DWORD error) {
  return error == ERROR_BAD_EXE_FORMAT ? kLoadBadFormat : kLoadFileNotFound;
}

bool IsBareName(const char *fileName) {
  for (const char *p = fileName; *p != '\0'; ++p)
    if (*p == '\\' || *p == '/' || *p == ':') return false;
  return true;
}

}  // namespace

ModuleHandle PlatformLoadLibrary(const char *fileName) {
  // A name with a folder would leave the safe search.
  if (!HasFreeModuleSlot() || !IsBareName(fileName)) return kLoadBadFormat;
  // No "cannot find" dialog of the system's own: the program reports a failed load itself.
  UINT oldMode = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  HMODULE library = LoadLibraryExA(fileName, nullptr, kSafeSearch);
  DWORD error = GetLastError();
  SetErrorMode(oldMode);
  if (library == nullptr) return LoadFailure(error);
  return StoreModule(library);
}

ProcAddress PlatformGetProcAddress(ModuleHandle module, const char *name, uint16_t argumentCount) {
  HMODULE library = static_cast<HMODULE>(ModuleAt(module));
  if (library == nullptr) return nullptr;
  return FindEntryPoint(library, name, argumentCount);
}

void PlatformFreeLibrary(ModuleHandle module) {
  HMODULE library = static_cast<HMODULE>(ModuleAt(module));
  if (library == nullptr) return;
  FreeLibrary(library);
  ForgetModule(module);
}
