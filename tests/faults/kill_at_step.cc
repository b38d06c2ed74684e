// The settings-write seam of test builds: the process kills itself when a
// write reaches the step numbered OVAK_TEST_KILL_AT_STEP, in the write
// numbered OVAK_TEST_KILL_IN_WRITE (from 1; the first when unset). SIGKILL,
// since a crash or a power cut gives the program no chance to tidy up either.

#include <signal.h>
#include <stdlib.h>

#include "profile/profile_write_step.h"

void ProfileWriteStepReached(ProfileWriteStep step) {
  const char *killStep = getenv("OVAK_TEST_KILL_AT_STEP");
  if (killStep == nullptr || atoi(killStep) != step) return;
  static int timesReached;
  const char *killWrite = getenv("OVAK_TEST_KILL_IN_WRITE");
  if (++timesReached == (killWrite != nullptr ? atoi(killWrite) : 1)) raise(SIGKILL);
}
