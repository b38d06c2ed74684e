// The one form of error message box.
#pragma once

// Shows text under title (both code page 932) with an OK button and the stop
// icon, modal for the task, and returns when the user has closed it.
void ShowError(const char *text, const char *title);
