// What the worker process (depak-worker) and DEPAK.DLL say to each other.
//
// The library starts the worker as
//   depak-worker run MEMORY LEVEL OVERWRITE PROGRESS OUTPUTSIZE CODEPAGE BASE COMMANDLINE
//   depak-worker check MEMORY PROGRESS MODE CODEPAGE ARCHIVE
//   depak-worker stream MEMORY LEVEL OVERWRITE PROGRESS CODEPAGE STREAMS BASE COMMANDLINE
// with the channel (the write end of a pipe) as descriptor 3 and, for run,
// the report (a memory file of OUTPUTSIZE + 1 bytes, all zero) as descriptor
// 4, into which the engine writes its report as it goes, so that the lines
// written before a crash survive it. MEMORY bounds the worker's address
// space in bytes (0: no bound); PROGRESS 1 asks for progress messages;
// CODEPAGE is the options' nameCodePage; BASE, in bytes, is the memory of
// which the compression threads take a quarter
// (DepakEngineOptions.compressionMemoryBase).
// STREAMS 1 gives the command the caller's standard input and output, which
// the worker then has as its own (DepakEngineOptions.standardStreams).
// When the bare -p of a run or stream has a password, descriptor 5 is the read end of a pipe
// that holds it (at most 1024 bytes), never the command line or environment.
//
// On Windows the library starts depak-worker.exe by its full path as
//   depak-worker.exe run LEVEL OVERWRITE PROGRESS OUTPUTSIZE CODEPAGE BASE COMMANDSIZE CHANNEL
//                        MAPPING STOP PASSWORD
//   depak-worker.exe check PROGRESS MODE CODEPAGE NAMESIZE CHANNEL MAPPING STOP PASSWORD
//   depak-worker.exe stream LEVEL OVERWRITE PROGRESS CODEPAGE STREAMS BASE COMMANDSIZE CHANNEL
//                           MAPPING STOP PASSWORD
// (CODEPAGE, STREAMS and BASE as above; for STREAMS 1 the worker's standard input
// and output are the caller's, else it has none of the caller's) where CHANNEL (the pipe's write end), MAPPING (a shared mapping), STOP
// (an event that asks the work to stop) and PASSWORD (the read end of a
// pipe that holds the bare -p's password, at most kMostPasswordBytes; 0 for
// none) are inherited handles in decimal.
// The mapping holds the text (the command line or the archive's name,
// COMMANDSIZE or NAMESIZE bytes of UTF-8 and a NUL) and, for run, the report
// after it (OUTPUTSIZE + 1 bytes, all zero); stream sends its report on the
// channel, as on Linux. The memory bound is the job's.
//
// On the channel the worker sends messages of one kind byte, a length (4
// bytes, host order) and that many bytes:
//   kProgress   four uint64_t: entries done, entries total, bytes done, total;
//               then the name of the entry at work (its end, when too long)
//   kTemporary  a path: a temporary file now exists (absolute)
//   kEnded      a path: that temporary is gone (removed or renamed into place)
//   kResult     an int16_t: the command's result; the last message
//   kCutShort   an int16_t: the work was ended inside itself (exit() called
//               under the engine); the result that stands for it
//   kWritable   a path: a folder the command may write in (absolute), sent
//               before any other message, before the archive is read; the
//               library removes only temporaries under one of these; an
//               empty one ends the list
//   kReportText for stream, which has no report file: a byte, 1 when the
//               line tells of a failure, then the line's next bytes; a line
//               longer than a message comes in several, its newline last
#pragma once

#include <stddef.h>
#include <stdint.h>

#ifdef _WIN32
#define DEPAK_WORKER_FILE_NAME "depak-worker.exe"
#else
#define DEPAK_WORKER_FILE_NAME "depak-worker"
#endif

const int kWorkerChannelFd = 3;
const int kWorkerReportFd = 4;
const int kWorkerPasswordFd = 5;
const size_t kMostPasswordBytes = 1024;

const char kWorkerRun[] = "run";
const char kWorkerCheck[] = "check";
const char kWorkerStream[] = "stream";
const int kWindowsRunArguments = 13;
const int kWindowsCheckArguments = 10;
const int kWindowsStreamArguments = 13;

const uint8_t kProgressMessage = 'P';
const uint8_t kTemporaryMessage = 'T';
const uint8_t kEndedMessage = 'E';
const uint8_t kResultMessage = 'R';
const uint8_t kCutShortMessage = 'C';
const uint8_t kWritableMessage = 'W';
const uint8_t kReportTextMessage = 'L';

const size_t kMessageHeaderSize = 5;
// Longer messages are a broken worker: the reader stops there.
const size_t kMessageLimit = 8192;

struct ProgressMessage {
  uint64_t entriesDone, entriesTotal, bytesDone, bytesTotal;
};
