#include "profile/profile_write_step.h"

// Alone in its object file, so that a test program that defines its own never links this one.
void ProfileWriteStepReached(ProfileWriteStep) {}
