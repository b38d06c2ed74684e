#include "depak/engine/system/test_fault_actions.h"

#include <windows.h>

#include <string>

#include "depak/engine/system/windows/wide_text.h"

void CrashAsAFault() {
  RaiseException(EXCEPTION_ACCESS_VIOLATION, EXCEPTION_NONCONTINUABLE, 0, nullptr);
}

void MakeMarkerFile(const char *path, bool exclusive) {
  std::wstring wide;
  if (!WideFromUtf8(path, &wide)) return;
  // CREATE_NEW fails if the file exists, OPEN_ALWAYS keeps it and its contents; neither failure is
  // reported.
  HANDLE file = CreateFileW(wide.c_str(), GENERIC_WRITE, 0, nullptr,
                            exclusive ? CREATE_NEW : OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
}

void PauseBriefly() { Sleep(10); }

// The engine runs unconfined in the caller's process here: there is no
// refusal to try, and the report stays empty.
void TryForbiddenActs(const ForbiddenActs &) {}
