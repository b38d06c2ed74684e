#include "platform/windows/exact_command_line.h"

#include <windows.h>

bool CommandLineIsExact(void) {
  // A UTF-8 code page holds every character (and refuses the flags below).
  if (GetACP() == CP_UTF8) return true;
  BOOL usedDefault = FALSE;
  int bytes = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, GetCommandLineW(), -1, nullptr, 0,
                                  nullptr, &usedDefault);
  return bytes > 0 && !usedDefault;
}
