// The password switch as the library sees it, before the engine does: the
// engine's worker gets the command line as its arguments, which every user
// of the machine may read in process listings, so the text of -pTEXT comes
// off the line and goes to the engine beside it, and a bare -p is asked for
// here, in the caller's process, which has the terminal. -p@FILE stays as it
// is: the engine reads the file.
#pragma once

#include <stddef.h>
#include <stdint.h>

// What TakePasswordSwitch found.
enum class PasswordWanted {
  kNone,    // no -p, or only -p@FILE: the line holds all the engine needs
  kGiven,   // -pTEXT: TEXT is in password, the line now says -p
  kAsk,     // a bare -p: to be asked for (twice, to confirm, when confirm is set)
  kTooLong  // -pTEXT longer than password holds: the line is refused
};

// Reads line's words as the engine does (blanks are the bytes 0x01 to 0x20,
// quotes make a word a name; switches end at "--"; -o, -x and -mt may take
// the next word). Rewrites every -pTEXT in line to -p, in place, keeping the last
// TEXT in password (passwordSize bytes, NUL-terminated); the bytes past the
// line's new end are the caller's to wipe. A bare -p beside -pTEXT stands for
// that TEXT; a bare -p of a command that takes no password (d) is no question. confirm tells
// whether the command adds (a): a new password is typed twice.
PasswordWanted TakePasswordSwitch(char *line, char *password, size_t passwordSize, bool *confirm);
