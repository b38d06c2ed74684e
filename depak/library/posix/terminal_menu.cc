// The dialog on a terminal: a short numbered menu on stderr, answered on stdin.
#include <errno.h>
#include <stdarg.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include "depak/library/options.h"
#include "depak/library/options_prompt.h"

namespace {

// The dialog talks on stderr: ovak's stdout stays empty.
void Say(const char *format, ...) __attribute__((format(printf, 1, 2)));

void Say(const char *format, ...) {
  va_list arguments;
  va_start(arguments, format);
  vdprintf(STDERR_FILENO, format, arguments);
  va_end(arguments);
}

// One line from stdin without its line end or surrounding blanks; the rest of
// a line too long for the buffer is dropped. False at the end of input,
// which also ends the prompt's line, so that what follows starts clean.
bool ReadAnswer(char *answer, size_t answerSize) {
  size_t length = 0;
  bool readAny = false;
  for (;;) {
    char byte;
    ssize_t got = read(STDIN_FILENO, &byte, 1);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      Say("\n");
      if (!readAny) return false;
      break;
    }
    readAny = true;
    if (byte == '\n') break;
    if (length + 1 < answerSize) answer[length++] = byte;
  }
  while (length > 0 && (answer[length - 1] == ' ' || answer[length - 1] == '\r')) --length;
  answer[length] = '\0';
  size_t start = strspn(answer, " \t");
  memmove(answer, answer + start, length - start + 1);
  return true;
}

void ShowMenu(const LibraryOptions *options) {
  char level[16];
  if (options->compressionLevel == kDefaultCompressionLevel)
    snprintf(level, sizeof level, "default");
  else
    snprintf(level, sizeof level, "%d", options->compressionLevel);
  Say("\nDEPAK options\n"
      "  1) compression level [%s]\n"
      "  2) overwrite existing files [%s]\n"
      "  s) save  q) quit without saving\n"
      "choice: ",
      level, options->overwriteByDefault ? "yes" : "no");
}

void AskCompressionLevel(LibraryOptions *options) {
  Say("compression level, %d (store) to %d, or d for the format's default: ",
      kLowestCompressionLevel, kHighestCompressionLevel);
  char answer[64];
  if (!ReadAnswer(answer, sizeof answer)) return;
  if (strcmp(answer, "d") == 0) {
    options->compressionLevel = kDefaultCompressionLevel;
  } else if (answer[0] >= '0' + kLowestCompressionLevel &&
             answer[0] <= '0' + kHighestCompressionLevel && answer[1] == '\0') {
    options->compressionLevel = answer[0] - '0';
  } else {
    Say("not a compression level: %s\n", answer);
  }
}

bool SameOptions(const LibraryOptions *a, const LibraryOptions *b) {
  return a->compressionLevel == b->compressionLevel &&
         a->overwriteByDefault == b->overwriteByDefault;
}

// True to quit: the answer y, or the end of input.
bool QuitWithoutSaving(void) {
  Say("the changes are not saved; quit anyway? (y/n): ");
  char answer[64];
  return !ReadAnswer(answer, sizeof answer) || strcmp(answer, "y") == 0;
}

int16_t RunMenu(void) {
  LibraryOptions stored;
  ReadLibraryOptions(&stored);
  LibraryOptions options = stored;
  for (;;) {
    ShowMenu(&options);
    char answer[64];
    if (!ReadAnswer(answer, sizeof answer)) return kDialogNotSaved;
    if (strcmp(answer, "q") == 0) {
      if (SameOptions(&options, &stored) || QuitWithoutSaving()) return kDialogNotSaved;
    } else if (strcmp(answer, "1") == 0) {
      AskCompressionLevel(&options);
    } else if (strcmp(answer, "2") == 0) {
      options.overwriteByDefault = !options.overwriteByDefault;
    } else if (strcmp(answer, "s") == 0) {
      int16_t result = SaveChosenOptions(&options);
      Say(result == kDialogSaved ? "options saved\n" : "cannot save the options to ARCHIVER.INI\n");
      return result;
    } else {
      Say("unknown choice: %s\n", answer);
    }
  }
}

}  // namespace

int16_t PromptForOptions(uint16_t) {
  if (!isatty(STDIN_FILENO) || !isatty(STDERR_FILENO)) return kDialogNotSaved;
  return RunMenu();
}
