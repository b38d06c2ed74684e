// An archive command line read into what the command needs:
//   LETTER ARCHIVE [NAME...], with switches anywhere after the letter.
#pragma once

#include <stdint.h>

#include "depak/engine/command.h"

class Report;

// Fills command from the line; givenPassword (or null) is what a bare -p
// stands for. On a fault reports it and returns its code (a bad command
// line, a list or password file that cannot be read, no password for -p).
// standardStreams: the caller offers its standard streams
// (DepakEngineOptions), which "-" and -tSUFFIX then name.
int16_t ParseCommandLine(const char *line, const char *givenPassword, bool standardStreams,
                         Command *command, Report *report);
