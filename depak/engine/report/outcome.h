// The result of one run. When several failures happen, the one that costs the
// caller most wins (the order is in outcome.cc and in the manual page).
#pragma once

#include <stdint.h>

#include <string>

#include "depak/engine/system/disk_full.h"  // IsDiskFull: the result kDepakDiskFull

class Report;

class Outcome {
 public:
  void Fail(int16_t code);
  int16_t result() const { return result_; }
  bool failed() const { return result_ != 0; }

 private:
  int16_t result_ = 0;
};

// The one road of a failure that the report names: the line ("what: name",
// or "what: name (detail)", or text as it stands) and the result for outcome.
void ReportFailure(Report *report, Outcome *outcome, int16_t code, const char *what,
                   const std::string &name, const std::string &detail = "");
void ReportFailure(Report *report, Outcome *outcome, int16_t code, const std::string &text);
