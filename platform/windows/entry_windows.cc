// The process entry on Windows, in the manner of WinMain. The C runtime's
// start-up of this toolchain compares signed bytes and would take bytes from
// 0x80 at the start of the arguments for blanks, so the text is taken from
// the system's command line by the system's own rule instead. A command
// line that the ANSI code page cannot hold exactly is refused as a bad one
// (1, the library's result for that), never run as its look-alike.

#include <windows.h>

#include "bridge/app_main.h"
#include "common/messages.h"
#include "common/show_error.h"
#include "platform/windows/command_tail.h"
#include "platform/windows/exact_command_line.h"

namespace {

const int kBadCommandLineExit = 1;

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previousInstance, LPSTR, int showState) {
  if (!CommandLineIsExact()) {
    ShowError(kInexactCommandLineText, kLibraryNotLoadedTitle);
    return kBadCommandLineExit;
  }
  const char *commandText = CommandTextAfterProgramName(GetCommandLineA());
  CommandResult result = AppMain(instance, previousInstance, commandText, showState);
  // The caller sees the low 8 bits of the 16-bit result.
  return static_cast<int>(static_cast<uint16_t>(result) & 0xFF);
}
