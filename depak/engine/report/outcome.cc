/*
 * Reduces the failures of a run to one result code by their place in a fixed table. ReportFailure
 * writes the report line and records the code together, so neither is forgotten.
 */
#include "depak/engine/report/outcome.h"

#include <stddef.h>

#include "depak/engine/report/report.h"
#include "depak/result_codes.h"

namespace {

// Most serious first: failures that stop the whole command, then lost or
// damaged data, then entries that were left out on purpose.
const int16_t kPrecedence[] = {
    kDepakInterrupted,    kDepakOutOfMemory,     kDepakInternalError,     kDepakBadCommandLine,
    kDepakArchiveBusy,    kDepakArchiveNotFound, kDepakCannotOpenArchive, kDepakUnknownFormat,
    kDepakNeedsProgram,   kDepakCannotEncrypt,   kDepakWrongPassword,     kDepakPasswordNeeded,
    kDepakDamagedArchive, kDepakDiskFull,        kDepakCannotWrite,       kDepakCannotReadInput,
    kDepakRefusedPath,    kDepakNotOverwritten,  kDepakNothingMatched,    kDepakWarnings,
};

// A code that is not in the table ranks after all that are.
size_t Rank(int16_t code) {
  size_t count = sizeof kPrecedence / sizeof kPrecedence[0];
  for (size_t i = 0; i < count; ++i)
    if (kPrecedence[i] == code) return i;
  return count;
}

}  // namespace

// The test for 0 lets a first failure in even if its code is unlisted. Later, kDepakDiskFull
// replaces kDepakWarnings but not the reverse, and equal ranks keep the earlier code.
void Outcome::Fail(int16_t code) {
  if (result_ == 0 || Rank(code) < Rank(result_)) result_ = code;
}

void ReportFailure(Report *report, Outcome *outcome, int16_t code, const char *what,
                   const std::string &name, const std::string &detail) {
  report->Line(what, name, detail);
  outcome->Fail(code);
}

void ReportFailure(Report *report, Outcome *outcome, int16_t code, const std::string &text) {
  report->Line(text);
  outcome->Fail(code);
}
