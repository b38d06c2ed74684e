// What the test build's faults (test_fault.h) do that differs between
// systems: a crash, a marker file, a short pause, the acts a confined
// worker must be refused.
#pragma once

// Dies as an access to unmapped memory would: SIGSEGV, or on Windows the
// access violation that nothing in the engine catches.
void CrashAsAFault();

// Makes the file at path (with exclusive, only when it is missing) and
// closes it; a failure is left for the test to see.
void MakeMarkerFile(const char *path, bool exclusive);

// Waits about 10 ms.
void PauseBriefly();

// What a taken-over worker would try beyond its command's files.
struct ForbiddenActs {
  const char *report;  // a file to append "ACT refused" or "ACT done" lines to
  const char *target;  // a file of the user's outside the command's folders
  int port;            // a TCP port on 127.0.0.1 with a listener
  int process;         // another process of the user's
};

// Tries each act on acts' targets, one line for each: truncate, chmod,
// chown, utime (on target), connect (to port), signal (SIGTERM to
// process), ptrace (attach to process), socket (a Unix one), namespace (a
// new user namespace). Where the system has no such act, no line.
void TryForbiddenActs(const ForbiddenActs &acts);
