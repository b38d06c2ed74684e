// The configuration dialog: shows and changes the library's options, and
// leaves the report of them for the caller. How it asks is the system's
// (options_prompt.h); the report and the saving are the same everywhere.
#pragma once

#include <stdint.h>

#include "depak/library/options.h"

// The one mode that is never interactive; every other one (0 as documented)
// asks the user when that is possible: a menu when stdin and stderr are
// terminals, a window over ownerWindow when the process has a desktop.
const int16_t kDialogReportOnly = 1;

// Results.
const int16_t kDialogNotSaved = 0;  // cancelled, nothing changed, or only reported
const int16_t kDialogSaved = 1;
// Saving failed: kDepakCannotWrite of depak/result_codes.h.

// Runs the dialog as mode says, then leaves the stored options in output as
// "CompressionLevel=N\nOverwrite=N\n" within kWorkBufferSize bytes.
int16_t RunConfigDialog(uint16_t ownerWindow, char *output, int16_t mode);

// Stores the options that the user accepted: kDialogSaved, or
// kDepakCannotWrite when they could not be written.
int16_t SaveChosenOptions(const LibraryOptions *options);
