// The command line that DePak receives, joined from the run's elements.
#pragma once

#include <stdint.h>

#include "common/arg_list.h"

const uint16_t kCommandLineBlockSize = 32769;

// A new block holding elements 2 onwards, each followed by one blank but the
// last. Null when the block cannot be had or the line would not fit it: a
// command is never run with its arguments cut.
char *JoinLibraryCommandLine(const ArgList &args);
