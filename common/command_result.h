// The result of one command and of the whole run.
#pragma once

#include <stdint.h>

// A signed 16-bit value: the library's own result passed on unchanged, a
// stored setting, 1, or one of the program's two failures below.
typedef int16_t CommandResult;

// An unrecognised command word, a library that does not load, or a command
// that cannot be carried out as written.
const CommandResult kResultFailed = static_cast<CommandResult>(0x8000);

// The work file cannot be opened for writing.
const CommandResult kResultWorkFileError = static_cast<CommandResult>(0x8025);
