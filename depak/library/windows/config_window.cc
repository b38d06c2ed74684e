/*
 * Shows the modal settings dialog and turns its combo box and check box into LibraryOptions and
 * back. RunConfigWindow passes a working copy to SettingsProc through DialogBoxParamW;
 * WM_INITDIALOG fills the controls from it, and OK writes the controls back into it. The copy
 * reaches the caller's options after IDOK alone, so any other ending leaves them as they were.
 */
#include "depak/library/windows/config_window.h"

#include <windows.h>

#include "depak/library/windows/interactive_desktop.h"
#include "depak/library/windows/own_module.h"
#include "depak/library/windows/window_resources.h"

namespace {

// The combo box lists the format's default first, then 0 to 9.
int ItemFromLevel(int level) {
  // With the default at -1 and the lowest level at 0, level -1 is item 0, level 0 is item 1 and
  // level 9 is item 10.
  return level == kDefaultCompressionLevel ? 0 : level - kLowestCompressionLevel + 1;
}

// Undoes ItemFromLevel: item 10 is level 9. CB_GETCURSEL gives CB_ERR, -1, when nothing is
// selected, which falls to the default here too.
int LevelFromItem(LRESULT item) {
  return item <= 0 ? kDefaultCompressionLevel
                   : kLowestCompressionLevel + static_cast<int>(item) - 1;
}

void FillLevels(HWND dialog, int level) {
  HWND levels = GetDlgItem(dialog, DEPAK_SETTINGS_LEVEL);
  SendMessageW(levels, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(L"format default"));
  for (int value = kLowestCompressionLevel; value <= kHighestCompressionLevel; ++value) {
    wchar_t text[16];
    wsprintfW(text, value == kLowestCompressionLevel ? L"%d (store)" : L"%d", value);
    SendMessageW(levels, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
  }
  // Positions stand for levels, so the selection comes after the items are added, and the box must
  // keep them in the order they were added.
  SendMessageW(levels, CB_SETCURSEL, ItemFromLevel(level), 0);
}

INT_PTR CALLBACK SettingsProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: {
      const LibraryOptions *options = reinterpret_cast<const LibraryOptions *>(lParam);
      // Later messages do not carry the pointer, so the window keeps it for the OK branch.
      SetWindowLongPtrW(dialog, DWLP_USER, lParam);
      FillLevels(dialog, options->compressionLevel);
      CheckDlgButton(dialog, DEPAK_SETTINGS_OVERWRITE,
                     options->overwriteByDefault ? BST_CHECKED : BST_UNCHECKED);
      return TRUE;
    }
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK) {
        LibraryOptions *options =
            reinterpret_cast<LibraryOptions *>(GetWindowLongPtrW(dialog, DWLP_USER));
        options->compressionLevel =
            LevelFromItem(SendDlgItemMessageW(dialog, DEPAK_SETTINGS_LEVEL, CB_GETCURSEL, 0, 0));
        options->overwriteByDefault =
            IsDlgButtonChecked(dialog, DEPAK_SETTINGS_OVERWRITE) == BST_CHECKED ? 1 : 0;
        EndDialog(dialog, IDOK);
        return TRUE;
      }
      if (LOWORD(wParam) == IDCANCEL) {
        EndDialog(dialog, IDCANCEL);
        return TRUE;
      }
      return FALSE;
    default:
      return FALSE;
  }
}

}  // namespace

bool RunConfigWindow(uint16_t ownerWindow, LibraryOptions *options) {
  if (!HasInteractiveDesktop()) return false;
  // The dialog works on a copy, so that Cancel leaves *options as it was.
  LibraryOptions chosen = *options;
  HWND owner = reinterpret_cast<HWND>(static_cast<uintptr_t>(ownerWindow));
  // -1 when the dialog cannot be made, as on a display-less desktop.
  INT_PTR pressed = DialogBoxParamW(OwnModule(), MAKEINTRESOURCEW(DEPAK_SETTINGS_DIALOG), owner,
                                    SettingsProc, reinterpret_cast<LPARAM>(&chosen));
  if (pressed != IDOK) return false;
  *options = chosen;
  return true;
}
