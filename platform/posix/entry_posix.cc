// The process entry on POSIX systems: makes the command-line text that
// Windows would hand the program and runs it. A person asking for help or
// the version is answered here, before anything of the bridge runs.

#include <stdlib.h>

#include "bridge/app_main.h"
#include "platform/posix/command_text.h"
#include "platform/posix/usage.h"

int main(int argc, char **argv) {
  // Exit status 0, as the bridge gives any word it does not know.
  if (AnswerUsageOrVersion(argc, argv)) return 0;
  char *commandText = CommandTextFromArguments(argc, argv);
  CommandResult result = AppMain(nullptr, nullptr, commandText ? commandText : "", 0);
  free(commandText);
  // The caller sees the low 8 bits of the 16-bit result.
  return static_cast<int>(static_cast<uint16_t>(result) & 0xFF);
}
