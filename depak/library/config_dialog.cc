#include "depak/library/config_dialog.h"

#include "archiver/depak_entry_points.h"
#include "depak/library/options_prompt.h"
#include "depak/result_codes.h"

int16_t RunConfigDialog(uint16_t ownerWindow, char *output, int16_t mode) {
  int16_t result = mode == kDialogReportOnly ? kDialogNotSaved : PromptForOptions(ownerWindow);
  // Read back what is stored, so a failed save reports what really holds.
  LibraryOptions stored;
  ReadLibraryOptions(&stored);
  FormatLibraryOptions(&stored, output, kWorkBufferSize);
  return result;
}

int16_t SaveChosenOptions(const LibraryOptions *options) {
  return SaveLibraryOptions(options) ? kDialogSaved : kDepakCannotWrite;
}
