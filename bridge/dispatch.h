// The one place where the run decides what it does.
#pragma once

#include <stdint.h>

#include "bridge/command_line.h"
#include "common/command_result.h"

// 1 when the command word carried the report prefix f or F; read by RecordResult.
extern uint16_t g_reportFlag;

// Takes the prefix off element 0, looks the word up and runs its row.
// kResultFailed when no row matches, or when the row lacks an element it reads.
CommandResult DispatchCommand(const ArgList &args);
