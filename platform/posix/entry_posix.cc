// The process entry on POSIX systems: makes the command-line text that
// Windows would hand the program and runs it.

#include <stdlib.h>

#include "bridge/app_main.h"
#include "platform/posix/command_text.h"

int main(int argc, char **argv) {
  char *commandText = CommandTextFromArguments(argc, argv);
  CommandResult result = AppMain(nullptr, nullptr, commandText ? commandText : "", 0);
  free(commandText);
  // The caller sees the low 8 bits of the 16-bit result.
  return static_cast<int>(static_cast<uint16_t>(result) & 0xFF);
}
