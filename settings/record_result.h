// The record of a run's result for callers that see only 8 bits of it.
#pragma once

#include "common/command_result.h"

#include <stdint.h>

// Writes result under RetCode when reportFlag is set (the command word
// carried the report prefix).
void RecordResult(CommandResult result, uint16_t reportFlag);
