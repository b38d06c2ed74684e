// Looking a command word up in the command table (archiver/command_rows.h).
#pragma once

#include "archiver/command_rows.h"

// The row whose word matches word whole, ASCII letters compared without
// regard to case; kNoRow when none does.
CommandRow FindCommand(const char *word);
