/*
 * Loads the archive engine once for the process and hands out pointers to its exported functions.
 * LoadEngine runs LoadOnce under a one-time guard; LoadOnce builds a full path from the folder of
 * its own module, loads that file and fills g_entries, which later calls return without loading
 * again. A failed attempt writes one line into the caller's buffer and leaves the guard open, so
 * the next call starts afresh.
 */
#include "depak/library/windows/engine_module.h"

#include <stdio.h>
#include <stdlib.h>
#include <windows.h>

#include "depak/library/windows/ansi_text.h"

namespace {

// Longer than any path the system gives, \\?\ paths included.
const DWORD kMostPathUnits = 32768;

struct EngineLoad {
  char *problem;
  size_t problemSize;
};

INIT_ONCE g_loadOnce = INIT_ONCE_STATIC_INIT;
EngineEntries g_entries;

// The full path of depak-engine.dll beside the module that holds this code
// (DEPAK.DLL), from malloc; null when it cannot be had.
wchar_t *EnginePath(void) {
  HMODULE self;
  // The address of this very function picks the module. The reference count stays as it was, so
  // there is no handle to release.
  if (!GetModuleHandleExW(
          GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
          reinterpret_cast<LPCWSTR>(&EnginePath), &self))
    return nullptr;
  const wchar_t name[] = L"" DEPAK_ENGINE_FILE_NAME;
  size_t room = kMostPathUnits + sizeof name / sizeof name[0];
  wchar_t *path = static_cast<wchar_t *>(malloc(room * sizeof(wchar_t)));
  DWORD length = path ? GetModuleFileNameW(self, path, kMostPathUnits) : 0;
  // GetModuleFileNameW returns the buffer size when it cuts a path short, so a length of 32768 is
  // refused just as 0 is.
  wchar_t *slash = length > 0 && length < kMostPathUnits ? wcsrchr(path, L'\\') : nullptr;
  if (!slash) {
    free(path);
    return nullptr;
  }
  wcscpy(slash + 1, name);
  return path;
}

// "PATH: the system's text for error", in UTF-8.
void DescribeFailure(const wchar_t *path, DWORD error, char *problem, size_t problemSize) {
  wchar_t reason[512];
  // Inserts are ignored because no arguments are passed for placeholders in the system's text.
  DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                error, 0, reason, sizeof reason / sizeof reason[0], nullptr);
  while (length > 0 && (reason[length - 1] == L'\n' || reason[length - 1] == L'\r')) --length;
  reason[length] = L'\0';
  char *pathText = Utf8FromWide(path);
  char *reasonText = length > 0 ? Utf8FromWide(reason) : nullptr;
  if (reasonText)
    snprintf(problem, problemSize, "cannot load the archive engine: %s: %s",
             pathText ? pathText : "?", reasonText);
  else
    snprintf(problem, problemSize, "cannot load the archive engine: %s: error %lu",
             pathText ? pathText : "?", static_cast<unsigned long>(error));
  free(pathText);
  free(reasonText);
}

BOOL CALLBACK LoadOnce(PINIT_ONCE, PVOID parameter, PVOID *) {
  EngineLoad *load = static_cast<EngineLoad *>(parameter);
  wchar_t *path = EnginePath();
  if (!path) {
    snprintf(load->problem, load->problemSize,
             "cannot load the archive engine: cannot find the folder of the library");
    return FALSE;
  }
  // No box of the system's own for a missing or broken file: the report says it.
  DWORD oldMode;
  bool quiet = SetThreadErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX, &oldMode);
  // The engine's own imports come from the system folder only.
  HMODULE engine = LoadLibraryExW(path, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  // Read before the error mode is put back, since that call could replace the code that
  // DescribeFailure reports.
  DWORD error = GetLastError();
  if (quiet) SetThreadErrorMode(oldMode, nullptr);
  if (!engine) {
    DescribeFailure(path, error, load->problem, load->problemSize);
    free(path);
    return FALSE;
  }
  free(path);
  g_entries.run = reinterpret_cast<DepakEngineRunProc>(
      reinterpret_cast<void (*)(void)>(GetProcAddress(engine, "DepakEngineRun")));
  g_entries.check = reinterpret_cast<DepakEngineCheckProc>(
      reinterpret_cast<void (*)(void)>(GetProcAddress(engine, "DepakEngineCheck")));
  g_entries.requestStop = reinterpret_cast<DepakEngineRequestStopProc>(
      reinterpret_cast<void (*)(void)>(GetProcAddress(engine, "DepakEngineRequestStop")));
  g_entries.stream = reinterpret_cast<DepakEngineStreamProc>(
      reinterpret_cast<void (*)(void)>(GetProcAddress(engine, "DepakEngineStream")));
  // stream is left out of this test, so callers must check it for null before use.
  if (g_entries.run && g_entries.check && g_entries.requestStop) return TRUE;
  // Pointers already stored in g_entries are dead after this; returning FALSE keeps LoadEngine
  // from handing them out.
  FreeLibrary(engine);
  snprintf(load->problem, load->problemSize, "archive engine lacks its entry points");
  return FALSE;
}

}  // namespace

const EngineEntries *LoadEngine(char *problem, size_t problemSize) {
  // Stays empty on success, also when another thread did the loading.
  problem[0] = '\0';
  EngineLoad load = {problem, problemSize};
  return InitOnceExecuteOnce(&g_loadOnce, LoadOnce, &load, nullptr) ? &g_entries : nullptr;
}
