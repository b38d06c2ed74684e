/*
 * Decides from the argument list whether to answer with the usage or the version, and writes that
 * text straight to the standard output descriptor. A true result means the command line has been
 * dealt with; false means that nothing was written.
 */
#include "platform/posix/usage.h"

#include <errno.h>
#include <string.h>
#include <unistd.h>

namespace {

const char kUsage[] =
    "usage: ovak [f]WORD [WORKFILE [ARGUMENT...]]\n"
    "Runs one command of the archiver library DEPAK.DLL, found beside the ovak\n"
    "executable, and ends. Words are matched without regard to case:\n"
    "  DePak WORKFILE LINE...                run an archive command line,\n"
    "                                        e.g. DePak work.txt a backup.zip docs\n"
    "  DePakCheckArchive WORKFILE ARCHIVE MODE\n"
    "  DePakConfigDialog WORKFILE MODE\n"
    "  DePakGetVersion      DePakGetRunning\n"
    "  DePakGetBackGroundMode   DePakSetBackGroundMode WORKFILE N\n"
    "  DePakGetCursorMode       DePakSetCursorMode WORKFILE N\n"
    "  DePakGetCursorInterval   DePakSetCursorInterval WORKFILE N\n"
    "DePak and DePakConfigDialog write the library's text to WORKFILE (created\n"
    "or emptied); a run that fails before that leaves an old WORKFILE as it was.\n"
    "The exit status is the low 8 bits of the result; with the prefix f the full\n"
    "result is stored as RetCode in ARCHIVER.INI.\n"
    "Manual: man ovak (archive commands: man depak-commands, library: man DEPAK.DLL)\n";

const char kVersion[] = "ovak " OVAK_VERSION "\n";

void WriteAll(const char *text) {
  size_t length = strlen(text);
  while (length > 0) {
    ssize_t written = write(STDOUT_FILENO, text, length);
    // A signal before the first byte is no failure: the same bytes are tried again. Any other
    // error, or a write of nothing, ends the output quietly.
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    text += written;
    length -= static_cast<size_t>(written);
  }
}

}  // namespace

bool AnswerUsageOrVersion(int argc, char **argv) {
  const char *first = argc > 1 ? argv[1] : nullptr;
  if (first && strcmp(first, "--version") == 0) {
    WriteAll(kVersion);
    return true;
  }
  bool asked = first && (strcmp(first, "--help") == 0 || strcmp(first, "-h") == 0);
  // With no argument, the usage goes only to a terminal; into a pipe or a file nothing is written
  // and the result is false. An argc of 0 counts as no argument too.
  if (!asked && !(argc <= 1 && isatty(STDOUT_FILENO))) return false;
  WriteAll(kUsage);
  return true;
}
