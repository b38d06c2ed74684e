/*
 * Supplies a crash, a marker file and a 10 ms pause for fault tests.
 */
#include "depak/engine/system/test_fault_actions.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

void CrashAsAFault() { raise(SIGSEGV); }

void MakeMarkerFile(const char *path, bool exclusive) {
  // With exclusive, an existing file makes the open fail; without it, the file keeps its contents.
  close(open(path, O_WRONLY | O_CREAT | (exclusive ? O_EXCL : 0) | O_CLOEXEC, 0644));
}

void PauseBriefly() { usleep(10000); }
