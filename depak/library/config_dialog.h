// The configuration dialog: a short numbered menu on the terminal that shows
// and changes the library's options, and the report of them left for the
// caller.
#pragma once

#include <stdint.h>

// The one mode that is never interactive; every other one (0 as documented)
// shows the menu when stdin and stderr are terminals.
const int16_t kDialogReportOnly = 1;

// Results.
const int16_t kDialogNotSaved = 0;  // cancelled, nothing changed, or only reported
const int16_t kDialogSaved = 1;
// Saving failed: kDepakCannotWrite of depak/result_codes.h.

// Runs the dialog as mode says, then leaves the stored options in output as
// "CompressionLevel=N\nOverwrite=N\n" within kWorkBufferSize bytes.
int16_t RunConfigDialog(char *output, int16_t mode);
