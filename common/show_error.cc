/*
 * Fixes the style of error boxes; callers supply only texts.
 */
#include "common/show_error.h"

#include "platform/platform.h"

void ShowError(const char *text, const char *title) {
  PlatformMessageBox(text, title, kMessageBoxOk | kMessageBoxIconHand | kMessageBoxTaskModal);
}
