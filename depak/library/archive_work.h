// What surrounds every engine call on both systems: the running lock, the
// background priority, the progress display and the stored options handed to
// the engine. Each system has its half: posix/ runs the engine in a worker
// process, windows/ loads it into the caller's process.
#pragma once

#include <stdint.h>

#include "depak/library/depak_stream.h"

// The modes the caller set through the entry points.
struct WorkModes {
  int16_t backgroundMode;  // non-zero: lower CPU and I/O priority
  int16_t cursorMode;      // non-zero: show progress where the system can
  uint16_t cursorIntervalMs;
};

// DePak's command: the report lands in output (outputSize + 1 bytes, always
// terminated), the result is the engine's or one of the library's own.
// password, in the code page of the command line, is what its bare -p
// stands for (null for none); it reaches the engine beside the line.
int16_t RunArchiveCommand(const WorkModes *modes, const char *commandLine, const char *password,
                          char *output, uint16_t outputSize);

// DePakStream's command: the report goes to report piece by piece (UTF-8 on
// every system, as commandLine and password are); standardStreams hands the
// work the caller's standard input and output.
int16_t StreamArchiveCommand(const WorkModes *modes, const char *commandLine, const char *password,
                             bool standardStreams, DePakReportProc report, void *context);

// DePakCheckArchive's check: 1 for a readable archive, else 0 (also when the
// engine could not run it).
int16_t CheckArchive(const WorkModes *modes, const char *archiveName, int16_t mode);
