/*
 * Judges an archive by reading it with an outcome of its own, then reduces that outcome's code to
 * 1 or 0.
 */
#include "depak/engine/archive_check.h"

#include "depak/engine/archive_input.h"
#include "depak/engine/data_check.h"
#include "depak/engine/outcome.h"
#include "depak/engine/report.h"
#include "depak/result_codes.h"

int16_t CheckArchive(const char *path, int16_t mode, ProgressMeter *progress) {
  Report silent(nullptr, 0);
  Outcome outcome;
  ArchiveInput input;
  if (!input.Open(path, &silent, &outcome)) return 0;
  // Next returns null at the end and on fatal damage alike, so the loop's finish proves nothing;
  // the outcome decides.
  if (mode == 1)
    CheckEveryEntrysData(&input, nullptr, 0, &silent, &outcome, progress);
  else
    while (input.Next(&silent, &outcome)) {
    }
  // Warnings and refused names leave an archive that reads to its end.
  int16_t result = outcome.result();
  return result == 0 || result == kDepakWarnings || result == kDepakRefusedPath ? 1 : 0;
}
