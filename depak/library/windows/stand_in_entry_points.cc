// The one entry point of the Windows DEPAK.DLL that stands in until the
// whole Windows front builds: the settings dialog, for the tests of its
// window. The other commands answer as missing entry points do.
#include "archiver/depak_entry_points.h"
#include "depak/library/config_dialog.h"

int16_t DEPAK_CALL DePakConfigDialog(uint16_t ownerWindow, char *output, int16_t mode) {
  if (!output) return kDialogNotSaved;
  return RunConfigDialog(ownerWindow, output, mode);
}
