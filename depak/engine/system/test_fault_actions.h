// What the test build's faults (test_fault.h) do that differs between
// systems: a crash, a marker file, a short pause.
#pragma once

// Dies as an access to unmapped memory would: SIGSEGV, or on Windows the
// access violation that nothing in the engine catches.
void CrashAsAFault();

// Makes the file at path (with exclusive, only when it is missing) and
// closes it; a failure is left for the test to see.
void MakeMarkerFile(const char *path, bool exclusive);

// Waits about 10 ms.
void PauseBriefly();
