// The process's standard input and output, for a caller that hands them to
// the work (an archive read from a pipe, or written to one). The engine
// takes a descriptor of its own for each, so that closing it never closes
// the caller's stream.
#pragma once

#include <stddef.h>
#include <stdint.h>

// A new descriptor for standard input or output, in binary mode, not passed
// on to programs the work starts; -1 with errno set when the stream is not
// open.
int DuplicateStandardInput();
int DuplicateStandardOutput();

// True when fd, a duplicate of standard input, is a regular file (a
// redirection from a file): read from where it stands and skipped through by
// seeking. A pipe, a terminal or a device is read as it comes. Told by the
// kind of the handle alone: on Windows, GetFileType, since Wine gives no
// further status of a file redirected into a program.
bool StreamIsFile(int fd);

// Moves fd, a stream that StreamIsFile, count bytes on from where it stands
// (past its end as well, as a seek may): 0, or -1 with errno set.
int SkipInStream(int fd, int64_t count);

// Writes size bytes to fd, in as many writes as it takes (a pipe may take a
// few at a time): 0, or the errno of the write that failed (EPIPE where the
// reader has gone).
int WriteEveryByte(int fd, const void *bytes, size_t size);
