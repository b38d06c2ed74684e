/*
 * Asks the process's window station for its flags; a missing station or a failed query counts as
 * no desktop.
 */
#include "depak/library/windows/interactive_desktop.h"

#include <windows.h>

bool HasInteractiveDesktop(void) {
  HWINSTA station = GetProcessWindowStation();
  USEROBJECTFLAGS flags = {};
  DWORD needed = 0;
  return station != nullptr &&
         GetUserObjectInformationW(station, UOI_FLAGS, &flags, sizeof flags, &needed) &&
         (flags.dwFlags & WSF_VISIBLE) != 0;
}
