// There is no window system to rely on: a message box is one line on
// standard error, "TITLE: TEXT", and returns at once.

#include <stdio.h>
#include <stdlib.h>

#include "platform/platform.h"
#include "platform/posix/console_text.h"

void PlatformMessageBox(const char *text, const char *title, uint16_t) {
  char *consoleTitle = ConsoleTextFromCp932(title);
  char *consoleText = ConsoleTextFromCp932(text);
  fprintf(stderr, "%s: %s\n", consoleTitle ? consoleTitle : title,
          consoleText ? consoleText : text);
  fflush(stderr);
  free(consoleText);
  free(consoleTitle);
}
