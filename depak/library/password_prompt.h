// Asking for the password of a bare -p, one for each system: on the
// controlling terminal without echo (posix/password_prompt.cc), on the
// console without echo or, without a console in the cursor mode, in a small
// window (windows/password_prompt.cc). It runs in the caller's process,
// which has the terminal, before the archive work begins.
#pragma once

#include <stddef.h>

#include "depak/library/archive_work.h"

enum class PasswordAnswer {
  kTyped,     // in password, in UTF-8 or the code page of a DePak line, as asked
  kNobody,    // no terminal, console or window to ask on, or the window was cancelled
  kDiffered,  // typed twice, not the same
  kTooLong,   // longer than password holds
};

// Asks for a password into password (size bytes, NUL-terminated); with
// confirm, twice. utf8: for a line in UTF-8 (DePakStream's) rather than in
// DePak's code page (they differ on Windows only).
PasswordAnswer AskForPassword(const WorkModes *modes, bool confirm, bool utf8, char *password,
                              size_t size);

// Zeroes size bytes at data in a way the compiler cannot leave out.
void WipeSecret(void *data, size_t size);
