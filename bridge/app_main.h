// The application entry, in the manner of WinMain.
#pragma once

#include "common/command_result.h"

typedef void *AppInstance;

// Performs the one command that commandLine (the arguments, without the
// program's name) names, and returns its result for the exit status. Only
// the command-line text is looked at.
CommandResult AppMain(AppInstance instance, AppInstance previousInstance, const char *commandLine,
                      int showState);
