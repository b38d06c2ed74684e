// The archive commands, one file each. Each reports what it did and failed
// to do, and gives every failure to the run's outcome.
#pragma once

#include "depak/engine/command.h"

void RunAdd(const EngineRun &run);
void RunDelete(const EngineRun &run);
void RunExtract(const EngineRun &run);  // x and e
void RunExtractToOutput(const EngineRun &run);  // x and e with -o - (command.dataToOutput)
void RunList(const EngineRun &run);
void RunTest(const EngineRun &run);
