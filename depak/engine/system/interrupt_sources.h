// The system's own ways of asking a process to stop: SIGINT, SIGTERM and
// SIGHUP on POSIX; Ctrl-C, Ctrl-Break and closing the console on Windows.
// While caught, each one only notes the interruption (interruption.h).
#pragma once

// The caller's own handling, kept to be given back.
struct InterruptSources;

// Catches the sources that the caller does not ignore; returns what
// ReleaseInterruptSources needs to undo that (null where it needs nothing).
InterruptSources *CatchInterruptSources();

// Gives the caller's handling back and frees previous (may be null).
void ReleaseInterruptSources(InterruptSources *previous);
