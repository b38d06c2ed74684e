// The configuration dialog's way of asking on Windows: the settings window.
#include "depak/library/options_prompt.h"
#include "depak/library/windows/config_window.h"

int16_t PromptForOptions(uint16_t ownerWindow) {
  LibraryOptions options;
  ReadLibraryOptions(&options);
  if (!RunConfigWindow(ownerWindow, &options)) return kDialogNotSaved;
  return SaveChosenOptions(&options);
}
