// Faults of the engine itself, for the tests of the worker process: only a
// test build (DEPAK_TEST_BUILD) has them. DEPAK_TEST_FAULT in the
// environment names one, and it strikes at the first fault point reached
// (the first entry read or done; DEPAK_TEST_FAULT_AT=N: the Nth):
//   crash   a segmentation fault (on Windows, an access violation)
//   exit    exit(1) in the middle of the work, as libarchive does at times
//   loop    an endless loop that reads and writes nothing
//   memory  memory taken without bound; once refused, exit(1) with
//           "Out of memory", as libarchive does
//   enomem  leaves errno at ENOMEM, as a refused allocation that
//           libarchive got past does, then goes on
//   absurd  asks for 0xC000000000000000 bytes (all of them on 32 bits),
//           then exits as libarchive does when refused
//   escape  tries to create the file DEPAK_TEST_ESCAPE names, then goes on
//   forbidden  tries what a confined worker must be refused (see
//           TryForbiddenActs) with DEPAK_TEST_TARGET, DEPAK_TEST_PORT and
//           DEPAK_TEST_PROCESS, appends what happened to DEPAK_TEST_ACTS,
//           then goes on
//   slow    makes the file that DEPAK_TEST_STARTED names, then waits for a
//           request to stop (interruption.h), as long work would
#pragma once

#ifdef DEPAK_TEST_BUILD
void TestFaultPoint();
#define DEPAK_TEST_FAULT_POINT() TestFaultPoint()
#else
#define DEPAK_TEST_FAULT_POINT() ((void)0)
#endif
