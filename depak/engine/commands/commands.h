// The archive commands, one file each. Each reports what it did and failed
// to do, and gives every failure to the run's outcome.
#pragma once

#include "depak/engine/commands/command_line.h"
#include "depak/engine/engine_api.h"

class Outcome;
class ProgressMeter;
class Report;

struct EngineRun {
  const Command &command;
  const DepakEngineOptions &options;
  Report *report;
  Outcome *outcome;
  ProgressMeter *progress;
};

void RunAdd(const EngineRun &run);
void RunDelete(const EngineRun &run);
void RunExtract(const EngineRun &run);  // x and e
void RunList(const EngineRun &run);
void RunTest(const EngineRun &run);
