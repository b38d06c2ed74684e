// DEPAK.DLL's one entry point beyond the ten of archiver/depak_entry_points.h:
// an archive command whose report streams to the caller as the work runs,
// every line whole, however long the report grows. The depak program is its
// caller; ovak and the ten entry points know nothing of it.
#pragma once

#include <stdint.h>

#include "archiver/depak_entry_points.h"

extern "C" {

// A piece of the report: a line comes in one or more pieces, its newline
// last. problem is 1 for a line that tells of a failure, else 0.
typedef void(DEPAK_CALL *DePakReportProc)(void *context, const char *text, uint32_t length,
                                          int16_t problem);

// flags: DePakStreamStandardStreams offers the work the caller's standard
// input and output, which the command line then names "-" (the archive for
// l, t, x, e, a; x's and e's folder) and where the format written is -tSUFFIX
// (doc/depak.1); without it "-" is a name like any other, as for DePak.
const uint32_t DePakStreamStandardStreams = 1;

// Runs commandLine (UTF-8 on every system, in the grammar of DePak) as DePak
// does, under the same modes, options and limits, and hands each piece of
// the report to report before the next step of the work. The result is
// DePak's.
int16_t DEPAK_CALL DePakStream(const char *commandLine, DePakReportProc report, void *context,
                               uint32_t flags);

typedef int16_t(DEPAK_CALL *DePakStreamProc)(const char *commandLine, DePakReportProc report,
                                             void *context, uint32_t flags);
}
