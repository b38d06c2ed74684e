/*
 * Judges a finished reading by two signs, the damage that the input itself noted and the outcome
 * its problems went to, and turns either into a refusal.
 */
#include "depak/engine/update/reading_coverage.h"

#include <stdint.h>

#include "depak/engine/command.h"
#include "depak/engine/reading/archive_input.h"
#include "depak/engine/report/outcome.h"
#include "depak/result_codes.h"

bool ReadingCoversArchive(const ArchiveInput &input, const Outcome &readOutcome,
                          const EngineRun &run) {
  if (!input.passedOverDamage() &&
      (!readOutcome.failed() || readOutcome.result() == kDepakWarnings))
    return true;
  // Noted damage goes first, since the outcome may hold mere warnings or no failure then.
  int16_t why = input.passedOverDamage() ? kDepakDamagedArchive : readOutcome.result();
  if (why == kDepakInterrupted || why == kDepakOutOfMemory)
    run.outcome->Fail(why);
  else
    ReportFailure(run.report, run.outcome, why, "cannot update archive", input.path(),
                  "what cannot be read of it would be lost; it is left as it was");
  return false;
}
