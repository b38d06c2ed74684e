// The work file, through which the library's text output reaches the caller.
#pragma once

#include "common/command_result.h"

// The run's buffer of kWorkBufferSize bytes for the library's text output;
// null when it could not be allocated.
extern char *g_workBuffer;

// Clears the buffer so that only bytes the library writes can reach the file.
void ClearWorkBuffer();

// Creates or empties the file at path and writes the buffer's text into it,
// up to its first NUL or the buffer's end. Returns libraryResult, or, with
// the work-file message, kResultWorkFileError when the file cannot be opened
// or the text cannot be written and closed whole: a caller never reads a cut
// report as complete.
CommandResult WriteWorkFile(const char *path, CommandResult libraryResult);

// Shows the work-file message with the path; returns kResultWorkFileError.
CommandResult ReportWorkFileError(const char *path);
