// DEPAK.DLL is loaded only from the folder of depak.exe, by its full path.
#include "cli/library_binding.h"

#include <stdio.h>
#include <stdlib.h>
#include <wchar.h>
#include <windows.h>

namespace {

// Counted in UTF-16 units, as GetModuleFileNameW counts, not in bytes.
const DWORD kMostPathUnits = 32768;

FARPROC Entry(HMODULE library, const char *name) { return GetProcAddress(library, name); }

}  // namespace

bool LoadDepakLibrary(DepakLibrary *library, char *problem, size_t problemSize) {
  const wchar_t name[] = L"DEPAK.DLL";
  // The 16 spare units leave room for the name after the last backslash: DEPAK.DLL takes 10 with
  // its terminator.
  wchar_t *path = static_cast<wchar_t *>(malloc((kMostPathUnits + 16) * sizeof(wchar_t)));
  DWORD length = path ? GetModuleFileNameW(nullptr, path, kMostPathUnits) : 0;
  // A path that does not fit comes back cut, with the buffer's size as its length, so that length
  // counts as failure too.
  wchar_t *slash = length > 0 && length < kMostPathUnits ? wcsrchr(path, L'\\') : nullptr;
  if (!slash) {
    free(path);
    snprintf(problem, problemSize, "cannot find the folder of depak.exe to load DEPAK.DLL");
    return false;
  }
  wcscpy(slash + 1, name);
  // With this flag the DLL's own dependencies are looked for beside it; it needs a full path.
  HMODULE handle = LoadLibraryExW(path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  // Read before free, which may change it.
  DWORD error = GetLastError();
  free(path);
  if (!handle) {
    snprintf(problem, problemSize, "cannot load DEPAK.DLL beside depak.exe: error %lu",
             static_cast<unsigned long>(error));
    return false;
  }
  library->stream = reinterpret_cast<DePakStreamProc>(
      reinterpret_cast<void (*)(void)>(Entry(handle, "DePakStream")));
  library->setCursorMode = reinterpret_cast<DePakSetCursorModeProc>(
      reinterpret_cast<void (*)(void)>(Entry(handle, "DePakSetCursorMode")));
  library->cursorModeDrawsOnTerminal = false;
  if (library->stream && library->setCursorMode) return true;
  snprintf(problem, problemSize, "DEPAK.DLL lacks the entry point DePakStream (too old a library?)");
  FreeLibrary(handle);
  return false;
}
