// The three commands that hand arguments to the archiver library.
#pragma once

#include "common/arg_list.h"
#include "common/command_result.h"

// DePak: joins elements 2 onwards with blanks into the library's command
// line, hands over the stored modes, calls DePak and writes its text to the
// work file named by element 1.
CommandResult RunArchiveCommand(const ArgList &args);

// DePakCheckArchive: hands over the stored modes, then asks the library about
// the archive named by element 2 with the number in element 3.
CommandResult RunArchiveCheck(const ArgList &args);

// DePakConfigDialog: runs the library's dialog with the number in modeText
// and writes the text that it leaves to the work file.
CommandResult RunConfigDialog(const char *workFilePath, const char *modeText);
