// The six settings commands. They work on the settings file alone and never
// call the library; a set command reads its value from element 2.
#pragma once

#include "common/arg_list.h"
#include "common/command_result.h"

CommandResult GetBackGroundModeCommand(const ArgList &args);
CommandResult SetBackGroundModeCommand(const ArgList &args);
CommandResult GetCursorModeCommand(const ArgList &args);
CommandResult SetCursorModeCommand(const ArgList &args);
CommandResult GetCursorIntervalCommand(const ArgList &args);
CommandResult SetCursorIntervalCommand(const ArgList &args);
