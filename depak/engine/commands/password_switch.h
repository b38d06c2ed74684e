// The password switch of a, x, e, t and l, in its three forms:
//   -p@FILE  the first line of FILE, less its line end (a regular file, read
//            without waiting, as list files are)
//   -pTEXT   the text as written
//   -p       the password that the library asked for (on the terminal, the
//            console or in a window) and handed over beside the command line
#pragma once

#include <stdint.h>

#include <string>

#include "depak/engine/system/secret_text.h"

class Report;

// Reads the switch's value (what follows "-p") into password; given is the
// library's password for a bare -p, or null. On a fault reports it and
// returns its code: a password file that cannot be read (kDepakCannotReadInput)
// or is too long, or no password at all (kDepakPasswordNeeded).
int16_t ReadPasswordSwitch(const std::string &value, const char *given, SecretText *password,
                           Report *report);
