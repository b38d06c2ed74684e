// The interactive half of the configuration dialog, one for each system: a
// menu on a terminal (posix/terminal_menu.cc), a window on Windows
// (windows/options_window_prompt.cc).
#pragma once

#include <stdint.h>

#include "depak/library/config_dialog.h"

// Lets the user change the stored options and saves what they accept through
// SaveChosenOptions. The result as RunConfigDialog's; kDialogNotSaved when
// nobody can be asked (no terminal, no desktop).
int16_t PromptForOptions(uint16_t ownerWindow);
