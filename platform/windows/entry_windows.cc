// The process entry on Windows, in the manner of WinMain. The C runtime's
// start-up of this toolchain compares signed bytes and would take bytes from
// 0x80 at the start of the arguments for blanks, so the text is taken from
// the system's command line by the system's own rule instead.

#include <windows.h>

#include "bridge/app_main.h"
#include "platform/windows/command_tail.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previousInstance, LPSTR, int showState) {
  const char *commandText = CommandTextAfterProgramName(GetCommandLineA());
  CommandResult result = AppMain(instance, previousInstance, commandText, showState);
  // The caller sees the low 8 bits of the 16-bit result.
  return static_cast<int>(static_cast<uint16_t>(result) & 0xFF);
}
