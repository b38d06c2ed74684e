/*
 * Opens an archive, reads it through, and boils the outcome down to 1 or 0. The problems met go to
 * a Report without an output, so the Outcome alone carries the verdict.
 */
#include "depak/engine/commands/archive_check.h"

#include "depak/engine/reading/archive_input.h"
#include "depak/engine/reading/data_check.h"
#include "depak/engine/report/outcome.h"
#include "depak/engine/report/report.h"
#include "depak/result_codes.h"

int16_t CheckArchive(const char *path, int16_t mode, unsigned nameCodePage,
                     ProgressMeter *progress) {
  Report silent(nullptr, 0);
  Outcome outcome;
  ArchiveInput input;
  // A failed open gives 0 at once, whatever result it recorded.
  if (!input.Open(path, nameCodePage, &silent, &outcome)) return 0;
  if (mode == 1)
    CheckEveryEntrysData(&input, nullptr, 0, &silent, &outcome, progress);
  else
    while (input.Next(&silent, &outcome)) {
    }
  // Warnings and refused names leave an archive that reads to its end.
  int16_t result = outcome.result();
  return result == 0 || result == kDepakWarnings || result == kDepakRefusedPath ? 1 : 0;
}
