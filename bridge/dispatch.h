// The one place where the run decides what it does.
#pragma once

#include <stdint.h>

#include "bridge/command_line.h"
#include "common/command_result.h"

// Takes the prefix off element 0, looks the word up and runs its row.
// kResultFailed when no row matches, or when the row lacks an element it reads.
// *reportFlag is cleared first, then set to 1 when the command word carries
// the report prefix f or F, for RecordResult.
CommandResult DispatchCommand(const ArgList &args, uint16_t *reportFlag);
